// The exported members of the two kernel families and their tables, in the build's form.
#include "kernels/mat_mul_f_R.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/mat_mul_tile_neon.h"
using MatMulTilePublic = MatMulTileVector;
#else
#include "kernels/mat_mul_tile_portable.h"
using MatMulTilePublic = MatMulTilePortable;
#endif

// MatMulTileAcc in the signature must be the accumulator of MatMulTilePublic, so the choice above
// has to test the same condition as mat_mul_tile_acc.h.
#define MAT_MUL_F_DEFINE_MUL(M, N, K)                                                         \
  void mat_mul_f_mul##M##x##N##x##K##_neon(MatMulTileAcc& acc, const float* A, const float* B, \
                                           int lda_bytes, int ldb_bytes) {                    \
    MatMulTilePublic::mul<M, N, K>(acc, A, B, lda_bytes, ldb_bytes);                          \
  }
#define MAT_MUL_F_DEFINE_STR(M, N)                                                         \
  void mat_mul_f_str##M##x##N##_neon(const MatMulTileAcc& acc, float* C, int ldc_bytes) { \
    MatMulTilePublic::store<M, N>(acc, C, ldc_bytes);                                     \
  }
// Expands to 64 multiply and 16 store functions, one for each table slot.
MAT_MUL_F_MUL_SHAPES(MAT_MUL_F_DEFINE_MUL)
MAT_MUL_F_STR_SHAPES(MAT_MUL_F_DEFINE_STR)

#define MAT_MUL_F_MUL_MEMBER(M, N, K) &mat_mul_f_mul##M##x##N##x##K##_neon,
#define MAT_MUL_F_STR_MEMBER(M, N) &mat_mul_f_str##M##x##N##_neon,
const MatMulMulKernel mat_mul_f_mul_table[64] = {MAT_MUL_F_MUL_SHAPES(MAT_MUL_F_MUL_MEMBER)};
// A namespace-scope const is internal by default; the extern declaration in the included header is
// what lets other sources link to both tables. Store shape 3 x 2 sits at 4 * 2 + 1 = 9.
const MatMulStrKernel mat_mul_f_str_table[16] = {MAT_MUL_F_STR_SHAPES(MAT_MUL_F_STR_MEMBER)};
