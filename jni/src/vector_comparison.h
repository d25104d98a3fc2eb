// Float vector comparisons: five distances, five kernels, and the selector the kd-forest uses.
#pragma once

#include <cstdint>

enum _VlVectorComparisonType : int32_t {
  VlDistanceL1 = 0,
  VlDistanceL2 = 1,  // squared
  VlDistanceChi2 = 2,
  VlDistanceHellinger = 3,
  VlDistanceJS = 4,
  VlNoComparison = 5,
  VlKernelL1 = 6,
  VlKernelL2 = 7,
  VlKernelChi2 = 8,
  VlKernelHellinger = 9,
  VlKernelJS = 10,
};

typedef float (*VlFloatVectorComparisonFunction)(uint32_t dimension, const float* X,
                                                 const float* Y);

// The function of a comparison type; stops the process for VlNoComparison and above 10.
VlFloatVectorComparisonFunction vl_get_vector_comparison_function_f(_VlVectorComparisonType type);

float _vl_distance_l1_f(uint32_t dimension, const float* X, const float* Y);
float _vl_distance_l2_f(uint32_t dimension, const float* X, const float* Y);
float _vl_distance_chi2_f(uint32_t dimension, const float* X, const float* Y);
float _vl_distance_hellinger_f(uint32_t dimension, const float* X, const float* Y);
float _vl_distance_js_f(uint32_t dimension, const float* X, const float* Y);
float _vl_kernel_l1_f(uint32_t dimension, const float* X, const float* Y);
float _vl_kernel_l2_f(uint32_t dimension, const float* X, const float* Y);
float _vl_kernel_chi2_f(uint32_t dimension, const float* X, const float* Y);
float _vl_kernel_hellinger_f(uint32_t dimension, const float* X, const float* Y);
float _vl_kernel_js_f(uint32_t dimension, const float* X, const float* Y);
float _vl_distance_mahalanobis_sq_f(uint32_t dimension, const float* X, const float* MU,
                                    const float* S);

// The three functions with vector forms. Their sums run in a fixed grouping: squared L2 in
// blocks of 8 (two 4-lane accumulators), short runs as a two-lane sum whose first term is
// taken alone when X sits 4 bytes past a multiple of 8.
float _vl_distance_l1_f_portable(uint32_t dimension, const float* X, const float* Y);
float _vl_distance_l2_f_portable(uint32_t dimension, const float* X, const float* Y);
float _vl_kernel_l2_f_portable(uint32_t dimension, const float* X, const float* Y);
#if PELLUCOR_HAVE_VECTOR
float _vl_distance_l1_f_vector(uint32_t dimension, const float* X, const float* Y);
float _vl_distance_l2_f_vector(uint32_t dimension, const float* X, const float* Y);
float _vl_kernel_l2_f_vector(uint32_t dimension, const float* X, const float* Y);
#endif
