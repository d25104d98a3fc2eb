#include "vector_comparison.h"

#if PELLUCOR_HAVE_VECTOR
#include "pellucor_neon.h"
#include "vector_comparison_terms.h"

namespace {

struct AbsDifferenceLanes : vlcompare::AbsDifference {
  static float32x2_t accumulate(float32x2_t acc, float32x2_t x, float32x2_t y) {
    return vadd_f32(acc, vabs_f32(vsub_f32(x, y)));
  }
};
struct SquaredDifferenceLanes : vlcompare::SquaredDifference {
  static float32x2_t accumulate(float32x2_t acc, float32x2_t x, float32x2_t y) {
    const float32x2_t d = vsub_f32(x, y);
    return vmla_f32(acc, d, d);
  }
};
struct ProductLanes : vlcompare::Product {
  static float32x2_t accumulate(float32x2_t acc, float32x2_t x, float32x2_t y) {
    return vmla_f32(acc, x, y);
  }
};

template <class Lanes>
float twoLaneSumVector(uint32_t m, const float* X, const float* Y) {
  float s = 0.0f;
  uint32_t i = 0;
  if (m >= 1 && vlcompare::startsOffPair(X)) {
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

}  // namespace

float _vl_distance_l1_f_vector(uint32_t dimension, const float* X, const float* Y) {
  return twoLaneSumVector<AbsDifferenceLanes>(dimension, X, Y);
}

float _vl_kernel_l2_f_vector(uint32_t dimension, const float* X, const float* Y) {
  return twoLaneSumVector<ProductLanes>(dimension, X, Y);
}

float _vl_distance_l2_f_vector(uint32_t dimension, const float* X, const float* Y) {
  const uint32_t blocked = dimension & ~7u;
  float32x4_t p = vdupq_n_f32(0.0f);
  float32x4_t q = vdupq_n_f32(0.0f);
  for (uint32_t k = 0; k < blocked; k += 8) {
    const float32x4_t d0 = vsubq_f32(vld1q_f32(X + k), vld1q_f32(Y + k));
    const float32x4_t d1 = vsubq_f32(vld1q_f32(X + k + 4), vld1q_f32(Y + k + 4));
    p = vmlaq_f32(p, d0, d0);
    q = vmlaq_f32(q, d1, d1);
  }
  const float t =
      twoLaneSumVector<SquaredDifferenceLanes>(dimension - blocked, X + blocked, Y + blocked);
  if (blocked == 0) return t;
  const float32x4_t a = vaddq_f32(p, q);
  const float32x2_t pair = vadd_f32(vget_low_f32(a), vget_high_f32(a));  // (a0 + a2, a1 + a3)
  return t + (vget_lane_f32(pair, 0) + vget_lane_f32(pair, 1));
}
#endif
