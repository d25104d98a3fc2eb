#include "phow/dsift_kernels.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/pellucor_neon.h"
#include "phow/dsift_neon.h"

namespace phow_detail {

namespace {

// The ordered float comparisons below are built from equality and absolute comparisons, which
// GCC keeps as NEON operations (it expands vcltq_f32 and its kind, and vnegq_f32, lane by lane
// without -ffast-math). Each gives the same mask as the ordered comparison, NaN included.

// v >= 0 (-0 included): v equals its absolute value.
inline uint32x4_t notNegative(float32x4_t v) { return vceqq_f32(v, vabsq_f32(v)); }

// v < 0 (-0 excluded): a number that differs from its absolute value.
inline uint32x4_t negative(float32x4_t v) { return vbicq_u32(vceqq_f32(v, v), notNegative(v)); }

// -v, by flipping the sign bit as negation does.
inline float32x4_t negateLanes(float32x4_t v) {
  return vreinterpretq_f32_u32(veorq_u32(vreinterpretq_u32_f32(v), vdupq_n_u32(0x80000000u)));
}

// The four-pixel form of writePixelGradient, lane for lane the same operations, up to the two
// plane values and the bin of each pixel.
struct FourGradients {
  int32x4_t bin, low, high;
};

[[gnu::always_inline]] inline FourGradients fourGradients(float32x4_t gx, float32x4_t gy) {
  const float32x4_t m2 = vaddq_f32(vmulq_f32(gx, gx), vmulq_f32(gy, gy));
  const float32x4_t scaled =
      vaddq_f32(vmulq_f32(vmulq_n_f32(m2, 256.0f), fastInvSqrtLanes(m2)), vdupq_n_f32(0.5f));
  const int32x4_t mag = vbslq_s32(tinyLanes(m2), vdupq_n_s32(0), vcvtq_s32_f32(scaled));

  const float32x4_t ay = vaddq_f32(vabsq_f32(gy), vdupq_n_f32(kEpsilon));
  const uint32x4_t right = notNegative(gx);
  const float32x4_t num = vbslq_f32(right, vsubq_f32(gx, ay), vaddq_f32(gx, ay));
  const float32x4_t den = vbslq_f32(right, vaddq_f32(gx, ay), vsubq_f32(ay, gx));
  const float32x4_t r = divideLanes(num, den);
  const float32x4_t base =
      vbslq_f32(right, vdupq_n_f32(kQuarterPi), vdupq_n_f32(kThreeQuarterPi));
  const float32x4_t poly =
      vmulq_f32(vsubq_f32(vmulq_f32(vmulq_n_f32(r, 0.1821f), r), vdupq_n_f32(0.9675f)), r);
  float32x4_t a = vaddq_f32(base, poly);
  a = vbslq_f32(negative(gy), negateLanes(a), a);
  // |a| stays below pi + 1e-6 here, so one step of each wrapping loop is enough, and a > 2 pi
  // is |a| > 2 pi.
  const float32x4_t twoPi = vdupq_n_f32(kTwoPi);
  a = vbslq_f32(vcagtq_f32(a, twoPi), vsubq_f32(a, twoPi), a);
  a = vbslq_f32(negative(a), vaddq_f32(a, twoPi), a);

  const float32x4_t nt = vmulq_n_f32(a, kFourOverPi);
  FourGradients g;
  g.bin = vcvtq_s32_f32(nt);  // nt >= 0: truncation is the floor
  const float32x4_t rho = vsubq_f32(nt, vcvtq_f32_s32(g.bin));
  const float32x4_t m = vcvtq_f32_s32(mag);
  const float32x4_t pointFive = vdupq_n_f32(0.5f);
  g.low = vcvtq_s32_f32(vaddq_f32(vmulq_f32(vsubq_f32(vdupq_n_f32(1.0f), rho), m), pointFive));
  g.high = vcvtq_s32_f32(vaddq_f32(vmulq_f32(rho, m), pointFive));
  return g;
}

[[gnu::always_inline]] inline FourGradients fourGradientsAt(const GradientRow& r, int x) {
  const float32x4_t gx =
      vmulq_n_f32(vsubq_f32(vld1q_f32(r.row + x + 1), vld1q_f32(r.row + x - 1)), 0.5f);
  const float32x4_t gy =
      vmulq_n_f32(vsubq_f32(vld1q_f32(r.below + x), vld1q_f32(r.above + x)), r.gyScale);
  return fourGradients(gx, gy);
}

// The low 16 bits of each lane of a and b, in one register.
inline int16x8_t narrowPair(int32x4_t a, int32x4_t b) {
  return vcombine_s16(vmovn_s32(a), vmovn_s32(b));
}

// Eight pixels: every plane gets its eight values in one store, the share of the pixels binned
// to it and 0 elsewhere. A pixel whose lower plane is t - 1 (mod 8) has its upper plane at t.
inline void storeEight(int16_t* const* planes, size_t index, const FourGradients& a,
                       const FourGradients& b) {
  const int32x4_t seven = vdupq_n_s32(7);
  const int16x8_t lowBin = narrowPair(vandq_s32(a.bin, seven), vandq_s32(b.bin, seven));
  const int16x8_t lo = narrowPair(a.low, b.low);
  const int16x8_t hi = narrowPair(a.high, b.high);
  uint16x8_t below = vceqq_s16(lowBin, vdupq_n_s16(7));
  _Pragma("GCC unroll 8") for (int t = 0; t < 8; ++t) {
    const uint16x8_t here = vceqq_s16(lowBin, vdupq_n_s16(static_cast<int16_t>(t)));
    const int16x8_t v = vorrq_s16(vandq_s16(vreinterpretq_s16_u16(here), lo),
                                  vandq_s16(vreinterpretq_s16_u16(below), hi));
    vst1q_s16(planes[t] + index, v);
    below = here;
  }
}

inline void storeFour(int16_t* const* planes, size_t index, const FourGradients& g) {
  const int16x4_t lo = vmovn_s32(g.low);
  const int16x4_t hi = vmovn_s32(g.high);
  const int32_t b0 = vgetq_lane_s32(g.bin, 0), b1 = vgetq_lane_s32(g.bin, 1);
  const int32_t b2 = vgetq_lane_s32(g.bin, 2), b3 = vgetq_lane_s32(g.bin, 3);
  planes[b0 & 7][index] = vget_lane_s16(lo, 0);
  planes[(b0 + 1) & 7][index] = vget_lane_s16(hi, 0);
  planes[b1 & 7][index + 1] = vget_lane_s16(lo, 1);
  planes[(b1 + 1) & 7][index + 1] = vget_lane_s16(hi, 1);
  planes[b2 & 7][index + 2] = vget_lane_s16(lo, 2);
  planes[(b2 + 1) & 7][index + 2] = vget_lane_s16(hi, 2);
  planes[b3 & 7][index + 3] = vget_lane_s16(lo, 3);
  planes[(b3 + 1) & 7][index + 3] = vget_lane_s16(hi, 3);
}

}  // namespace

namespace {

struct EightVector {
  void operator()(int16_t* const* p, size_t index, const GradientRow& r, int x) const {
    storeEight(p, index, fourGradientsAt(r, x), fourGradientsAt(r, x + 4));
  }
};

struct FourVector {
  void operator()(int16_t* const* p, size_t index, const GradientRow& r, int x) const {
    storeFour(p, index, fourGradientsAt(r, x));
  }
};

}  // namespace

void _vl_dsift_compute_gradient_planes_vector(int16_t* const* planes, const float* image,
                                              int width, int height) {
  // The eight-pixel stores write every plane, so the planes are not cleared beforehand.
  computeGradientPlanes<true>(planes, image, width, height, EightVector(), FourVector());
}

void _vl_dsift_compute_gradient_row_vector(int16_t* const* rows, const float* image, int width,
                                           int height, int y) {
  computeGradientRow<true>(rows, 0, image, width, height, y, EightVector(), FourVector());
}

}  // namespace phow_detail
#endif
