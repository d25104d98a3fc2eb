#include "vector_comparison.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/pellucor_neon.h"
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

namespace {

// acc plus the squared differences of the next 4 values; x and y move past them.
inline float32x4_t addSquaredDifferences4(float32x4_t acc, const float*& x, const float*& y) {
  const float32x4_t d = vsubq_f32(vld1q_f32(x), vld1q_f32(y));
  x += 4;
  y += 4;
  return vmlaq_f32(acc, d, d);
}

}  // namespace

float _vl_distance_l2_f_vector(uint32_t dimension, const float* X, const float* Y) {
  const uint32_t blocked = dimension & ~7u;
  float32x4_t p = vdupq_n_f32(0.0f);
  float32x4_t q = vdupq_n_f32(0.0f);
  const float* x = X;
  const float* y = Y;
  // Two blocks per pass; each lane still adds its squares block after block.
  for (uint32_t k = dimension / 16; k > 0; --k) {
    p = addSquaredDifferences4(p, x, y);
    q = addSquaredDifferences4(q, x, y);
    p = addSquaredDifferences4(p, x, y);
    q = addSquaredDifferences4(q, x, y);
  }
  if (dimension & 8u) {
    p = addSquaredDifferences4(p, x, y);
    q = addSquaredDifferences4(q, x, y);
  }
  const float t = twoLaneSumVector<SquaredDifferenceLanes>(dimension - blocked, x, y);
  if (blocked == 0) return t;
  const float32x4_t a = vaddq_f32(p, q);
  const float32x2_t pair = vadd_f32(vget_low_f32(a), vget_high_f32(a));  // (a0 + a2, a1 + a3)
  return t + (vget_lane_f32(pair, 0) + vget_lane_f32(pair, 1));
}
#endif
