#include "phow/dsift_kernels.h"

#if PELLUCOR_HAVE_VECTOR
#include "pellucor_neon.h"

namespace phow_detail {

namespace {

// Correctly rounded division of each lane: the vector extension's division (ARMv7 NEON itself
// has only a reciprocal estimate, whose bits differ between implementations).
inline float32x4_t divideLanes(float32x4_t n, float32x4_t d) { return n / d; }

// The four-pixel form of writePixelGradient, lane for lane the same operations.
inline void writeFourGradients(int16_t* const* planes, size_t index, float32x4_t gx,
                               float32x4_t gy) {
  const float32x4_t m2 = vaddq_f32(vmulq_f32(gx, gx), vmulq_f32(gy, gy));
  const float32x4_t half = vmulq_n_f32(m2, 0.5f);
  const float32x4_t threeHalves = vdupq_n_f32(1.5f);
  float32x4_t y = vreinterpretq_f32_u32(
      vsubq_u32(vdupq_n_u32(kInvSqrtMagic), vshrq_n_u32(vreinterpretq_u32_f32(m2), 1)));
  y = vmulq_f32(y, vsubq_f32(threeHalves, vmulq_f32(vmulq_f32(half, y), y)));
  y = vmulq_f32(y, vsubq_f32(threeHalves, vmulq_f32(vmulq_f32(half, y), y)));
  const float32x4_t scaled =
      vaddq_f32(vmulq_f32(vmulq_n_f32(m2, 256.0f), y), vdupq_n_f32(0.5f));
  const uint32x4_t tiny = vcltq_f32(m2, vdupq_n_f32(kTinyFloat));
  const int32x4_t mag = vbslq_s32(tiny, vdupq_n_s32(0), vcvtq_s32_f32(scaled));

  const float32x4_t ay = vaddq_f32(vabsq_f32(gy), vdupq_n_f32(kEpsilon));
  const uint32x4_t right = vcgeq_f32(gx, vdupq_n_f32(0.0f));
  const float32x4_t num = vbslq_f32(right, vsubq_f32(gx, ay), vaddq_f32(gx, ay));
  const float32x4_t den = vbslq_f32(right, vaddq_f32(gx, ay), vsubq_f32(ay, gx));
  const float32x4_t r = divideLanes(num, den);
  const float32x4_t base =
      vbslq_f32(right, vdupq_n_f32(kQuarterPi), vdupq_n_f32(kThreeQuarterPi));
  const float32x4_t poly =
      vmulq_f32(vsubq_f32(vmulq_f32(vmulq_n_f32(r, 0.1821f), r), vdupq_n_f32(0.9675f)), r);
  float32x4_t a = vaddq_f32(base, poly);
  a = vbslq_f32(vcltq_f32(gy, vdupq_n_f32(0.0f)), vnegq_f32(a), a);
  // |a| stays below pi + 1e-6 here, so one step of each wrapping loop is enough.
  const float32x4_t twoPi = vdupq_n_f32(kTwoPi);
  a = vbslq_f32(vcgtq_f32(a, twoPi), vsubq_f32(a, twoPi), a);
  a = vbslq_f32(vcltq_f32(a, vdupq_n_f32(0.0f)), vaddq_f32(a, twoPi), a);

  const float32x4_t nt = vmulq_n_f32(a, kFourOverPi);
  const int32x4_t bin = vcvtq_s32_f32(nt);
  const float32x4_t rho = vsubq_f32(nt, vcvtq_f32_s32(bin));
  const float32x4_t m = vcvtq_f32_s32(mag);
  const float32x4_t pointFive = vdupq_n_f32(0.5f);
  const int32x4_t low =
      vcvtq_s32_f32(vaddq_f32(vmulq_f32(vsubq_f32(vdupq_n_f32(1.0f), rho), m), pointFive));
  const int32x4_t high = vcvtq_s32_f32(vaddq_f32(vmulq_f32(rho, m), pointFive));

  int32_t b[4];
  int16_t lo[4], hi[4];
  vst1q_s32(b, bin);
  vst1_s16(lo, vmovn_s32(low));
  vst1_s16(hi, vmovn_s32(high));
  for (int l = 0; l < 4; ++l) {
    planes[b[l] & 7][index + l] = lo[l];
    planes[(b[l] + 1) & 7][index + l] = hi[l];
  }
}

}  // namespace

void _vl_dsift_compute_gradient_planes_vector(int16_t* const* planes, const float* image,
                                              int width, int height) {
  for (int y = 0; y < height; ++y) {
    const float* row = image + static_cast<size_t>(y) * width;
    const float* above = y == 0 ? row : row - width;
    const float* below = y == height - 1 ? row : row + width;
    const bool interiorRow = y > 0 && y < height - 1;
    auto gyAt = [&](int x) {
      const float d = below[x] - above[x];
      return interiorRow ? d * 0.5f : d;
    };
    // Halving is exact, so border rows may multiply by 1 instead.
    const float gyScale = interiorRow ? 0.5f : 1.0f;
    const size_t base = static_cast<size_t>(y) * width;
    writePixelGradient(planes, base, row[1] - row[0], gyAt(0), false);
    int x = 1;
    for (; x + 3 <= width - 2; x += 4) {
      const float32x4_t gx =
          vmulq_n_f32(vsubq_f32(vld1q_f32(row + x + 1), vld1q_f32(row + x - 1)), 0.5f);
      const float32x4_t gy =
          vmulq_n_f32(vsubq_f32(vld1q_f32(below + x), vld1q_f32(above + x)), gyScale);
      writeFourGradients(planes, base + x, gx, gy);
    }
    for (; x <= width - 2; ++x) {
      writePixelGradient(planes, base + x, (row[x + 1] - row[x - 1]) * 0.5f, gyAt(x), false);
    }
    writePixelGradient(planes, base + width - 1, row[width - 1] - row[width - 2],
                       gyAt(width - 1), false);
  }
}

}  // namespace phow_detail
#endif
