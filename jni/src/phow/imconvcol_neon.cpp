#include "phow/imconvcol.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstddef>

#include "pellucor_neon.h"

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
        const float32x4x2_t r0 = convolveEight(s, filter, filterBegin, filterEnd, y);
        const float32x4x2_t r1 = convolveEight(s, filter, filterBegin, filterEnd, y + step);
        const float32x4x2_t r2 = convolveEight(s, filter, filterBegin, filterEnd, y + 2 * step);
        const float32x4x2_t r3 = convolveEight(s, filter, filterBegin, filterEnd, y + 3 * step);
        storeTransposed4(out + k, ds, r0.val[0], r1.val[0], r2.val[0], r3.val[0]);
        storeTransposed4(out + 4 * ds + k, ds, r0.val[1], r1.val[1], r2.val[1], r3.val[1]);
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
