/*
 * Fills the portable kernel tables and routes the public product names to the form picked at build
 * time. The general product passes its tables to matMulDispatch, while the 4 x 4 product calls the
 * tile code directly and needs no table.
 */
#include "kernels/mat_mul_f_R.h"

#include "kernels/kernel_form.h"
#include "kernels/mat_mul_tile_portable.h"
#include "kernels/mat_mul_tiles.h"

#define MAT_MUL_F_PORTABLE_MUL(M, N, K) &MatMulTilePortable::mul<M, N, K>,
#define MAT_MUL_F_PORTABLE_STR(M, N) &MatMulTilePortable::store<M, N>,
// Entry order comes from the shape list and must match the index formula: M = 2, N = 3, K = 4
// lands at 16 + 8 + 3 = 27.
const MatMulMulKernelOf<MatMulAccPortable> mat_mul_f_mul_table_portable[64] = {
    MAT_MUL_F_MUL_SHAPES(MAT_MUL_F_PORTABLE_MUL)};
const MatMulStrKernelOf<MatMulAccPortable> mat_mul_f_str_table_portable[16] = {
    MAT_MUL_F_STR_SHAPES(MAT_MUL_F_PORTABLE_STR)};

void mat_mul_f_R_portable(float* C, float* A, float* B, int M, int K, int N, int ldc, int lda,
                          int ldb) {
  matMulDispatch<MatMulTilePortable>(C, A, B, M, K, N, ldc, lda, ldb,
                                     {mat_mul_f_mul_table_portable, mat_mul_f_str_table_portable});
}

void mat_mul_f4_R_neon_portable(float* C, float* A, float* B, int ldc, int lda, int ldb) {
  // Contiguous inputs reach the same product4 with constant strides, so both branches compute
  // equal values.
  if (ldc == 4 && lda == 4 && ldb == 4) {
    mat_mul_f4_neon_portable(C, A, B);
    return;
  }
  MatMulTilePortable::product4(C, A, B, ldc, lda, ldb);
}

void mat_mul_f4_neon_portable(float* C, float* A, float* B) {
  MatMulTilePortable::product4(C, A, B, 4, 4, 4);
}

void mat_mul_f_R(float* C, float* A, float* B, int M, int K, int N, int ldc, int lda, int ldb) {
  PELLUCOR_KERNEL_FORM(mat_mul_f_R)(C, A, B, M, K, N, ldc, lda, ldb);
}

void mat_mul_f4_R_neon(float* C, float* A, float* B, int ldc, int lda, int ldb) {
  PELLUCOR_KERNEL_FORM(mat_mul_f4_R_neon)(C, A, B, ldc, lda, ldb);
}

void mat_mul_f4_neon(float* C, float* A, float* B) {
  PELLUCOR_KERNEL_FORM(mat_mul_f4_neon)(C, A, B);
}
