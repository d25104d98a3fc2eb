// The pipeline's general float product D = alpha.A.B + beta.C, in single precision.
#pragma once

#include <opencv2/core.hpp>

// A (M x len), B (len x N), C (M x N) and D single-channel float. An empty C, or beta = 0,
// means no C. D is created as M x N float, or reused when it already is; a D sharing memory
// with A, B or C is computed through a temporary. Returns 0, or -1 (D untouched) for a type
// or shape mismatch or an inner length of 0; -1 also when memory runs out (D's contents are
// then unspecified). Never throws.
int gemmFloat(const cv::Mat& A, const cv::Mat& B, double alpha, const cv::Mat& C, double beta,
              cv::Mat& D);
int gemmFloat_portable(const cv::Mat& A, const cv::Mat& B, double alpha, const cv::Mat& C,
                       double beta, cv::Mat& D);
#if PELLUCOR_HAVE_VECTOR
int gemmFloat_vector(const cv::Mat& A, const cv::Mat& B, double alpha, const cv::Mat& C,
                     double beta, cv::Mat& D);
#endif
