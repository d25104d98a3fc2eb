/*
 * Computes distances and kernels over two float arrays of equal length, each as a sum of
 * per-element terms. L1, squared L2 and the dot product have separate forms and are reached
 * through PELLUCOR_KERNEL_FORM; the others are plain loops here. The selector at the end maps a
 * comparison type to a function address. A dimension of 0 gives 0, and regrouping the additions
 * can change the last bits of a result.
 */
#include "vector_comparison.h"

#include <cmath>
#include <cstdlib>

#include "kernels/kernel_form.h"
#include "vector_comparison_l2.h"
#include "vector_comparison_terms.h"

namespace {

// 1 / ln 2 rounded to float: ln(z) * kLog2e is the base-2 logarithm.
constexpr float kLog2e = 1.4426950216293335f;

}  // namespace

float _vl_distance_l1_f_portable(uint32_t dimension, const float* X, const float* Y) {
  return vlcompare::twoLaneSumPortable<vlcompare::AbsDifference>(dimension, X, Y);
}

float _vl_kernel_l2_f_portable(uint32_t dimension, const float* X, const float* Y) {
  return vlcompare::twoLaneSumPortable<vlcompare::Product>(dimension, X, Y);
}

float _vl_distance_l2_f_portable(uint32_t dimension, const float* X, const float* Y) {
  return vlcompare::squaredL2Portable(dimension, X, Y);
}

float _vl_distance_l1_f(uint32_t dimension, const float* X, const float* Y) {
  return PELLUCOR_KERNEL_FORM(_vl_distance_l1_f)(dimension, X, Y);
}

float _vl_distance_l2_f(uint32_t dimension, const float* X, const float* Y) {
  return PELLUCOR_KERNEL_FORM(_vl_distance_l2_f)(dimension, X, Y);
}

float _vl_kernel_l2_f(uint32_t dimension, const float* X, const float* Y) {
  return PELLUCOR_KERNEL_FORM(_vl_kernel_l2_f)(dimension, X, Y);
}

float _vl_distance_chi2_f(uint32_t dimension, const float* X, const float* Y) {
  float acc = 0.0f;
  for (uint32_t i = 0; i < dimension; ++i) {
    const float d = X[i] - Y[i];
    const float s = Y[i] + X[i];
    // A zero sum makes this a division by zero, and the test below drops the quotient. For 1 and 3
    // the term is 4 / 4 = 1.
    const float q = (d * d) / s;
    if (s != 0.0f) acc = q + acc;
  }
  return acc;
}

float _vl_distance_hellinger_f(uint32_t dimension, const float* X, const float* Y) {
  float acc = 0.0f;
  for (uint32_t i = 0; i < dimension; ++i) {
    const float r = std::sqrt(Y[i] * X[i]);
    const float s = Y[i] + X[i];
    // This is x + y - 2 sqrt(xy), the squared difference of the roots for non-negative input: 1
    // and 4 give 5 - 4 = 1. The subtraction runs in double, and the sum is rounded to float after
    // each element.
    const double v = static_cast<double>(s) - (static_cast<double>(r) + static_cast<double>(r));
    acc = static_cast<float>(v + static_cast<double>(acc));
  }
  return acc;
}

float _vl_distance_js_f(uint32_t dimension, const float* X, const float* Y) {
  float acc = 0.0f;
  for (uint32_t i = 0; i < dimension; ++i) {
    const float x = X[i];
    const float y = Y[i];
    // A zero element is skipped because it would be the divisor. The other side then counts in
    // full: 1 against 0 gives l = 0 and a term of 1.
    if (x != 0.0f) {
      const float l = std::log(y / x + 1.0f) * kLog2e;
      acc = acc + (1.0f - l) * x;
    }
    if (y != 0.0f) {
      const float l = std::log(x / y + 1.0f) * kLog2e;
      acc = acc + (1.0f - l) * y;
    }
  }
  return acc;
}

float _vl_kernel_l1_f(uint32_t dimension, const float* X, const float* Y) {
  float acc = 0.0f;
  for (uint32_t i = 0; i < dimension; ++i) {
    const float x = X[i];
    const float y = Y[i];
    // For non-negative values each step adds twice the smaller one, and the final half undoes the
    // doubling: 2 and 5 give 2 + 5 - 3 = 4, hence 2.
    acc = ((std::fabs(x) + std::fabs(y)) + acc) - std::fabs(x - y);
  }
  return acc * 0.5f;
}

float _vl_kernel_chi2_f(uint32_t dimension, const float* X, const float* Y) {
  float acc = 0.0f;
  for (uint32_t i = 0; i < dimension; ++i) {
    const float s = Y[i] + X[i];
    const float p = X[i] * Y[i];
    // Twice the product over the sum, so 1 and 3 give 6 / 4 = 1.5; a zero sum's quotient is
    // discarded here too.
    const float q = (p + p) / s;
    if (s != 0.0f) acc = q + acc;
  }
  return acc;
}

float _vl_kernel_hellinger_f(uint32_t dimension, const float* X, const float* Y) {
  float acc = 0.0f;
  for (uint32_t i = 0; i < dimension; ++i) acc = acc + std::sqrt(Y[i] * X[i]);
  return acc;
}

float _vl_kernel_js_f(uint32_t dimension, const float* X, const float* Y) {
  float acc = 0.0f;
  for (uint32_t i = 0; i < dimension; ++i) {
    const float x = X[i];
    const float y = Y[i];
    // For x = y = 1 both lines add 1, and halving brings the total back to 1.
    if (x != 0.0f) acc = acc + (x * kLog2e) * std::log(y / x + 1.0f);
    if (y != 0.0f) acc = acc + (y * kLog2e) * std::log(x / y + 1.0f);
  }
  return acc * 0.5f;
}

float _vl_distance_mahalanobis_sq_f(uint32_t dimension, const float* X, const float* MU,
                                    const float* S) {
  float acc = 0.0f;
  for (uint32_t i = 0; i < dimension; ++i) {
    const float e = X[i] - MU[i];
    // S[i] is a divisor, so a larger one lowers the element's weight: a difference of 6 with S[i]
    // = 4 adds 9.
    acc = acc + (e * e) / S[i];
  }
  return acc;
}

// The Mahalanobis sum takes a third array, does not fit this function type and so has no case.
VlFloatVectorComparisonFunction vl_get_vector_comparison_function_f(
    _VlVectorComparisonType type) {
  switch (type) {
    case VlDistanceL1: return &_vl_distance_l1_f;
    case VlDistanceL2: return &_vl_distance_l2_f;
    case VlDistanceChi2: return &_vl_distance_chi2_f;
    case VlDistanceHellinger: return &_vl_distance_hellinger_f;
    case VlDistanceJS: return &_vl_distance_js_f;
    case VlKernelL1: return &_vl_kernel_l1_f;
    case VlKernelL2: return &_vl_kernel_l2_f;
    case VlKernelChi2: return &_vl_kernel_chi2_f;
    case VlKernelHellinger: return &_vl_kernel_hellinger_f;
    case VlKernelJS: return &_vl_kernel_js_f;
    default: break;
  }
  std::abort();
}
