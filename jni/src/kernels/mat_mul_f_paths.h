// The choice of path of mat_mul_f and mat_mul_f_blk4x4_neon, shared by both kernel forms.
#pragma once

using MatVecFn = void (*)(float* C, float* A, float* B, int M, int K);
using MatMulStridedFn = void (*)(float* C, float* A, float* B, int M, int K, int N, int ldc,
                                 int lda, int ldb);

struct MatMulFForms {
  MatVecFn row;
  MatVecFn col;
  MatMulStridedFn tiles;  // the tile product with strides
};

inline void matMulFChoose(float* C, float* A, float* B, int M, int K, int N, MatMulFForms f) {
  if ((K > 4 || M > 4) && N == 1) {
    (K < M ? f.row : f.col)(C, A, B, M, K);
    return;
  }
  f.tiles(C, A, B, M, K, N, N, K, N);
}

// Sizes the matrix-vector products cannot take: nothing for M <= 0, zeros for K <= 0.
// Returns true when the call is done.
inline bool matVecDegenerate(float* C, int M, int K) {
  if (M <= 0) return true;
  if (K > 0) return false;
  for (int r = 0; r < M; ++r) C[r] = 0.0f;
  return true;
}
