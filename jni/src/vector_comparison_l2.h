// The squared L2 distance in its two forms, inline: the kd-forest's search computes it at every
// leaf entry and the call would cost more than a short row. Both forms sum in blocks of 8 (two
// 4-lane accumulators) and end with the two-lane sum of the remaining values.
#pragma once

#include <cstdint>

#include "vector_comparison_terms.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/pellucor_neon.h"
#endif

namespace vlcompare {

[[gnu::always_inline]] inline float squaredL2Portable(uint32_t dimension, const float* X, const float* Y) {
  const uint32_t blocked = dimension & ~7u;
  float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t k = 0; k < blocked; k += 8) {
    for (int j = 0; j < 4; ++j) {
      p[j] = p[j] + SquaredDifference::term(X[k + j], Y[k + j]);
      q[j] = q[j] + SquaredDifference::term(X[k + 4 + j], Y[k + 4 + j]);
    }
  }
  const float t =
      twoLaneSumPortable<SquaredDifference>(dimension - blocked, X + blocked, Y + blocked);
  if (blocked == 0) return t;
  float a[4];
  for (int j = 0; j < 4; ++j) a[j] = p[j] + q[j];
  const float blocks = (a[0] + a[2]) + (a[1] + a[3]);
  return t + blocks;
}

#if PELLUCOR_HAVE_VECTOR

struct SquaredDifferenceLanes : SquaredDifference {
  static float32x2_t accumulate(float32x2_t acc, float32x2_t x, float32x2_t y) {
    const float32x2_t d = vsub_f32(x, y);
    return vmla_f32(acc, d, d);
  }
};

template <class Lanes>
[[gnu::always_inline]] inline float twoLaneSumVector(uint32_t m, const float* X, const float* Y) {
  float s = 0.0f;
  uint32_t i = 0;
  if (m >= 1 && startsOffPair(X)) {
    s = Lanes::term(X[0], Y[0]);
    i = 1;
  }
  const uint32_t pairsEnd = i + ((m - i) & ~1u);
  if (pairsEnd > i) {
    float32x2_t acc = vdup_n_f32(0.0f);
    for (; i < pairsEnd; i += 2) acc = Lanes::accumulate(acc, vld1_f32(X + i), vld1_f32(Y + i));
    s = s + (vget_lane_f32(acc, 0) + vget_lane_f32(acc, 1));
  }
  if (i < m) s = s + Lanes::term(X[i], Y[i]);
  return s;
}

// acc plus the squared differences of the 4 values at x and y.
[[gnu::always_inline]] inline float32x4_t addSquaredDifferences4(float32x4_t acc, const float* x,
                                                                 const float* y) {
  const float32x4_t d = vsubq_f32(vld1q_f32(x), vld1q_f32(y));
  return vmlaq_f32(acc, d, d);
}

[[gnu::always_inline]] inline float squaredL2Vector(uint32_t dimension, const float* X,
                                                    const float* Y) {
  const uint32_t blocked = dimension & ~7u;
  float32x4_t p = vdupq_n_f32(0.0f);
  float32x4_t q = vdupq_n_f32(0.0f);
  // Two blocks per pass; each lane still adds its squares block after block.
  uint32_t k = 0;
  for (; k + 16 <= dimension; k += 16) {
    p = addSquaredDifferences4(p, X + k, Y + k);
    q = addSquaredDifferences4(q, X + k + 4, Y + k + 4);
    p = addSquaredDifferences4(p, X + k + 8, Y + k + 8);
    q = addSquaredDifferences4(q, X + k + 12, Y + k + 12);
  }
  if (k < blocked) {
    p = addSquaredDifferences4(p, X + k, Y + k);
    q = addSquaredDifferences4(q, X + k + 4, Y + k + 4);
  }
  const float t = twoLaneSumVector<SquaredDifferenceLanes>(dimension - blocked, X + blocked,
                                                           Y + blocked);
  if (blocked == 0) return t;
  const float32x4_t a = vaddq_f32(p, q);
  const float32x2_t pair = vadd_f32(vget_low_f32(a), vget_high_f32(a));  // (a0 + a2, a1 + a3)
  return t + (vget_lane_f32(pair, 0) + vget_lane_f32(pair, 1));
}

#endif

}  // namespace vlcompare
