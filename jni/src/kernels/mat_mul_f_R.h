// Single-precision matrix product C = A.B over 4 x 4 output tiles. Every element of C is
// the strictly sequential sum s = +0; s = fl(s + fl(A[i][k] * B[k][j])) for k ascending,
// in the vector and the portable forms alike. Matrices are row-major with strides.
#pragma once

#include "kernels/mat_mul_tile_acc.h"

// C (M x N, stride ldc) = A (M x K, stride lda) . B (K x N, stride ldb); strides in floats.
// C must not overlap A or B. M or N <= 0 writes nothing; K <= 0 writes zeros.
void mat_mul_f_R(float* C, float* A, float* B, int M, int K, int N, int ldc, int lda, int ldb);
void mat_mul_f_R_portable(float* C, float* A, float* B, int M, int K, int N, int ldc, int lda,
                          int ldb);

// The 4 x 4 by 4 x 4 product, each output the first product then three multiply-adds
// (four negative-zero products stay negative zero). Strides in floats.
void mat_mul_f4_R_neon(float* C, float* A, float* B, int ldc, int lda, int ldb);
void mat_mul_f4_R_neon_portable(float* C, float* A, float* B, int ldc, int lda, int ldb);
void mat_mul_f4_neon(float* C, float* A, float* B);
void mat_mul_f4_neon_portable(float* C, float* A, float* B);

#if PELLUCOR_HAVE_VECTOR
void mat_mul_f_R_vector(float* C, float* A, float* B, int M, int K, int N, int ldc, int lda,
                        int ldb);
void mat_mul_f4_R_neon_vector(float* C, float* A, float* B, int ldc, int lda, int ldb);
void mat_mul_f4_neon_vector(float* C, float* A, float* B);
#endif

// The kernel families: mat_mul_f_mul<M>x<N>x<K>_neon and mat_mul_f_str<M>x<N>_neon for
// M, N, K in 1..4, in the build's form (vector when built, else portable).
#define MAT_MUL_F_DECLARE_MUL(M, N, K)                                                  \
  void mat_mul_f_mul##M##x##N##x##K##_neon(MatMulTileAcc& acc, const float* A, const float* B, \
                                           int lda_bytes, int ldb_bytes);
#define MAT_MUL_F_DECLARE_STR(M, N) \
  void mat_mul_f_str##M##x##N##_neon(const MatMulTileAcc& acc, float* C, int ldc_bytes);
MAT_MUL_F_MUL_SHAPES(MAT_MUL_F_DECLARE_MUL)
MAT_MUL_F_STR_SHAPES(MAT_MUL_F_DECLARE_STR)
#undef MAT_MUL_F_DECLARE_MUL
#undef MAT_MUL_F_DECLARE_STR

// Index 16(M-1) + 4(N-1) + (K-1) and 4(M-1) + (N-1); every entry present, never written.
extern const MatMulMulKernel mat_mul_f_mul_table[64];
extern const MatMulStrKernel mat_mul_f_str_table[16];

// The same families in each form, for comparing the two.
extern const MatMulMulKernelOf<MatMulAccPortable> mat_mul_f_mul_table_portable[64];
extern const MatMulStrKernelOf<MatMulAccPortable> mat_mul_f_str_table_portable[16];
#if PELLUCOR_HAVE_VECTOR
extern const MatMulMulKernelOf<MatMulAccVector> mat_mul_f_mul_table_vector[64];
extern const MatMulStrKernelOf<MatMulAccVector> mat_mul_f_str_table_vector[16];
#endif
