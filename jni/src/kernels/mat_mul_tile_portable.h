// Portable tile kernels of the float matrix product: every product is rounded, then added
// to its accumulator element, k ascending.
#pragma once

#include "kernels/float_rows.h"
#include "kernels/mat_mul_tile_acc.h"

struct MatMulTilePortable {
  using Acc = MatMulAccPortable;

  static inline void zero(Acc& acc) {
    for (auto& row : acc.v)
      for (float& x : row) x = 0.0f;
  }

  template <int M, int N, int K>
  static void mul(Acc& acc, const float* A, const float* B, int lda_bytes, int ldb_bytes) {
    for (int k = 0; k < K; ++k) {
      const float* b = floatRowAt(B, k, ldb_bytes);
      for (int i = 0; i < M; ++i) {
        const float a = floatRowAt(A, i, lda_bytes)[k];
        for (int j = 0; j < N; ++j) acc.v[i][j] = acc.v[i][j] + a * b[j];
      }
    }
  }

  template <int M, int N>
  static void store(const Acc& acc, float* C, int ldc_bytes) {
    for (int i = 0; i < M; ++i) {
      float* c = floatRowAt(C, i, ldc_bytes);
      for (int j = 0; j < N; ++j) c[j] = acc.v[i][j];
    }
  }

  // Full 4 x 4 tiles of a block of four rows are left to the tile loop.
  static inline int fullTiles(float*, const float*, const float*, int, int, int, int, int) {
    return 0;
  }

  // The full 4 x 4 by 4 x 4 product: the first product, then three multiply-adds (so four
  // negative-zero products give negative zero). Strides in floats.
  static void product4(float* C, const float* A, const float* B, int ldc, int lda, int ldb) {
    for (int i = 0; i < 4; ++i) {
      const float* a = A + static_cast<std::ptrdiff_t>(i) * lda;
      float* c = C + static_cast<std::ptrdiff_t>(i) * ldc;
      for (int j = 0; j < 4; ++j) {
        float s = a[0] * B[j];
        for (int k = 1; k < 4; ++k) s = s + a[k] * B[static_cast<std::ptrdiff_t>(k) * ldb + j];
        c[j] = s;
      }
    }
  }
};
