// The three float steps of the general product D = alpha.A.B + beta.C: a whole output block
// in one pass, one chunk of the inner length into a block buffer, and the store of that
// buffer. All accumulate in single precision through the tile product; steps are in bytes,
// sizes are (width, height), a_size.width is the inner length.
#pragma once

#include <cstddef>

#include <opencv2/core.hpp>

#include "kernels/mat_mul_f_R.h"

// The tile product the passes multiply with (mat_mul_f_R or one of its forms).
using GemmFloatProduct = void (*)(float* C, float* A, float* B, int M, int K, int N, int ldc,
                                  int lda, int ldb);

// Flag of a block pass that adds to the block buffer instead of starting it.
constexpr int kGemmFloatAccumulate = 16;

// D block = alpha.A.B + beta.C over the whole inner length; c == nullptr means no C.
// With cv::GEMM_2_T in flags, b holds B transposed (row j is column j of B). Returns 0, or
// -1 when its temporary cannot be allocated.
int gemmFloatSinglePass(const float* a, size_t a_step, const float* b, size_t b_step,
                        const float* c, size_t c_step, float* d, size_t d_step, cv::Size a_size,
                        cv::Size d_size, double alpha, double beta, int flags,
                        GemmFloatProduct product = mat_mul_f_R);

// buffer = A chunk . B chunk, or buffer + A chunk . B chunk with kGemmFloatAccumulate.
// Returns 0, or -1 when its temporary cannot be allocated.
int gemmFloatBlockPass(const float* a, size_t a_step, const float* b, size_t b_step, float* buffer,
                       size_t buffer_step, cv::Size a_size, cv::Size d_size, int flags,
                       GemmFloatProduct product = mat_mul_f_R);

// D block = alpha.buffer + beta.C; c == nullptr means no C.
void gemmFloatStore(const float* c, size_t c_step, const float* buffer, size_t buffer_step, float* d,
                    size_t d_step, cv::Size d_size, double alpha, double beta, int flags);
