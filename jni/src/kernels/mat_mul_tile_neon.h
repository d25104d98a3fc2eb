// Vector tile kernels of the float matrix product. Each lane does what the portable kernel
// does for its element: the product rounded, then added (vmla is never fused), k ascending.
// A short row of B fills the unused lanes with zeros; those lanes are never stored.
#pragma once

#if PELLUCOR_HAVE_VECTOR
#include "kernels/float_rows.h"
#include "kernels/mat_mul_tile_acc.h"
#include "kernels/pellucor_neon.h"

struct MatMulTileVector {
  using Acc = MatMulAccVector;

  static inline void zero(Acc& acc) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) acc.r[i] = vdupq_n_f32(0.0f);
  }

  // Row of B with N lanes, the others zero.
  template <int N>
  static inline float32x4_t loadRow(const float* b) {
    if constexpr (N == 4) {
      return vld1q_f32(b);
    } else if constexpr (N == 3) {
      return vcombine_f32(vld1_f32(b), vld1_lane_f32(b + 2, vdup_n_f32(0.0f), 0));
    } else if constexpr (N == 2) {
      return vcombine_f32(vld1_f32(b), vdup_n_f32(0.0f));
    } else {
      return vcombine_f32(vld1_lane_f32(b, vdup_n_f32(0.0f), 0), vdup_n_f32(0.0f));
    }
  }

  template <int N>
  static inline void storeRow(float* c, float32x4_t r) {
    if constexpr (N == 4) {
      vst1q_f32(c, r);
    } else if constexpr (N == 3) {
      vst1_f32(c, vget_low_f32(r));
      vst1q_lane_f32(c + 2, r, 2);
    } else if constexpr (N == 2) {
      vst1_f32(c, vget_low_f32(r));
    } else {
      vst1q_lane_f32(c, r, 0);
    }
  }

  template <int M, int N, int K>
  static inline void mul(Acc& acc, const float* A, const float* B, int lda_bytes, int ldb_bytes) {
    if constexpr (M == 4 && N == 1 && K == 4) {
      mulColumn4x1x4(acc, A, B, lda_bytes, ldb_bytes);
    } else {
#pragma GCC unroll 4
      for (int k = 0; k < K; ++k) {
        const float32x4_t b = loadRow<N>(floatRowAt(B, k, ldb_bytes));
#pragma GCC unroll 4
        for (int i = 0; i < M; ++i)
          acc.r[i] = vmlaq_n_f32(acc.r[i], b, floatRowAt(A, i, lda_bytes)[k]);
      }
    }
  }

  // One output column: the accumulator is transposed so that lane i holds row i, each step
  // adds a column of A times one element of B, and the result is transposed back.
  static inline void mulColumn4x1x4(Acc& acc, const float* A, const float* B, int lda_bytes,
                                    int ldb_bytes) {
    float32x4_t col = vdupq_n_f32(0.0f);
    col = vsetq_lane_f32(vgetq_lane_f32(acc.r[0], 0), col, 0);
    col = vsetq_lane_f32(vgetq_lane_f32(acc.r[1], 0), col, 1);
    col = vsetq_lane_f32(vgetq_lane_f32(acc.r[2], 0), col, 2);
    col = vsetq_lane_f32(vgetq_lane_f32(acc.r[3], 0), col, 3);
    // Columns of the 4 x 4 block of A: a<k> holds A[0..3][k].
    const float32x4x2_t t01 =
        vtrnq_f32(vld1q_f32(floatRowAt(A, 0, lda_bytes)), vld1q_f32(floatRowAt(A, 1, lda_bytes)));
    const float32x4x2_t t23 =
        vtrnq_f32(vld1q_f32(floatRowAt(A, 2, lda_bytes)), vld1q_f32(floatRowAt(A, 3, lda_bytes)));
    const float32x4_t a0 = vcombine_f32(vget_low_f32(t01.val[0]), vget_low_f32(t23.val[0]));
    const float32x4_t a1 = vcombine_f32(vget_low_f32(t01.val[1]), vget_low_f32(t23.val[1]));
    const float32x4_t a2 = vcombine_f32(vget_high_f32(t01.val[0]), vget_high_f32(t23.val[0]));
    const float32x4_t a3 = vcombine_f32(vget_high_f32(t01.val[1]), vget_high_f32(t23.val[1]));
    col = vmlaq_n_f32(col, a0, floatRowAt(B, 0, ldb_bytes)[0]);
    col = vmlaq_n_f32(col, a1, floatRowAt(B, 1, ldb_bytes)[0]);
    col = vmlaq_n_f32(col, a2, floatRowAt(B, 2, ldb_bytes)[0]);
    col = vmlaq_n_f32(col, a3, floatRowAt(B, 3, ldb_bytes)[0]);
    acc.r[0] = vsetq_lane_f32(vgetq_lane_f32(col, 0), acc.r[0], 0);
    acc.r[1] = vsetq_lane_f32(vgetq_lane_f32(col, 1), acc.r[1], 0);
    acc.r[2] = vsetq_lane_f32(vgetq_lane_f32(col, 2), acc.r[2], 0);
    acc.r[3] = vsetq_lane_f32(vgetq_lane_f32(col, 3), acc.r[3], 0);
  }

  template <int M, int N>
  static inline void store(const Acc& acc, float* C, int ldc_bytes) {
#pragma GCC unroll 4
    for (int i = 0; i < M; ++i) storeRow<N>(floatRowAt(C, i, ldc_bytes), acc.r[i]);
  }

  // acc + b . a[L]: one rounded product and one rounded sum per lane.
  template <int L>
  static inline float32x4_t mlaLane(float32x4_t acc, float32x4_t b, float32x4_t a) {
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
    return vmlaq_lane_f32(acc, b, L < 2 ? vget_low_f32(a) : vget_high_f32(a), L & 1);
#else
    return vmlaq_f32(acc, b, vdupq_n_f32(vgetq_lane_f32(a, L)));
#endif
  }

  template <int L>
  static inline void step4x8(float32x4_t (&c)[4][2], const float32x4_t (&a)[4], const float* b) {
    const float32x4_t b0 = vld1q_f32(b);
    const float32x4_t b1 = vld1q_f32(b + 4);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      c[i][0] = mlaLane<L>(c[i][0], b0, a[i]);
      c[i][1] = mlaLane<L>(c[i][1], b1, a[i]);
    }
  }

  // Two neighbouring full 4 x 4 tiles at once, so each value of A is loaded once for both.
  // Every element still gets its own sum from +0, k ascending.
  static inline void tile4x8(float* C, const float* A, const float* B, int K, int ldc, int lda,
                             int ldb) {
    float32x4_t c[4][2];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) c[i][0] = c[i][1] = vdupq_n_f32(0.0f);
    const float* ar[4] = {A, A + lda, A + 2 * static_cast<std::ptrdiff_t>(lda),
                          A + 3 * static_cast<std::ptrdiff_t>(lda)};
    const int K4 = K - K % 4;
    const float* b = B;
    for (int k0 = 0; k0 < K4; k0 += 4) {
      const float32x4_t a[4] = {vld1q_f32(ar[0] + k0), vld1q_f32(ar[1] + k0), vld1q_f32(ar[2] + k0),
                                vld1q_f32(ar[3] + k0)};
      step4x8<0>(c, a, b);
      step4x8<1>(c, a, b + ldb);
      step4x8<2>(c, a, b + 2 * static_cast<std::ptrdiff_t>(ldb));
      step4x8<3>(c, a, b + 3 * static_cast<std::ptrdiff_t>(ldb));
      b += 4 * static_cast<std::ptrdiff_t>(ldb);
    }
    for (int k = K4; k < K; ++k, b += ldb) {
      const float32x4_t b0 = vld1q_f32(b);
      const float32x4_t b1 = vld1q_f32(b + 4);
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        c[i][0] = vmlaq_n_f32(c[i][0], b0, ar[i][k]);
        c[i][1] = vmlaq_n_f32(c[i][1], b1, ar[i][k]);
      }
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      float* ci = C + static_cast<std::ptrdiff_t>(i) * ldc;
      vst1q_f32(ci, c[i][0]);
      vst1q_f32(ci + 4, c[i][1]);
    }
  }

  // Full 4 x 4 tiles of a block of four rows, from column 0; returns the first column left.
  static inline int fullTiles(float* C, const float* A, const float* B, int K, int N, int ldc,
                              int lda, int ldb) {
    int j0 = 0;
    for (; j0 + 8 <= N; j0 += 8) tile4x8(C + j0, A, B + j0, K, ldc, lda, ldb);
    return j0;
  }

  // The full 4 x 4 by 4 x 4 product: the first product, then three multiply-adds.
  static inline void product4(float* C, const float* A, const float* B, int ldc, int lda, int ldb) {
    const float32x4_t b0 = vld1q_f32(B);
    const float32x4_t b1 = vld1q_f32(B + ldb);
    const float32x4_t b2 = vld1q_f32(B + 2 * static_cast<std::ptrdiff_t>(ldb));
    const float32x4_t b3 = vld1q_f32(B + 3 * static_cast<std::ptrdiff_t>(ldb));
    for (int i = 0; i < 4; ++i) {
      const float* a = A + static_cast<std::ptrdiff_t>(i) * lda;
      float32x4_t c = vmulq_n_f32(b0, a[0]);
      c = vmlaq_n_f32(c, b1, a[1]);
      c = vmlaq_n_f32(c, b2, a[2]);
      c = vmlaq_n_f32(c, b3, a[3]);
      vst1q_f32(C + static_cast<std::ptrdiff_t>(i) * ldc, c);
    }
  }
};
#endif
