// The dispatch of the float matrix product, written once for both kernel forms. Tile is
// MatMulTilePortable or MatMulTileVector. Every output element is the same sequential
// single-precision sum from +0 over k ascending, whichever branch computes it.
#pragma once

#include <cstdio>

#include "kernels/mat_mul_tile_acc.h"

template <class Tile>
struct MatMulTables {
  const MatMulMulKernelOf<typename Tile::Acc>* mul;  // 64 entries
  const MatMulStrKernelOf<typename Tile::Acc>* str;  // 16 entries
};

// One output tile of R rows and W columns: full 4-chunks of k, then the short chunk last.
template <class Tile, int R, int W>
inline void matMulTile(float* C, const float* A, const float* B, int K, int ldc, int lda, int ldb) {
  typename Tile::Acc acc;
  Tile::zero(acc);
  const int sa = lda * 4;
  const int sb = ldb * 4;
  const int K4 = K - K % 4;
  for (int k0 = 0; k0 < K4; k0 += 4)
    Tile::template mul<R, W, 4>(acc, A + k0, B + static_cast<std::ptrdiff_t>(k0) * ldb, sa, sb);
  const float* a = A + K4;
  const float* b = B + static_cast<std::ptrdiff_t>(K4) * ldb;
  switch (K - K4) {  // K <= 0 leaves the tile at zero
    case 1: Tile::template mul<R, W, 1>(acc, a, b, sa, sb); break;
    case 2: Tile::template mul<R, W, 2>(acc, a, b, sa, sb); break;
    case 3: Tile::template mul<R, W, 3>(acc, a, b, sa, sb); break;
    default: break;
  }
  Tile::template store<R, W>(acc, C, ldc * 4);
}

template <class Tile>
using MatMulTileFn = void (*)(float*, const float*, const float*, int, int, int, int);

#define MAT_MUL_F_TILE_ENTRY(M, N) &matMulTile<Tile, M, N>,

// Row blocks outer, column tiles inner; tiles at the right and bottom edges are narrower.
template <class Tile>
void matMulTiles(float* C, const float* A, const float* B, int M, int K, int N, int ldc, int lda,
                 int ldb) {
  static const MatMulTileFn<Tile> edge[16] = {MAT_MUL_F_STR_SHAPES(MAT_MUL_F_TILE_ENTRY)};
  for (int i0 = 0; i0 < M; i0 += 4) {
    const int r = M - i0 < 4 ? M - i0 : 4;
    const float* a = A + static_cast<std::ptrdiff_t>(i0) * lda;
    float* c = C + static_cast<std::ptrdiff_t>(i0) * ldc;
    int j0 = 0;
    if (r == 4) {
      j0 = Tile::fullTiles(c, a, B, K, N, ldc, lda, ldb);
      for (; j0 + 4 <= N; j0 += 4) matMulTile<Tile, 4, 4>(c + j0, a, B + j0, K, ldc, lda, ldb);
    }
    for (; j0 < N; j0 += 4) {
      const int w = N - j0 < 4 ? N - j0 : 4;
      edge[4 * (r - 1) + (w - 1)](c + j0, a, B + j0, K, ldc, lda, ldb);
    }
  }
}

#undef MAT_MUL_F_TILE_ENTRY

// One tile of at most 4 x 4 x 4 through the two kernel tables.
template <class Tile>
void matMulSingleTile(float* C, const float* A, const float* B, int M, int K, int N, int ldc,
                      int lda, int ldb, MatMulTables<Tile> tables) {
  const auto mul = tables.mul[16 * (M - 1) + 4 * (N - 1) + (K - 1)];
  if (mul == nullptr) {
    std::fputs("Mul Function is not impl.\n", stdout);
    return;
  }
  const auto str = tables.str[4 * (M - 1) + (N - 1)];
  if (str == nullptr) {
    std::fputs("Str Function is not impl.\n", stdout);
    return;
  }
  typename Tile::Acc acc;
  Tile::zero(acc);
  mul(acc, A, B, lda * 4, ldb * 4);
  str(acc, C, ldc * 4);
}

// C = A.B for an M x K by K x N product, strides in floats.
template <class Tile>
void matMulDispatch(float* C, const float* A, const float* B, int M, int K, int N, int ldc, int lda,
                    int ldb, MatMulTables<Tile> tables) {
  if (K == 4 && M == 4 && N == 4) {
    Tile::product4(C, A, B, ldc, lda, ldb);
    return;
  }
  // Sizes below 1 would index outside the tables; the tile loop handles them (nothing for
  // M or N <= 0, zeros for K <= 0).
  if (M <= 4 && K <= 4 && N <= 4 && M >= 1 && K >= 1 && N >= 1) {
    matMulSingleTile<Tile>(C, A, B, M, K, N, ldc, lda, ldb, tables);
    return;
  }
  matMulTiles<Tile>(C, A, B, M, K, N, ldc, lda, ldb);
}
