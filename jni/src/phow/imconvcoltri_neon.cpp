#include "phow/imconvcol.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstdlib>

#include "kernels/pellucor_neon.h"
#include "phow/imconvcoltri_columns.h"
#include "phow/imconvcoltri_lanes.h"

namespace {

using phow_detail::TriangularPass;
using phow_detail::multiplyLanes;
using phow_detail::powerOfTwoShift;
using phow_detail::shiftRightLanes;

// The group loops run once or twice: unrolled, the lanes stay in registers.
#define PELLUCOR_EACH_GROUP _Pragma("GCC unroll 2")

// Writes four outputs (k .. k + 3) of four columns as four destination rows from out on,
// leaving out at the row after them: two rounds of zips transpose the 4 x 4 block.
[[gnu::always_inline]] inline void storeTransposed4(int16_t*& out, size_t ds, int16x4_t o0,
                                                    int16x4_t o1, int16x4_t o2, int16x4_t o3) {
  const int16x8x2_t a = vzipq_s16(vcombine_s16(o0, o1), vcombine_s16(o2, o3));
  const int16x8x2_t c = vzipq_s16(a.val[0], a.val[1]);
  vst1_s16(out, vget_low_s16(c.val[0]));
  out += ds;
  vst1_s16(out, vget_high_s16(c.val[0]));
  out += ds;
  vst1_s16(out, vget_low_s16(c.val[1]));
  out += ds;
  vst1_s16(out, vget_high_s16(c.val[1]));
  out += ds;
}

inline void storeLanesTransposed(int16_t* out, size_t ds, int16x4_t o) {
  out[0] = vget_lane_s16(o, 0);
  out[ds] = vget_lane_s16(o, 1);
  out[2 * ds] = vget_lane_s16(o, 2);
  out[3 * ds] = vget_lane_s16(o, 3);
}

// G groups of four adjacent columns (one 32-bit lane per column) in one forward pass: box(r),
// the sum of the F padded rows from r, follows box(r - 1) by one add and one subtract, and
// T(y) = box(y - F + 1) + ... + box(y) follows T(y - 1) likewise. All sums wrap modulo 2^32,
// so they equal the running sums of the portable form exactly. box(r) is kept at buf[r + F].
// Shift > 0 is 8 - log2(scale) for a power-of-two scale (fixed here so that the output is one
// shifting narrow); Shift < 0 reads the shift or the product from the pass.
template <int G, int Shift>
struct ColumnGroups {
  // A copy: the stores into buf and dst then cannot alias the layout the loops read.
  const TriangularPass p;
  unsigned x;
  uint32x4_t* buf;
  int shift;  // powerOfTwoShift of the scale
  uint32x4_t top[G], bottom[G], box[G], t[G];

  [[gnu::always_inline]] uint32x4_t load(int y, int g) const {
    return vreinterpretq_u32_s32(vmovl_s16(vld1_s16(p.src + y * p.srcStride + x + 4 * g)));
  }
  [[gnu::always_inline]] uint32x4_t sample(int i, int g) const {
    return i < 0 ? top[g] : (i >= p.height ? bottom[g] : load(i, g));
  }
  // box(y) - box(y - 1) = s(y + F - 1) - s(y - 1); Inside: both rows lie in the plane, so the
  // difference is one widening subtraction of the two source rows.
  template <bool Inside>
  [[gnu::always_inline]] void rowDifferences(int y, uint32x4_t* d) const {
    const int F = p.size;
    if (Inside) {
      const int16_t* in = p.src + (y + F - 1) * p.srcStride + x;
      const int16_t* out = p.src + (y - 1) * p.srcStride + x;
      if (G == 2) {
        const int16x8_t a = vld1q_s16(in), b = vld1q_s16(out);
        d[0] = vreinterpretq_u32_s32(vsubl_s16(vget_low_s16(a), vget_low_s16(b)));
        d[G - 1] = vreinterpretq_u32_s32(vsubl_s16(vget_high_s16(a), vget_high_s16(b)));
      } else {
        d[0] = vreinterpretq_u32_s32(vsubl_s16(vld1_s16(in), vld1_s16(out)));
      }
    } else {
      PELLUCOR_EACH_GROUP for (int g = 0; g < G; ++g) d[g] = vsubq_u32(sample(y + F - 1, g), sample(y - 1, g));
    }
  }
  // box(y - 1), T(y - 1) -> box(y), T(y).
  template <bool Inside = false>
  [[gnu::always_inline]] void advance(int y) {
    const int F = p.size;
    uint32x4_t d[G];
    rowDifferences<Inside>(y, d);
    PELLUCOR_EACH_GROUP for (int g = 0; g < G; ++g) {
      box[g] = vaddq_u32(box[g], d[g]);
      buf[G * (y + F) + g] = box[g];
      t[g] = vaddq_u32(t[g], box[g]);
      if (y >= 0) t[g] = vsubq_u32(t[g], buf[G * y + g]);  // box(y - F)
    }
  }
  [[gnu::always_inline]] int16x4_t output(int g) const {
    if constexpr (Shift > 0) {
      return vshrn_n_s32(vreinterpretq_s32_u32(t[g]), Shift);
    } else {
      if (shift >= 0) return vmovn_s32(shiftRightLanes(vreinterpretq_s32_u32(t[g]), shift));
      const uint32x4_t prod =
          multiplyLanes(t[g], static_cast<uint32_t>(static_cast<int32_t>(p.scale)));
      return vmovn_s32(vshrq_n_s32(vreinterpretq_s32_u32(prod), 8));
    }
  }

  // Outputs y .. y + 3 (step 1) of every group, stored transposed.
  template <bool Inside>
  [[gnu::always_inline]] void fourOutputs(int y) {
    int16x4_t o[G][4];
    _Pragma("GCC unroll 4") for (int j = 0; j < 4; ++j) {
      advance<Inside>(y + j);
      PELLUCOR_EACH_GROUP for (int g = 0; g < G; ++g) o[g][j] = output(g);
    }
    const size_t ds = p.dstStride;
    int16_t* out = p.dst + x * ds + y;  // the groups' destination rows follow one another
    // One walking pointer: otherwise GCC keeps an address per destination row, spilled.
    __asm__("" : "+r"(out));
    PELLUCOR_EACH_GROUP for (int g = 0; g < G; ++g) {
      storeTransposed4(out, ds, o[g][0], o[g][1], o[g][2], o[g][3]);
    }
  }

  [[gnu::always_inline]] void run() {
    const int H = p.height;
    const int F = p.size;
    PELLUCOR_EACH_GROUP for (int g = 0; g < G; ++g) {
      top[g] = p.continuity ? load(0, g) : vdupq_n_u32(0);
      bottom[g] = p.continuity ? load(H - 1, g) : vdupq_n_u32(0);
      box[g] = multiplyLanes(top[g], static_cast<uint32_t>(F));  // box(-F): rows -F .. -1
      buf[g] = box[g];
      t[g] = box[g];
    }
    for (int r = -F + 1; r <= -1; ++r) advance(r);  // T(-1) = box(-F) + ... + box(-1)
    const size_t ds = p.dstStride;
    int y = 0;
    if (p.transpose && p.step == 1) {
      for (; y + 4 <= H; y += 4) {
        if (y >= 1 && y + 3 + F - 1 <= H - 1) {
          fourOutputs<true>(y);
        } else {
          fourOutputs<false>(y);
        }
      }
    }
    for (; y < H; ++y) {
      advance(y);
      if (static_cast<unsigned>(y) % p.step != 0) continue;
      const unsigned k = static_cast<unsigned>(y) / p.step;
      PELLUCOR_EACH_GROUP for (int g = 0; g < G; ++g) {
        if (p.transpose) {
          storeLanesTransposed(p.dst + (x + 4 * g) * ds + k, ds, output(g));
        } else {
          vst1_s16(p.dst + k * ds + x + 4 * g, output(g));
        }
      }
    }
  }
};

template <int G, int Shift>
void runColumnGroups(const TriangularPass& p, unsigned x, uint32x4_t* buf, int shift) {
  ColumnGroups<G, Shift> groups{p, x, buf, shift, {}, {}, {}, {}};
  groups.run();
}

// The scales of filter sizes 4 and 8 (16 and 4) have their own forms.
template <int G>
void filterColumnGroups(const TriangularPass& p, unsigned x, uint32x4_t* buf) {
  const int shift = powerOfTwoShift(p.scale);
  if (shift == 4) {
    runColumnGroups<G, 4>(p, x, buf, shift);
  } else if (shift == 6) {
    runColumnGroups<G, 6>(p, x, buf, shift);
  } else {
    runColumnGroups<G, -1>(p, x, buf, shift);
  }
}

}  // namespace

namespace phow_detail {

void filterTriangularGroupVector(const TriangularPass& p, unsigned x, void* work) {
  filterColumnGroups<1>(p, x, static_cast<uint32x4_t*>(work));
}

}  // namespace phow_detail

int vl_imconvcoltri_short_vector(int16_t* dst, unsigned dstStride, const int16_t* src,
                                 unsigned srcWidth, unsigned srcHeight, unsigned srcStride,
                                 unsigned filterSize, unsigned step, unsigned flags) {
  using namespace phow_detail;
  if (srcHeight == 0) return -1;
  const size_t rows = static_cast<size_t>(srcHeight) + filterSize;
  // Two groups' lanes per row index; the single columns use it as plain 32-bit words.
  void* work = std::malloc(rows * 2 * sizeof(uint32x4_t));
  if (work == nullptr) return -1;
  const TriangularPass p =
      makeTriangularPass(dst, dstStride, src, srcHeight, srcStride, filterSize, step, flags);
  uint32x4_t* lanes = static_cast<uint32x4_t*>(work);
  unsigned x = 0;
  for (; x + 8 < srcWidth; x += 8) filterColumnGroups<2>(p, x, lanes);
  for (; x + 4 < srcWidth; x += 4) filterColumnGroups<1>(p, x, lanes);
  for (; x < srcWidth; ++x) filterTriangularColumns<1, false>(p, x, static_cast<uint32_t*>(work));
  std::free(work);
  return 0;
}
#endif
