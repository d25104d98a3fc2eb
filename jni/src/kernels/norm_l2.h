// Single-precision L2 norm of float data: the sum of squares in a fixed grouping
// (32 values per step in two 4-lane accumulators, the leftover values in double).
#pragma once

#include <opencv2/core.hpp>

// Adds the sum of squares of src[0 .. len*cn-1] to *result and returns 0. mask is not read.
int normL2_neon_32f(const float* src, const unsigned char* mask, double* result, int len, int cn);
int normL2_neon_32f_portable(const float* src, const unsigned char* mask, double* result, int len,
                             int cn);
#if PELLUCOR_HAVE_VECTOR
int normL2_neon_32f_vector(const float* src, const unsigned char* mask, double* result, int len,
                           int cn);
#endif

// The pipeline's cv::norm(src, NORM_L2): for continuous float data (any channel count)
// without a mask, the square root of the sum normL2_neon_32f forms; the matrix library's
// own norm for everything else.
double normL2Float(const cv::Mat& src, const cv::Mat& mask = cv::Mat());
