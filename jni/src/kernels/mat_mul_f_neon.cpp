#include "kernels/mat_mul_f.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstddef>

#include "kernels/mat_mul_f_R.h"
#include "kernels/mat_mul_f_paths.h"
#include "kernels/pellucor_neon.h"

namespace {

const float* rowOf(const float* A, int r, int K) { return A + static_cast<std::ptrdiff_t>(r) * K; }

// Lanes m = 0..3 of one row's partial sums over a block of 16 (from the first product).
inline float32x4_t colPartials(const float* a, const float32x4_t (&b)[4]) {
  float32x4_t p = vmulq_f32(vld1q_f32(a), b[0]);
  p = vmlaq_f32(p, vld1q_f32(a + 4), b[1]);
  p = vmlaq_f32(p, vld1q_f32(a + 8), b[2]);
  p = vmlaq_f32(p, vld1q_f32(a + 12), b[3]);
  return p;
}

// (P0 + P1, P2 + P3) of one row.
inline float32x2_t pairSums(float32x4_t p) { return vpadd_f32(vget_low_f32(p), vget_high_f32(p)); }

// (l0 + l2) + (l1 + l3) of one 4-lane value.
inline float crossSum(float32x4_t w) {
  const float32x2_t h = vadd_f32(vget_low_f32(w), vget_high_f32(w));
  return vget_lane_f32(vpadd_f32(h, h), 0);
}

// The last products of a row in two lanes over neighbouring pairs, from +0; a last unpaired
// product goes to lane 0.
inline float32x2_t tailPairs(const float* a, const float* b, int n) {
  float32x2_t t = vdup_n_f32(0.0f);
  int k = 0;
  for (; k + 1 < n; k += 2) t = vmla_f32(t, vld1_f32(a + k), vld1_f32(b + k));
  if (k < n) {
    const float p = a[k] * b[k];
    t = vset_lane_f32(vget_lane_f32(t, 0) + p, t, 0);
  }
  return t;
}

// Rows r0 .. r0 + 3 and columns c0 .. c0 + 3 of a row-major matrix of row stride ld, of which
// only the first `rows` x `cols` lie inside it; the others load as zero.
void loadBlock(float32x4_t (&out)[4], const float* X, int ld, int r0, int c0, int rows, int cols) {
  if (rows == 4 && cols == 4) {
    for (int i = 0; i < 4; ++i) out[i] = vld1q_f32(rowOf(X, r0 + i, ld) + c0);
    return;
  }
  float pad[4][4] = {};
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) pad[i][j] = rowOf(X, r0 + i, ld)[c0 + j];
  for (int i = 0; i < 4; ++i) out[i] = vld1q_f32(pad[i]);
}

// One 4 x 4 output tile: four accumulators, one per tile column, lane i for row i; the A
// block is transposed so that each step adds a column of A times one element of B. Values
// outside A or B count as zero, which leaves every sum from +0 unchanged.
void blkTile(float* C, const float* A, const float* B, int M, int K, int N, int i0, int j0) {
  const int rows = M - i0 < 4 ? M - i0 : 4;
  const int cols = N - j0 < 4 ? N - j0 : 4;
  float32x4_t acc[4] = {vdupq_n_f32(0.0f), vdupq_n_f32(0.0f), vdupq_n_f32(0.0f), vdupq_n_f32(0.0f)};
  for (int k0 = 0; k0 < K; k0 += 4) {
    const int depth = K - k0 < 4 ? K - k0 : 4;
    float32x4_t a[4], b[4];
    loadBlock(a, A, K, i0, k0, rows, depth);
    loadBlock(b, B, N, k0, j0, depth, cols);
    // Columns of the A block: col[k] lane i = A[i0 + i][k0 + k].
    const float32x4x2_t t01 = vtrnq_f32(a[0], a[1]);
    const float32x4x2_t t23 = vtrnq_f32(a[2], a[3]);
    const float32x4_t col[4] = {vcombine_f32(vget_low_f32(t01.val[0]), vget_low_f32(t23.val[0])),
                                vcombine_f32(vget_low_f32(t01.val[1]), vget_low_f32(t23.val[1])),
                                vcombine_f32(vget_high_f32(t01.val[0]), vget_high_f32(t23.val[0])),
                                vcombine_f32(vget_high_f32(t01.val[1]), vget_high_f32(t23.val[1]))};
    for (int k = 0; k < 4; ++k) {
      acc[0] = vmlaq_n_f32(acc[0], col[k], vgetq_lane_f32(b[k], 0));
      acc[1] = vmlaq_n_f32(acc[1], col[k], vgetq_lane_f32(b[k], 1));
      acc[2] = vmlaq_n_f32(acc[2], col[k], vgetq_lane_f32(b[k], 2));
      acc[3] = vmlaq_n_f32(acc[3], col[k], vgetq_lane_f32(b[k], 3));
    }
  }
  float out[4][4];  // out[j][i]
  for (int j = 0; j < 4; ++j) vst1q_f32(out[j], acc[j]);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) C[static_cast<std::ptrdiff_t>(i0 + i) * N + j0 + j] = out[j][i];
}

}  // namespace

void mat_mul_f_sub_neon_col_vector(float* C, float* A, float* B, int M, int K) {
  if (matVecDegenerate(C, M, K)) return;
  const int K16 = K - K % 16;
  const int M4 = M - M % 4;
  for (int k0 = 0; k0 < K16; k0 += 16) {
    const float32x4_t b[4] = {vld1q_f32(B + k0), vld1q_f32(B + k0 + 4), vld1q_f32(B + k0 + 8),
                              vld1q_f32(B + k0 + 12)};
    int r = 0;
    for (; r < M4; r += 4) {
      const float32x2_t v01 = vpadd_f32(pairSums(colPartials(rowOf(A, r, K) + k0, b)),
                                        pairSums(colPartials(rowOf(A, r + 1, K) + k0, b)));
      const float32x2_t v23 = vpadd_f32(pairSums(colPartials(rowOf(A, r + 2, K) + k0, b)),
                                        pairSums(colPartials(rowOf(A, r + 3, K) + k0, b)));
      float32x4_t v = vcombine_f32(v01, v23);
      if (k0 > 0) v = vaddq_f32(v, vld1q_f32(C + r));
      vst1q_f32(C + r, v);
    }
    if (M - r >= 2) {
      float32x2_t v = vpadd_f32(pairSums(colPartials(rowOf(A, r, K) + k0, b)),
                                pairSums(colPartials(rowOf(A, r + 1, K) + k0, b)));
      if (k0 > 0) v = vadd_f32(v, vld1_f32(C + r));
      vst1_f32(C + r, v);
      r += 2;
    }
    if (r < M) {
      const float v = crossSum(colPartials(rowOf(A, r, K) + k0, b));  // (P0 + P2) + (P1 + P3)
      C[r] = k0 > 0 ? v + C[r] : v;
    }
  }
  matVecColTail(C, A, B, M, K, K16);
}

void mat_mul_f_sub_neon_row_vector(float* C, float* A, float* B, int M, int K) {
  if (matVecDegenerate(C, M, K)) return;
  const int K16 = K - K % 16;
  const int M4 = M - M % 4;
  int r = 0;
  for (; r < M4; ++r) {
    const float* a = rowOf(A, r, K);
    float32x4_t acc = vdupq_n_f32(0.0f);
    for (int k0 = 0; k0 < K16; k0 += 16) {
      acc = vmlaq_f32(acc, vld1q_f32(a + k0), vld1q_f32(B + k0));
      acc = vmlaq_f32(acc, vld1q_f32(a + k0 + 4), vld1q_f32(B + k0 + 4));
      acc = vmlaq_f32(acc, vld1q_f32(a + k0 + 8), vld1q_f32(B + k0 + 8));
      acc = vmlaq_f32(acc, vld1q_f32(a + k0 + 12), vld1q_f32(B + k0 + 12));
    }
    C[r] = crossSum(acc);
    if (K16 < K) {
      // The tail of a row of a group of four is summed on its own and added once.
      const float32x2_t t = tailPairs(a + K16, B + K16, K - K16);
      C[r] = C[r] + vget_lane_f32(vpadd_f32(t, t), 0);
    }
  }
  for (; r < M; ++r) {
    const float* a = rowOf(A, r, K);
    float32x4_t first = vdupq_n_f32(0.0f);
    float32x4_t second = vdupq_n_f32(0.0f);
    for (int k0 = 0; k0 < K16; k0 += 16) {
      first = vmlaq_f32(first, vld1q_f32(a + k0), vld1q_f32(B + k0));
      second = vmlaq_f32(second, vld1q_f32(a + k0 + 4), vld1q_f32(B + k0 + 4));
      first = vmlaq_f32(first, vld1q_f32(a + k0 + 8), vld1q_f32(B + k0 + 8));
      second = vmlaq_f32(second, vld1q_f32(a + k0 + 12), vld1q_f32(B + k0 + 12));
    }
    const float v = crossSum(vaddq_f32(first, second));
    const float32x2_t t = tailPairs(a + K16, B + K16, K - K16);
    C[r] = (vget_lane_f32(t, 1) + v) + vget_lane_f32(t, 0);
  }
}

void mat_mul_f_blk4x4_neon_vector(float* C, float* A, float* B, int M, int K, int N) {
  if (N == 1) {
    (M > K ? mat_mul_f_sub_neon_row_vector : mat_mul_f_sub_neon_col_vector)(C, A, B, M, K);
    return;
  }
  for (int i0 = 0; i0 < M; i0 += 4)
    for (int j0 = 0; j0 < N; j0 += 4) blkTile(C, A, B, M, K, N, i0, j0);
}

void mat_mul_f_vector(float* C, float* A, float* B, int M, int K, int N) {
  matMulFChoose(C, A, B, M, K, N,
                {mat_mul_f_sub_neon_row_vector, mat_mul_f_sub_neon_col_vector, mat_mul_f_R_vector});
}
#endif
