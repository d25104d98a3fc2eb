// Pieces shared by the portable and the vector form of the 16-bit triangular column filter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace phow_detail {

// 256 / F^2 truncated, from the low 16 bits of F taken as signed: 256 for F = 1, 0 from F = 17.
int16_t triangularScale(unsigned filterSize);

// For a scale of 2^s, (2^s T) >> 8 and T >> (8 - s) agree in their low 16 bits, which are all
// the output keeps: the shift replaces the product. -1 for other scales.
inline int powerOfTwoShift(int16_t scale) {
  if (scale <= 0 || (scale & (scale - 1)) != 0) return -1;
  int s = 0;
  while ((1 << s) < scale) ++s;
  return 8 - s;
}

// Layout of one call of the 16-bit triangular filter.
struct TriangularPass {
  int16_t* dst;
  size_t dstStride;
  const int16_t* src;
  size_t srcStride;
  int height;    // H >= 1
  int size;      // F >= 1
  unsigned step;
  unsigned numOut;
  bool continuity;
  bool transpose;
  int16_t scale;
};

TriangularPass makeTriangularPass(int16_t* dst, unsigned dstStride, const int16_t* src,
                                 unsigned srcHeight, unsigned srcStride, unsigned filterSize,
                                 unsigned step, unsigned flags);

// Filters the L adjacent columns starting at x with running sums over buf, which holds
// (H + F) * L lanes (row index -F first). Wrapping 32-bit arithmetic throughout; the division
// by 256 is an arithmetic shift when Shift, else a division truncating toward zero.
template <int L, bool Shift>
void filterTriangularColumns(const TriangularPass& p, unsigned x, uint32_t* buf) {
  const int H = p.height;
  const int F = p.size;
  uint32_t* b = buf + static_cast<size_t>(F) * L;  // b[y * L + l] for y from -F
  auto v = [&](int y, int l) {
    return static_cast<uint32_t>(static_cast<int32_t>(p.src[y * p.srcStride + x + l]));
  };
  for (int l = 0; l < L; ++l) b[(H - 1) * L + l] = v(H - 1, l);
  for (int y = H - 2; y >= 0; --y) {
    for (int l = 0; l < L; ++l) b[y * L + l] = b[(y + 1) * L + l] + v(y, l);
  }
  for (int y = -1; y >= -F; --y) {
    for (int l = 0; l < L; ++l) {
      b[y * L + l] = p.continuity ? b[(y + 1) * L + l] + v(0, l) : b[(y + 1) * L + l];
    }
  }
  for (int y = -F; y <= H - F - 1; ++y) {
    for (int l = 0; l < L; ++l) b[y * L + l] = b[y * L + l] - b[(y + F) * L + l];
  }
  if (p.continuity) {
    for (int j = 0; j < F; ++j) {
      for (int l = 0; l < L; ++l) {
        b[(H - F + j) * L + l] += static_cast<uint32_t>(j) * v(H - 1, l);
      }
    }
  }
  for (int y = -F + 1; y <= H - 1; ++y) {
    for (int l = 0; l < L; ++l) b[y * L + l] = b[y * L + l] + b[(y - 1) * L + l];
  }
  const uint32_t scale = static_cast<uint32_t>(static_cast<int32_t>(p.scale));
  for (unsigned k = 0; k < p.numOut; ++k) {
    const int y = static_cast<int>(k * p.step);
    for (int l = 0; l < L; ++l) {
      const uint32_t d = b[y * L + l] - b[(y - F) * L + l];
      const int32_t prod = static_cast<int32_t>(scale * d);
      const int32_t q = Shift ? (prod >> 8) : (prod / 256);
      const int16_t out = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(q)));
      if (p.transpose) {
        p.dst[(x + l) * p.dstStride + k] = out;
      } else {
        p.dst[k * p.dstStride + x + l] = out;
      }
    }
  }
}

#if PELLUCOR_HAVE_VECTOR
// The vector form of filterTriangularColumns<4, true>: the group of four columns from x on,
// over work of 2 (H + F) four-lane rows.
void filterTriangularGroupVector(const TriangularPass& p, unsigned x, void* work);
#endif

}  // namespace phow_detail
