// The 4 x 4 tile accumulator of the float matrix product and the kernel types built on it.
// Row r of the tile is one 4-lane value, lane c its column c.
#pragma once

#if PELLUCOR_HAVE_VECTOR
#include "kernels/pellucor_neon.h"
#endif

// Portable form: a plain 4 x 4 float block handed from kernel to kernel.
struct MatMulAccPortable {
  float v[4][4];
};

#if PELLUCOR_HAVE_VECTOR
// Vector form: four 4-lane registers. The product's drivers inline the kernels, so the
// accumulator stays in registers across all the k chunks of a tile.
struct MatMulAccVector {
  float32x4_t r[4];
};
using MatMulTileAcc = MatMulAccVector;
#else
using MatMulTileAcc = MatMulAccPortable;
#endif

// A multiply kernel adds an m x k block of A times a k x n block of B into the accumulator;
// strides in bytes. A store kernel writes the accumulator's first m rows and n columns to C.
template <class Acc>
using MatMulMulKernelOf = void (*)(Acc& acc, const float* A, const float* B, int lda_bytes,
                                   int ldb_bytes);
template <class Acc>
using MatMulStrKernelOf = void (*)(const Acc& acc, float* C, int ldc_bytes);

using MatMulMulKernel = MatMulMulKernelOf<MatMulTileAcc>;
using MatMulStrKernel = MatMulStrKernelOf<MatMulTileAcc>;

// Shapes of the kernel families in table order: multiply index 16(M-1) + 4(N-1) + (K-1),
// store index 4(M-1) + (N-1). X is called as X(M, N, K) and X(M, N).
#define MAT_MUL_F_MUL_K(X, M, N) X(M, N, 1) X(M, N, 2) X(M, N, 3) X(M, N, 4)
#define MAT_MUL_F_MUL_NK(X, M) \
  MAT_MUL_F_MUL_K(X, M, 1) MAT_MUL_F_MUL_K(X, M, 2) MAT_MUL_F_MUL_K(X, M, 3) MAT_MUL_F_MUL_K(X, M, 4)
#define MAT_MUL_F_MUL_SHAPES(X) \
  MAT_MUL_F_MUL_NK(X, 1) MAT_MUL_F_MUL_NK(X, 2) MAT_MUL_F_MUL_NK(X, 3) MAT_MUL_F_MUL_NK(X, 4)
#define MAT_MUL_F_STR_N(X, M) X(M, 1) X(M, 2) X(M, 3) X(M, 4)
#define MAT_MUL_F_STR_SHAPES(X) \
  MAT_MUL_F_STR_N(X, 1) MAT_MUL_F_STR_N(X, 2) MAT_MUL_F_STR_N(X, 3) MAT_MUL_F_STR_N(X, 4)
