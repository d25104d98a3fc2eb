#include "phow/imconvcol.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstddef>

#include "kernels/pellucor_neon.h"

namespace {

const float kZeroRow[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

struct ColumnSource {
  const float* src;
  size_t stride;
  int height;
  bool continuity;

  const float* row(int r) const {
    if (r < 0 || r >= height) {
      if (!continuity) return kZeroRow;
      r = r < 0 ? 0 : height - 1;
    }
    return src + static_cast<size_t>(r) * stride;
  }
};

// Output row y of eight adjacent columns, taps in the order of the portable form.
inline float32x4x2_t convolveEight(const ColumnSource& s, const float* filter, int begin, int end,
                                   int y) {
  float32x4_t a0 = vdupq_n_f32(0.0f);
  float32x4_t a1 = vdupq_n_f32(0.0f);
  if (y - end >= 0 && y - begin < s.height) {
    const float* p = s.src + static_cast<size_t>(y - end) * s.stride;
    for (int t = end; t >= begin; --t, p += s.stride) {
      const float32x4_t f = vdupq_n_f32(filter[t - begin]);
      a0 = vaddq_f32(a0, vmulq_f32(f, vld1q_f32(p)));
      a1 = vaddq_f32(a1, vmulq_f32(f, vld1q_f32(p + 4)));
    }
  } else {
    for (int t = end; t >= begin; --t) {
      const float* p = s.row(y - t);
      const float32x4_t f = vdupq_n_f32(filter[t - begin]);
      a0 = vaddq_f32(a0, vmulq_f32(f, vld1q_f32(p)));
      a1 = vaddq_f32(a1, vmulq_f32(f, vld1q_f32(p + 4)));
    }
  }
  float32x4x2_t r;
  r.val[0] = a0;
  r.val[1] = a1;
  return r;
}

// x times lane L of f.
template <int L>
[[gnu::always_inline]] inline float32x4_t timesLane(float32x4_t x, float32x4_t f) {
  if constexpr (L < 2) {
    return vmulq_lane_f32(x, vget_low_f32(f), L);
  } else {
    return vmulq_lane_f32(x, vget_high_f32(f), L - 2);
  }
}

// Output rows y .. y + 3 (step 1) of eight adjacent columns when all the source rows they read
// lie in the plane and the filter has at least four taps: each source row is loaded once and
// added to every output it belongs to. Row i of the window (source row y - end + i) meets output
// j with tap n - 1 + j - i, so each output still receives its taps from the last one down to
// the first, as convolveEight adds them.
struct FourRows {
  float32x4_t a[4][2];

  // Adds the row to outputs J .. Last, output J times lane L of the taps f, the next one times
  // lane L + 1, ...
  template <int J, int Last, int L>
  [[gnu::always_inline]] void addLanes(float32x4_t lo, float32x4_t hi, float32x4_t f) {
    a[J][0] = vaddq_f32(a[J][0], timesLane<L>(lo, f));
    a[J][1] = vaddq_f32(a[J][1], timesLane<L>(hi, f));
    if constexpr (J < Last) addLanes<J + 1, Last, L + 1>(lo, hi, f);
  }
  template <int First, int Last, int L>
  [[gnu::always_inline]] void add(const float* row, float32x4_t f) {
    addLanes<First, Last, L>(vld1q_f32(row), vld1q_f32(row + 4), f);
  }
};

inline void convolveEightFourRows(const ColumnSource& s, const float* filter, int begin, int end,
                                  int y, float32x4x2_t out[4]) {
  const int n = end - begin + 1;
  FourRows w;
  _Pragma("GCC unroll 4") for (int j = 0; j < 4; ++j) {
    w.a[j][0] = vdupq_n_f32(0.0f);
    w.a[j][1] = vdupq_n_f32(0.0f);
  }
  const float* p = s.src + static_cast<size_t>(y - end) * s.stride;
  const size_t st = s.stride;
  const float32x4_t last4 = vld1q_f32(filter + n - 4);  // taps n - 4 .. n - 1
  w.add<0, 0, 3>(p, last4);
  w.add<0, 1, 2>(p + st, last4);
  w.add<0, 2, 1>(p + 2 * st, last4);
  p += 3 * st;
  for (int i = 3; i < n; ++i, p += st) w.add<0, 3, 0>(p, vld1q_f32(filter + n - 1 - i));
  const float32x4_t first4 = vld1q_f32(filter);  // taps 0 .. 3
  w.add<1, 3, 0>(p, first4);
  w.add<2, 3, 0>(p + st, first4);
  w.add<3, 3, 0>(p + 2 * st, first4);
  _Pragma("GCC unroll 4") for (int j = 0; j < 4; ++j) {
    out[j].val[0] = w.a[j][0];
    out[j].val[1] = w.a[j][1];
  }
}

// Writes four output rows of four columns as four destination rows (a 4 x 4 transpose).
inline void storeTransposed4(float* dst, size_t dstStride, float32x4_t r0, float32x4_t r1,
                             float32x4_t r2, float32x4_t r3) {
  const float32x4x2_t t01 = vtrnq_f32(r0, r1);
  const float32x4x2_t t23 = vtrnq_f32(r2, r3);
  vst1q_f32(dst, vcombine_f32(vget_low_f32(t01.val[0]), vget_low_f32(t23.val[0])));
  vst1q_f32(dst + dstStride, vcombine_f32(vget_low_f32(t01.val[1]), vget_low_f32(t23.val[1])));
  vst1q_f32(dst + 2 * dstStride,
            vcombine_f32(vget_high_f32(t01.val[0]), vget_high_f32(t23.val[0])));
  vst1q_f32(dst + 3 * dstStride,
            vcombine_f32(vget_high_f32(t01.val[1]), vget_high_f32(t23.val[1])));
}

void storeLanesTransposed(float* dst, size_t dstStride, float32x4x2_t r) {
  float v[8];
  vst1q_f32(v, r.val[0]);
  vst1q_f32(v + 4, r.val[1]);
  for (int l = 0; l < 8; ++l) dst[l * dstStride] = v[l];
}

}  // namespace

int vl_imconvcol_vf_vector(float* dst, unsigned dstStride, const float* src, unsigned srcWidth,
                           unsigned srcHeight, unsigned srcStride, const float* filter,
                           int filterBegin, int filterEnd, int step, unsigned flags) {
  if (srcWidth == 0 || srcHeight == 0) return 0;
  const bool transpose = (flags & VL_TRANSPOSE) != 0;
  const unsigned numOut = (srcHeight - 1) / static_cast<unsigned>(step) + 1;
  const size_t ds = dstStride;
  const unsigned grouped = srcWidth & ~7u;
  for (unsigned x = 0; x < grouped; x += 8) {
    const ColumnSource s{src + x, srcStride, static_cast<int>(srcHeight),
                         (flags & VL_PAD_MASK) != 0};
    if (transpose) {
      float* out = dst + x * ds;
      unsigned k = 0;
      for (; k + 4 <= numOut; k += 4) {
        const int y = static_cast<int>(k) * step;
        float32x4x2_t r[4];
        if (step == 1 && filterEnd - filterBegin >= 3 && y - filterEnd >= 0 &&
            y + 3 - filterBegin < s.height) {
          convolveEightFourRows(s, filter, filterBegin, filterEnd, y, r);
        } else {
          for (int j = 0; j < 4; ++j) {
            r[j] = convolveEight(s, filter, filterBegin, filterEnd, y + j * step);
          }
        }
        storeTransposed4(out + k, ds, r[0].val[0], r[1].val[0], r[2].val[0], r[3].val[0]);
        storeTransposed4(out + 4 * ds + k, ds, r[0].val[1], r[1].val[1], r[2].val[1], r[3].val[1]);
      }
      for (; k < numOut; ++k) {
        const int y = static_cast<int>(k) * step;
        storeLanesTransposed(out + k, ds, convolveEight(s, filter, filterBegin, filterEnd, y));
      }
    } else {
      for (unsigned k = 0; k < numOut; ++k) {
        const int y = static_cast<int>(k) * step;
        const float32x4x2_t r = convolveEight(s, filter, filterBegin, filterEnd, y);
        vst1q_f32(dst + k * ds + x, r.val[0]);
        vst1q_f32(dst + k * ds + x + 4, r.val[1]);
      }
    }
  }
  if (grouped < srcWidth) {
    // The remaining columns one at a time, with the same operations in the same order.
    float* rest = transpose ? dst + grouped * ds : dst + grouped;
    vl_imconvcol_vf_portable(rest, dstStride, src + grouped, srcWidth - grouped, srcHeight,
                             srcStride, filter, filterBegin, filterEnd, step, flags);
  }
  return 0;
}
#endif
