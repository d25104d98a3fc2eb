#include "kernels/mat_mul_f.h"

#include <cstddef>

#include "kernels/kernel_form.h"
#include "kernels/mat_mul_f_R.h"
#include "kernels/mat_mul_f_paths.h"
#include "kernels/mat_mul_tile_portable.h"
#include "kernels/mat_mul_tiles.h"
#include "kernels/pair_sums.h"

namespace {

const float* rowOf(const float* A, int r, int K) { return A + static_cast<std::ptrdiff_t>(r) * K; }

// Block value of one row over inner indices k0 .. k0 + 15: Pm sums the products at
// k0 + m, k0 + 4 + m, k0 + 8 + m, k0 + 12 + m, starting from the first product.
float colBlockValue(const float* a, const float* b, bool singleRow) {
  float p[4];
  for (int m = 0; m < 4; ++m) p[m] = a[m] * b[m];
  for (int t = 1; t < 4; ++t)
    for (int m = 0; m < 4; ++m) {
      const float prod = a[4 * t + m] * b[4 * t + m];
      p[m] = p[m] + prod;
    }
  return singleRow ? (p[0] + p[2]) + (p[1] + p[3]) : (p[0] + p[1]) + (p[2] + p[3]);
}

void tilesFromZero(float* C, float* A, float* B, int M, int K, int N, int ldc, int lda, int ldb) {
  matMulTiles<MatMulTilePortable>(C, A, B, M, K, N, ldc, lda, ldb);
}

}  // namespace

void mat_mul_f_sub_neon_col_portable(float* C, float* A, float* B, int M, int K) {
  if (matVecDegenerate(C, M, K)) return;
  const int K16 = K - K % 16;
  const int singleRow = M % 2 == 1 ? M - 1 : -1;  // after the groups of four and the pair
  for (int k0 = 0; k0 < K16; k0 += 16)
    for (int r = 0; r < M; ++r) {
      const float v = colBlockValue(rowOf(A, r, K) + k0, B + k0, r == singleRow);
      C[r] = k0 == 0 ? v : v + C[r];
    }
  matVecColTail(C, A, B, M, K, K16);
}

void mat_mul_f_sub_neon_row_portable(float* C, float* A, float* B, int M, int K) {
  if (matVecDegenerate(C, M, K)) return;
  const int K16 = K - K % 16;
  const int M4 = M - M % 4;
  for (int r = 0; r < M; ++r) {
    const float* a = rowOf(A, r, K);
    float w[4];
    if (r < M4) {
      // One 4-lane accumulator: lane l takes k0 + l, k0 + 4 + l, k0 + 8 + l, k0 + 12 + l.
      float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int k0 = 0; k0 < K16; k0 += 16)
        for (int t = 0; t < 4; ++t)
          for (int l = 0; l < 4; ++l) {
            const float p = a[k0 + 4 * t + l] * B[k0 + 4 * t + l];
            acc[l] = acc[l] + p;
          }
      for (int l = 0; l < 4; ++l) w[l] = acc[l];
    } else {
      // Two accumulators: the first takes k0 .. k0 + 3 and k0 + 8 .. k0 + 11, the second the rest.
      float first[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      float second[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int k0 = 0; k0 < K16; k0 += 16)
        for (int h = 0; h < 2; ++h)
          for (int l = 0; l < 4; ++l) {
            const float p1 = a[k0 + 8 * h + l] * B[k0 + 8 * h + l];
            const float p2 = a[k0 + 8 * h + 4 + l] * B[k0 + 8 * h + 4 + l];
            first[l] = first[l] + p1;
            second[l] = second[l] + p2;
          }
      for (int l = 0; l < 4; ++l) w[l] = first[l] + second[l];
    }
    const float v = (w[0] + w[2]) + (w[1] + w[3]);
    C[r] = v;
    float t0 = 0.0f, t1 = 0.0f;
    sumInPairs(a + K16, B + K16, K - K16, &t0, &t1);
    if (r < M4) {
      // The tail of a row of a group of four is summed on its own and added once.
      if (K16 < K) C[r] = C[r] + (t0 + t1);
    } else {
      C[r] = (t1 + v) + t0;
    }
  }
}

void mat_mul_f_blk4x4_neon_portable(float* C, float* A, float* B, int M, int K, int N) {
  if (N == 1) {
    (M > K ? mat_mul_f_sub_neon_row_portable : mat_mul_f_sub_neon_col_portable)(C, A, B, M, K);
    return;
  }
  tilesFromZero(C, A, B, M, K, N, N, K, N);
}

void mat_mul_f_portable(float* C, float* A, float* B, int M, int K, int N) {
  matMulFChoose(C, A, B, M, K, N,
                {mat_mul_f_sub_neon_row_portable, mat_mul_f_sub_neon_col_portable,
                 mat_mul_f_R_portable});
}

void mat_mul_f(float* C, float* A, float* B, int M, int K, int N) {
  PELLUCOR_KERNEL_FORM(mat_mul_f)(C, A, B, M, K, N);
}

void mat_mul_f_sub_neon_col(float* C, float* A, float* B, int M, int K) {
  PELLUCOR_KERNEL_FORM(mat_mul_f_sub_neon_col)(C, A, B, M, K);
}

void mat_mul_f_sub_neon_row(float* C, float* A, float* B, int M, int K) {
  PELLUCOR_KERNEL_FORM(mat_mul_f_sub_neon_row)(C, A, B, M, K);
}

void mat_mul_f_blk4x4_neon(float* C, float* A, float* B, int M, int K, int N) {
  PELLUCOR_KERNEL_FORM(mat_mul_f_blk4x4_neon)(C, A, B, M, K, N);
}
