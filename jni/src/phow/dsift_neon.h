// Lane forms of the dense SIFT filter's fixed-point helpers, shared by its vector kernels.
#pragma once

#if PELLUCOR_HAVE_VECTOR
#include "kernels/pellucor_neon.h"
#include "phow/dsift_kernels.h"

namespace phow_detail {

// Correctly rounded division of each lane: the vector extension's division (ARMv7 NEON itself
// has only a reciprocal estimate, whose bits differ between implementations).
inline float32x4_t divideLanes(float32x4_t n, float32x4_t d) { return n / d; }

// fastInvSqrt of every lane, with the same operations in the same order.
[[gnu::always_inline]] inline float32x4_t fastInvSqrtLanes(float32x4_t v) {
  const float32x4_t half = vmulq_n_f32(v, 0.5f);
  const float32x4_t threeHalves = vdupq_n_f32(1.5f);
  float32x4_t y = vreinterpretq_f32_u32(
      vsubq_u32(vdupq_n_u32(kInvSqrtMagic), vshrq_n_u32(vreinterpretq_u32_f32(v), 1)));
  y = vmulq_f32(y, vsubq_f32(threeHalves, vmulq_f32(vmulq_f32(half, y), y)));
  y = vmulq_f32(y, vsubq_f32(threeHalves, vmulq_f32(vmulq_f32(half, y), y)));
  return y;
}

// Lanes below 1e-8 (compared as doubles). For v >= 0 that is |v| < kTinyFloat: an absolute
// comparison, which GCC keeps a NEON operation (it expands vcltq_f32 lane by lane without
// -ffast-math).
[[gnu::always_inline]] inline uint32x4_t tinyLanes(float32x4_t v) {
  return vcagtq_f32(vdupq_n_f32(kTinyFloat), v);
}

// fastSqrt of every lane v >= 0.
[[gnu::always_inline]] inline float32x4_t fastSqrtLanes(float32x4_t v) {
  return vbslq_f32(tinyLanes(v), vdupq_n_f32(0.0f), vmulq_f32(v, fastInvSqrtLanes(v)));
}

}  // namespace phow_detail
#endif
