/*
 * Computes the float product alpha.A.B + beta.C for one block of the result, in one of two ways.
 * The single pass does everything at once and writes D directly. When the inner length is cut into
 * chunks, the block pass runs once per chunk and gathers the unscaled product in a buffer, and the
 * store step then applies alpha and beta once. The order of additions and roundings differs
 * between the paths and is part of the result, so regrouping terms can change the last bits.
 */
#include "kernels/gemm_float_passes.h"

#include <cstdint>

#include "kernels/float_buffer.h"
#include "kernels/float_rows.h"
#include "kernels/pair_sums.h"

namespace {

// fl(fld(alpha . x)): the scaling in double, rounded once to single.
float scaled(double alpha, float x) { return static_cast<float>(alpha * static_cast<double>(x)); }

// fl(fld(dbl(u) + fld(dbl(c) . beta))): C scaled and added in double, rounded once to single.
float addScaledInDouble(float u, float c, double beta) {
  const double cb = static_cast<double>(c) * beta;
  return static_cast<float>(static_cast<double>(u) + cb);
}

// Row a times row b of B transposed, in four interleaved partial sums; the last len mod 4
// products are grouped by whether a[k0] lies on an 8-byte boundary.
float dotTransposed(const float* a, const float* b, int len) {
  float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const int len4 = len - len % 4;
  for (int k = 0; k < len4; k += 4)
    for (int m = 0; m < 4; ++m) {
      const float prod = a[k + m] * b[k + m];
      p[m] = p[m] + prod;
    }
  // p[0] stays out of this sum: the leftover products are added to it first, and the two halves
  // meet only at the return.
  const float u = (p[1] + p[2]) + p[3];
  float t = p[0];
  const float* at = a + len4;
  const float* bt = b + len4;
  // len4 is a multiple of 4 floats, so this is also the alignment of a itself. For len = 7 the
  // three leftovers add as (p0 + p1), then p2 when aligned, and as p0, then (p1 + p2) otherwise;
  // equal values at another address may therefore round differently.
  const bool pairFirst = reinterpret_cast<std::uintptr_t>(at) % 8 == 0;
  switch (len - len4) {
    case 1: {
      const float p0 = at[0] * bt[0];
      t = t + p0;
      break;
    }
    case 2: {
      const float p0 = at[0] * bt[0];
      const float p1 = at[1] * bt[1];
      if (pairFirst) {
        t = t + (p0 + p1);
      } else {
        t = t + p0;
        t = t + p1;
      }
      break;
    }
    case 3: {
      const float p0 = at[0] * bt[0];
      const float p1 = at[1] * bt[1];
      const float p2 = at[2] * bt[2];
      if (pairFirst) {
        t = t + (p0 + p1);
        t = t + p2;
      } else {
        t = t + p0;
        t = t + (p1 + p2);
      }
      break;
    }
    default:
      break;
  }
  return t + u;
}

// One chunk of A times B transposed in two interleaved sums; the first starts at start.
float dotTransposedPairs(const float* a, const float* b, int len, float start) {
  float s0 = start;
  float s1 = 0.0f;
  sumInPairs(a, b, len, &s0, &s1);
  return s0 + s1;
}

}  // namespace

// Returns -1 only when the temporary cannot be allocated, which happens before d is written. The
// other two paths write d while still reading a, b and c, so d must not share memory with them.
int gemmFloatSinglePass(const float* a, size_t a_step, const float* b, size_t b_step,
                        const float* c, size_t c_step, float* d, size_t d_step, cv::Size a_size,
                        cv::Size d_size, double alpha, double beta, int flags,
                        GemmFloatProduct product) {
  const int M = d_size.height;
  const int N = d_size.width;
  const int len = a_size.width;
  const bool bTransposed = (flags & cv::GEMM_2_T) != 0;

  if (len == 1) {  // outer product
    for (int i = 0; i < M; ++i) {
      // Alpha is folded into the element of A and rounded to single before the multiplication by
      // B, unlike the longer products below, which scale the finished sum.
      const float al = scaled(alpha, floatRowAt(a, i, a_step)[0]);
      float* di = floatRowAt(d, i, d_step);
      for (int j = 0; j < N; ++j) {
        const float bj = bTransposed ? floatRowAt(b, j, b_step)[0] : b[j];
        const float p = al * bj;
        di[j] = c != nullptr ? addScaledInDouble(p, floatRowAt(c, i, c_step)[j], beta) : p;
      }
    }
    return 0;
  }

  if (bTransposed) {
    for (int i = 0; i < M; ++i) {
      const float* ai = floatRowAt(a, i, a_step);
      float* di = floatRowAt(d, i, d_step);
      for (int j = 0; j < N; ++j) {
        const float u = scaled(alpha, dotTransposed(ai, floatRowAt(b, j, b_step), len));
        di[j] = c != nullptr ? addScaledInDouble(u, floatRowAt(c, i, c_step)[j], beta) : u;
      }
    }
    return 0;
  }

  // The product goes to a packed M x N temporary because C has still to be added and D has its own
  // stride. The kernel takes strides in floats, not bytes: a step of 512 bytes is passed as 128.
  FloatBuffer t = allocateFloats(M, N);
  if (!t) return -1;
  product(t.get(), const_cast<float*>(a), const_cast<float*>(b), M, len, N, N,
          static_cast<int>(a_step / sizeof(float)), static_cast<int>(b_step / sizeof(float)));
  for (int i = 0; i < M; ++i) {
    const float* ti = t.get() + static_cast<size_t>(i) * N;
    float* di = floatRowAt(d, i, d_step);
    if (c == nullptr) {
      for (int j = 0; j < N; ++j) di[j] = scaled(alpha, ti[j]);
    } else {
      // Here each term is rounded to single precision and the two are added in single.
      const float* ci = floatRowAt(c, i, c_step);
      for (int j = 0; j < N; ++j) di[j] = scaled(alpha, ti[j]) + scaled(beta, ci[j]);
    }
  }
  return 0;
}

// Adds one chunk of the inner length to the buffer, without alpha, beta or C. The first chunk must
// come without kGemmFloatAccumulate: it overwrites the buffer, which is never cleared beforehand.
int gemmFloatBlockPass(const float* a, size_t a_step, const float* b, size_t b_step, float* buffer,
                       size_t buffer_step, cv::Size a_size, cv::Size d_size, int flags,
                       GemmFloatProduct product) {
  const int M = d_size.height;
  const int N = d_size.width;
  const int dk = a_size.width;
  const bool accumulate = (flags & kGemmFloatAccumulate) != 0;
  const int lda = static_cast<int>(a_step / sizeof(float));
  const int ldb = static_cast<int>(b_step / sizeof(float));

  // Here the value already in the buffer is the starting value of the first partial sum, so no
  // temporary is needed.
  if ((flags & cv::GEMM_2_T) != 0) {
    for (int i = 0; i < M; ++i) {
      const float* ai = floatRowAt(a, i, a_step);
      float* bi = floatRowAt(buffer, i, buffer_step);
      for (int j = 0; j < N; ++j)
        bi[j] = dotTransposedPairs(ai, floatRowAt(b, j, b_step), dk, accumulate ? bi[j] : 0.0f);
    }
    return 0;
  }

  if (!accumulate) {
    // The buffer's own stride is passed, not N, since the buffer is as wide as the widest block.
    // With 300 columns cut at 128 and 256, the last block has 44 columns but still steps 128
    // floats per row.
    product(buffer, const_cast<float*>(a), const_cast<float*>(b), M, dk, N,
            static_cast<int>(buffer_step / sizeof(float)), lda, ldb);
    return 0;
  }

  // The chunk is summed from +0 on its own and added to the buffer as one term.
  FloatBuffer t = allocateFloats(M, N);
  if (!t) return -1;
  product(t.get(), const_cast<float*>(a), const_cast<float*>(b), M, dk, N, N, lda, ldb);
  for (int i = 0; i < M; ++i) {
    const float* ti = t.get() + static_cast<size_t>(i) * N;
    float* bi = floatRowAt(buffer, i, buffer_step);
    for (int j = 0; j < N; ++j) bi[j] = bi[j] + ti[j];
  }
  return 0;
}

// Runs once per block, after its last chunk. With alpha = 2, beta = 0.5, a buffer value of 3 and a
// C value of 4 it stores 6 + 2 = 8. C is added in double here, while the untransposed single pass
// adds two singles.
void gemmFloatStore(const float* c, size_t c_step, const float* buffer, size_t buffer_step, float* d,
                    size_t d_step, cv::Size d_size, double alpha, double beta, int /*flags*/) {
  for (int i = 0; i < d_size.height; ++i) {
    const float* bi = floatRowAt(buffer, i, buffer_step);
    float* di = floatRowAt(d, i, d_step);
    if (c == nullptr) {
      for (int j = 0; j < d_size.width; ++j) di[j] = scaled(alpha, bi[j]);
    } else {
      const float* ci = floatRowAt(c, i, c_step);
      for (int j = 0; j < d_size.width; ++j) di[j] = addScaledInDouble(scaled(alpha, bi[j]), ci[j], beta);
    }
  }
}
