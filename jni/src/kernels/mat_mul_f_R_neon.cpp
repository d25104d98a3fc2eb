/*
 * Gives the vector forms of the strided and 4 x 4 products, and compiles to nothing without
 * PELLUCOR_HAVE_VECTOR.
 */
#include "kernels/mat_mul_f_R.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/mat_mul_tile_neon.h"
#include "kernels/mat_mul_tiles.h"

#define MAT_MUL_F_VECTOR_MUL(M, N, K) &MatMulTileVector::mul<M, N, K>,
#define MAT_MUL_F_VECTOR_STR(M, N) &MatMulTileVector::store<M, N>,
// These kernels take MatMulAccVector, so the table pairs only with MatMulTileVector in the
// dispatch below.
const MatMulMulKernelOf<MatMulAccVector> mat_mul_f_mul_table_vector[64] = {
    MAT_MUL_F_MUL_SHAPES(MAT_MUL_F_VECTOR_MUL)};
const MatMulStrKernelOf<MatMulAccVector> mat_mul_f_str_table_vector[16] = {
    MAT_MUL_F_STR_SHAPES(MAT_MUL_F_VECTOR_STR)};

void mat_mul_f_R_vector(float* C, float* A, float* B, int M, int K, int N, int ldc, int lda,
                        int ldb) {
  matMulDispatch<MatMulTileVector>(C, A, B, M, K, N, ldc, lda, ldb,
                                   {mat_mul_f_mul_table_vector, mat_mul_f_str_table_vector});
}

void mat_mul_f4_R_neon_vector(float* C, float* A, float* B, int ldc, int lda, int ldb) {
  if (ldc == 4 && lda == 4 && ldb == 4) {
    mat_mul_f4_neon_vector(C, A, B);
    return;
  }
  MatMulTileVector::product4(C, A, B, ldc, lda, ldb);
}

// Not interchangeable with mat_mul_f_R_vector: that sum starts from +0, which turns four
// negative-zero products into +0, while product4 starts from the first product.
void mat_mul_f4_neon_vector(float* C, float* A, float* B) {
  MatMulTileVector::product4(C, A, B, 4, 4, 4);
}
#endif
