// Lane operations of the 16-bit triangular filter's vector forms (the whole-plane filter and
// the row-by-row step of the dense SIFT stream).
#pragma once

#if PELLUCOR_HAVE_VECTOR
#include <cstdint>

#include "kernels/pellucor_neon.h"

namespace phow_detail {

// Wrapping lane products. SIMDe multiplies unsigned lanes as signed ones, whose overflow the
// sanitizers report; the vector extension's unsigned product wraps by definition.
inline uint32x4_t multiplyLanes(uint32x4_t a, uint32_t b) {
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
  return vmulq_n_u32(a, b);
#else
  return a * vdupq_n_u32(b);
#endif
}

// Arithmetic shift of every lane right by n (0 <= n <= 8).
inline int32x4_t shiftRightLanes(int32x4_t a, int n) {
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
  return vshlq_s32(a, vdupq_n_s32(-n));
#else
  return a >> n;  // SIMDe shifts by a register count lane by lane
#endif
}

}  // namespace phow_detail
#endif
