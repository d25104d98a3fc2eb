// The choice of path of mat_mul_f and mat_mul_f_blk4x4_neon, shared by both kernel forms.
#pragma once

#include <cstddef>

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

// The block-of-16 product's last K - K16 inner indices, k outermost: C[r] starts from the
// first product when there was no block, then each product is added on its own.
inline void matVecColTail(float* C, const float* A, const float* B, int M, int K, int K16) {
  for (int k = K16; k < K; ++k)
    for (int r = 0; r < M; ++r) {
      const float* a = A + static_cast<std::ptrdiff_t>(r) * K;
      if (k == 0) {
        C[r] = a[0] * B[0];
      } else {
        const float p = B[k] * a[k];
        C[r] = C[r] + p;
      }
    }
}
