#include "kernels/gemm_float.h"

#include <algorithm>
#include <new>

#include "kernels/float_buffer.h"
#include "kernels/float_rows.h"
#include "kernels/gemm_float_passes.h"

namespace {

// Products this large are cut into blocks of A (dm0 x dk0) and B (dk0 x dn0) that each
// hold at most this many values.
constexpr int kGemmBlockValues = 16384;

bool isFloatMatrix(const cv::Mat& m) { return m.dims <= 2 && m.type() == CV_32FC1; }

bool overlaps(const cv::Mat& x, const cv::Mat& y) {
  if (x.empty() || y.empty()) return false;
  const uchar* x0 = x.ptr(0);
  const uchar* x1 = x.ptr(x.rows - 1) + x.cols * x.elemSize();
  const uchar* y0 = y.ptr(0);
  const uchar* y1 = y.ptr(y.rows - 1) + y.cols * y.elemSize();
  return x0 < y1 && y0 < x1;
}

// End of the block that starts at start: a whole step, or everything left when that
// reaches the end or would leave a last block shorter than an eighth of a step.
int blockEnd(int start, int step, int total) {
  const int end = start + step;
  if (end >= total || 8 * end + step > 8 * total) return total;
  return end;
}

// The largest block the partition of total into steps produces.
int largestBlock(int step, int total) {
  int largest = 0;
  for (int start = 0; start < total;) {
    const int end = blockEnd(start, step, total);
    largest = std::max(largest, end - start);
    start = end;
  }
  return largest;
}

struct GemmOperands {
  const float* a;
  size_t a_step;
  const float* b;
  size_t b_step;
  const float* c;  // nullptr: no C
  size_t c_step;
  float* d;
  size_t d_step;
  int M, len, N;
  int flags;
};

// Rows of blocks outer, columns of blocks middle, chunks of the inner length innermost.
int gemmFloatBlocks(const GemmOperands& g, double alpha, double beta, GemmFloatProduct product) {
  const int dm0 = std::min(g.M, 128);
  const int dn0 = std::min(g.N, 128);
  const int dk0 = std::min({kGemmBlockValues / dm0, kGemmBlockValues / dn0, g.len});
  const bool bTransposed = (g.flags & cv::GEMM_2_T) != 0;

  FloatBuffer buffer;
  size_t buffer_step = 0;
  if (dk0 < g.len) {
    const int cols = largestBlock(dn0, g.N);
    buffer = allocateFloats(largestBlock(dm0, g.M), cols);
    if (!buffer) return -1;
    buffer_step = sizeof(float) * cols;
  }

  for (int i = 0; i < g.M;) {
    const int i1 = blockEnd(i, dm0, g.M);
    for (int j = 0; j < g.N;) {
      const int j1 = blockEnd(j, dn0, g.N);
      const cv::Size d_size(j1 - j, i1 - i);
      const float* a = floatRowAt(g.a, i, g.a_step);
      const float* b = bTransposed ? floatRowAt(g.b, j, g.b_step) : g.b + j;
      const float* c = g.c != nullptr ? floatRowAt(g.c, i, g.c_step) + j : nullptr;
      float* d = floatRowAt(g.d, i, g.d_step) + j;
      if (dk0 < g.len) {
        for (int k = 0; k < g.len;) {
          const int k1 = blockEnd(k, dk0, g.len);
          const float* bk = bTransposed ? b + k : floatRowAt(b, k, g.b_step);
          const int flags = g.flags | (k > 0 ? kGemmFloatAccumulate : 0);
          if (gemmFloatBlockPass(a + k, g.a_step, bk, g.b_step, buffer.get(), buffer_step,
                                 cv::Size(k1 - k, i1 - i), d_size, flags, product) != 0)
            return -1;
          k = k1;
        }
        gemmFloatStore(c, g.c_step, buffer.get(), buffer_step, d, g.d_step, d_size, alpha, beta, g.flags);
      } else if (gemmFloatSinglePass(a, g.a_step, b, g.b_step, c, g.c_step, d, g.d_step,
                                     cv::Size(g.len, i1 - i), d_size, alpha, beta, g.flags,
                                     product) != 0) {
        return -1;
      }
      j = j1;
    }
    i = i1;
  }
  return 0;
}

int gemmFloatWith(GemmFloatProduct product, const cv::Mat& A, const cv::Mat& B, double alpha,
                  const cv::Mat& C, double beta, cv::Mat& D) {
  if (!isFloatMatrix(A) || !isFloatMatrix(B) || A.cols != B.rows || A.cols == 0) return -1;
  const int M = A.rows;
  const int len = A.cols;
  const int N = B.cols;
  const bool useC = beta != 0.0 && !C.empty();
  if (useC && (!isFloatMatrix(C) || C.rows != M || C.cols != N)) return -1;

  // cv::Mat allocation reports running out of memory by throwing; it must not leave here.
  try {
    // A D that already has the result's shape is written in place (unless it shares memory
    // with an operand); otherwise the result goes to a new matrix that D takes at the end,
    // so a failure leaves D as it was.
    const bool reuseD = D.dims <= 2 && D.type() == CV_32FC1 && D.rows == M && D.cols == N &&
                        !overlaps(D, A) && !overlaps(D, B) && !(useC && overlaps(D, C));
    cv::Mat out = reuseD ? D : cv::Mat(M, N, CV_32FC1);
    if (M > 0 && N > 0) {
      GemmOperands g{A.ptr<float>(), A.step[0], B.ptr<float>(), B.step[0],
                     useC ? C.ptr<float>() : nullptr, useC ? C.step[0] : 0,
                     out.ptr<float>(), out.step[0], M, len, N, 0};
      // One output column, or an inner length of 1: B is read as its own transpose.
      if ((N == 1 || len == 1) && B.isContinuous()) {
        g.flags |= cv::GEMM_2_T;
        g.b_step = N == 1 ? 0 : sizeof(float);
      }
      // Small products (inner length 2 to 4 equal to a side of D included) take the same
      // steps as every other product: no special small-matrix code.
      const bool singlePass = ((M <= 64 || N <= 64) && len <= 10000) || len <= 10 ||
                              (M <= 128 && N <= 128 && len <= 128);
      const int status =
          singlePass ? gemmFloatSinglePass(g.a, g.a_step, g.b, g.b_step, g.c, g.c_step, g.d,
                                           g.d_step, cv::Size(len, M), cv::Size(N, M), alpha,
                                           beta, g.flags, product)
                     : gemmFloatBlocks(g, alpha, beta, product);
      if (status != 0) return -1;
    }
    if (!reuseD) {
      if (D.dims <= 2 && D.type() == CV_32FC1 && D.rows == M && D.cols == N)
        out.copyTo(D);  // D shares memory with an operand: its own buffer takes the result
      else
        D = out;
    }
  } catch (const cv::Exception&) {
    return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

}  // namespace

int gemmFloat(const cv::Mat& A, const cv::Mat& B, double alpha, const cv::Mat& C, double beta,
              cv::Mat& D) {
  return gemmFloatWith(mat_mul_f_R, A, B, alpha, C, beta, D);
}

int gemmFloat_portable(const cv::Mat& A, const cv::Mat& B, double alpha, const cv::Mat& C,
                       double beta, cv::Mat& D) {
  return gemmFloatWith(mat_mul_f_R_portable, A, B, alpha, C, beta, D);
}

#if PELLUCOR_HAVE_VECTOR
int gemmFloat_vector(const cv::Mat& A, const cv::Mat& B, double alpha, const cv::Mat& C,
                     double beta, cv::Mat& D) {
  return gemmFloatWith(mat_mul_f_R_vector, A, B, alpha, C, beta, D);
}
#endif
