// Strided float matrices for the product tests: the floats between rows hold a sentinel
// pattern, so a kernel that writes outside its rows is caught.
#pragma once

#include <cstdint>
#include <vector>

#include "support/float_bits.h"
#include "support/random_data.h"

namespace kerneltest {

using testsupport::bitsOf;
using testsupport::floatOf;

// A quiet NaN with a payload no arithmetic produces.
constexpr uint32_t kSentinelBits = 0x7fc0beefu;

struct FloatMatrix {
  int rows = 0;
  int cols = 0;
  int stride = 0;
  std::vector<float> data;

  FloatMatrix(int r, int c, int pad = 0) : rows(r), cols(c), stride(c + pad) {
    data.assign(static_cast<size_t>(r > 0 ? r : 1) * (stride > 0 ? stride : 1), floatOf(kSentinelBits));
  }
  static FloatMatrix random(int r, int c, int pad, uint32_t seed, float lo = -1.0f, float hi = 1.0f) {
    FloatMatrix m(r, c, pad);
    std::vector<float> v = testsupport::randomFloats(static_cast<size_t>(r) * c, seed, lo, hi);
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < c; ++j) m.at(i, j) = v[static_cast<size_t>(i) * c + j];
    return m;
  }
  float& at(int i, int j) { return data[static_cast<size_t>(i) * stride + j]; }
  float at(int i, int j) const { return data[static_cast<size_t>(i) * stride + j]; }
  float* ptr() { return data.data(); }
  // True when every float outside the rows x cols block still holds the sentinel.
  bool paddingUntouched() const {
    for (size_t n = 0; n < data.size(); ++n) {
      const bool inside = static_cast<int>(n / stride) < rows && static_cast<int>(n % stride) < cols;
      if (!inside && bitsOf(data[n]) != kSentinelBits) return false;
    }
    return true;
  }
};

// The sequential single-precision sum of every element: s = +0, then s = s + A[i][k] B[k][j]
// with the product rounded first, k ascending.
inline FloatMatrix sequentialProduct(const FloatMatrix& A, const FloatMatrix& B, int k0, int k1) {
  FloatMatrix C(A.rows, B.cols);
  for (int i = 0; i < A.rows; ++i)
    for (int j = 0; j < B.cols; ++j) {
      float s = 0.0f;
      for (int k = k0; k < k1; ++k) {
        const float p = A.at(i, k) * B.at(k, j);
        s = s + p;
      }
      C.at(i, j) = s;
    }
  return C;
}
inline FloatMatrix sequentialProduct(const FloatMatrix& A, const FloatMatrix& B) {
  return sequentialProduct(A, B, 0, A.cols);
}

// Index of the first element whose bits differ, or -1.
inline long firstDifference(const FloatMatrix& x, const FloatMatrix& y) {
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < x.cols; ++j)
      if (bitsOf(x.at(i, j)) != bitsOf(y.at(i, j))) return static_cast<long>(i) * x.cols + j;
  return -1;
}

}  // namespace kerneltest
