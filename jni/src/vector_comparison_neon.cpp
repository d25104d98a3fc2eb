/*
 * Supplies the two-lane vector forms of L1, the dot product and squared L2, compiled only when
 * PELLUCOR_HAVE_VECTOR is non-zero.
 */
#include "vector_comparison.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/pellucor_neon.h"
#include "vector_comparison_l2.h"

namespace {

// The inherited scalar term handles a lone first or last element and accumulate handles the pairs,
// so the two must compute the same quantity for the sum to be consistent.
struct AbsDifferenceLanes : vlcompare::AbsDifference {
  static float32x2_t accumulate(float32x2_t acc, float32x2_t x, float32x2_t y) {
    return vadd_f32(acc, vabs_f32(vsub_f32(x, y)));
  }
};
struct ProductLanes : vlcompare::Product {
  static float32x2_t accumulate(float32x2_t acc, float32x2_t x, float32x2_t y) {
    return vmla_f32(acc, x, y);
  }
};

}  // namespace

float _vl_distance_l1_f_vector(uint32_t dimension, const float* X, const float* Y) {
  return vlcompare::twoLaneSumVector<AbsDifferenceLanes>(dimension, X, Y);
}

float _vl_kernel_l2_f_vector(uint32_t dimension, const float* X, const float* Y) {
  return vlcompare::twoLaneSumVector<ProductLanes>(dimension, X, Y);
}

float _vl_distance_l2_f_vector(uint32_t dimension, const float* X, const float* Y) {
  return vlcompare::squaredL2Vector(dimension, X, Y);
}
#endif
