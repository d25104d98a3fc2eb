/*
 * Filters columns with a triangular window built from two box sums of F rows, so the additions per
 * output do not grow with F. The 16-bit plane filter and the float filter form the boxes as
 * differences of running totals, while the four-column routines slide each box by one row. Integer
 * sums are held as uint32_t, where wrapping is defined and later subtractions cancel it exactly.
 * Float sums round instead, so there the order of steps affects the result.
 */
#include <cstdlib>

#include "kernels/kernel_form.h"
#include "phow/imconvcol.h"
#include "phow/imconvcoltri_columns.h"

namespace phow_detail {

// Truncation leaves the gain slightly below one for some sizes: F = 3 gives 256 / 9 = 28, and 28 *
// 9 / 256 is about 0.98.
int16_t triangularScale(unsigned filterSize) {
  const int f = static_cast<int16_t>(static_cast<uint16_t>(filterSize & 0xFFFFu));
  const int f2 = f * f;
  // A size whose low 16 bits are 0 would divide by zero: it scales like any size above 16.
  if (f2 == 0) return 0;
  return static_cast<int16_t>(static_cast<int>(256.0 / static_cast<double>(f2)));
}

// Needs srcHeight and step of at least 1: a zero height would wrap in the output count, so callers
// reject it first.
TriangularPass makeTriangularPass(int16_t* dst, unsigned dstStride, const int16_t* src,
                                 unsigned srcHeight, unsigned srcStride, unsigned filterSize,
                                 unsigned step, unsigned flags) {
  return TriangularPass{dst,
                        dstStride,
                        src,
                        srcStride,
                        static_cast<int>(srcHeight),
                        static_cast<int>(filterSize),
                        step,
                        (srcHeight - 1) / step + 1,
                        (flags & VL_PAD_MASK) != 0,
                        (flags & VL_TRANSPOSE) != 0,
                        triangularScale(filterSize)};
}

}  // namespace phow_detail

int vl_imconvcoltri_short_portable(int16_t* dst, unsigned dstStride, const int16_t* src,
                                   unsigned srcWidth, unsigned srcHeight, unsigned srcStride,
                                   unsigned filterSize, unsigned step, unsigned flags) {
  using namespace phow_detail;
  if (srcHeight == 0) return -1;
  const size_t rows = static_cast<size_t>(srcHeight) + filterSize;
  // Sized for four lanes per row; the single-column passes reuse the front of it, and each pass
  // refills what it reads.
  uint32_t* work = static_cast<uint32_t*>(std::malloc(rows * 4 * sizeof(uint32_t)));
  if (work == nullptr) return -1;
  const TriangularPass p =
      makeTriangularPass(dst, dstStride, src, srcHeight, srcStride, filterSize, step, flags);
  unsigned x = 0;
  // The strict bound leaves one to four columns for the second loop: width 8 filters columns 0 to
  // 3 together and 4 to 7 singly. The vector form splits at the same columns, and since a scaled
  // sum of -1 gives -1 by shift but 0 by division, moving the boundary changes outputs.
  for (; x + 4 < srcWidth; x += 4) filterTriangularColumns<4, true>(p, x, work);
  for (; x < srcWidth; ++x) filterTriangularColumns<1, false>(p, x, work);
  std::free(work);
  return 0;
}

int vl_imconvcoltri_short(int16_t* dst, unsigned dstStride, const int16_t* src, unsigned srcWidth,
                          unsigned srcHeight, unsigned srcStride, unsigned filterSize,
                          unsigned step, unsigned flags) {
  return PELLUCOR_KERNEL_FORM(vl_imconvcoltri_short)(dst, dstStride, src, srcWidth, srcHeight,
      srcStride, filterSize, step, flags);
}

int vl_imconvcoltri_f(float* dst, unsigned dstStride, const float* src, unsigned srcWidth,
                      unsigned srcHeight, unsigned srcStride, unsigned filterSize, unsigned step,
                      unsigned flags) {
  if (srcHeight == 0) return -1;
  const int H = static_cast<int>(srcHeight);
  const int F = static_cast<int>(filterSize);
  float* work = static_cast<float*>(std::malloc((static_cast<size_t>(H) + F) * sizeof(float)));
  if (work == nullptr) return -1;
  const bool continuity = (flags & VL_PAD_MASK) != 0;
  const bool transpose = (flags & VL_TRANSPOSE) != 0;
  const float scale = static_cast<float>(1.0 / static_cast<double>(filterSize * filterSize));
  const unsigned numOut = (srcHeight - 1) / step + 1;
  float* b = work + F;  // b[y] for y from -F
  for (unsigned x = 0; x < srcWidth; ++x) {
    const float* column = src + x;
    auto v = [&](int y) { return column[static_cast<size_t>(y) * srcStride]; };
    b[H - 1] = v(H - 1);
    // After this loop b[y] is the sum of rows y to H - 1; the next one extends it over the F rows
    // above the plane.
    for (int y = H - 2; y >= 0; --y) b[y] = b[y + 1] + v(y);
    for (int y = -1; y >= -F; --y) b[y] = continuity ? b[y + 1] + v(0) : b[y + 1];
    // Turns the totals into boxes of rows y to y + F - 1. Going upwards in y matters, because b[y
    // + F] must still hold its total when it is read.
    for (int y = -F; y <= H - F - 1; ++y) b[y] = b[y] - b[y + F];
    if (continuity) {
      const float last = v(H - 1);
      // Box H - F + j reaches j rows past the end, so j copies of the last row are added by
      // subtracting a negative. For H = 10 and F = 3, box 9 gains two copies for rows 10 and 11.
      for (int j = 0; j < F; ++j) {
        const float below = static_cast<float>(-j) * last;
        b[H - F + j] = b[H - F + j] - below;
      }
    }
    // Prefix sums of the boxes: b[y] - b[y - F] below is then the sum of boxes y - F + 1 to y. For
    // F = 2 that is v(y - 1) + 2 v(y) + v(y + 1), scaled by 1 / 4.
    for (int y = -F + 1; y <= H - 1; ++y) b[y] = b[y] + b[y - 1];
    for (unsigned k = 0; k < numOut; ++k) {
      const int y = static_cast<int>(k * step);
      const float out = (b[y] - b[y - F]) * scale;
      if (transpose) {
        dst[static_cast<size_t>(x) * dstStride + k] = out;
      } else {
        dst[static_cast<size_t>(k) * dstStride + x] = out;
      }
    }
  }
  std::free(work);
  return 0;
}

namespace {

// One group of four columns by box sums: box[r] is the sum of the F padded rows r .. r + F - 1,
// built upwards from the rows below the plane; T(y) is the sum of box[y - F + 1 .. y].
template <int F>
int16_t* filterTriangularGroup(int16_t* dst, int dstStride, const int16_t* src, int height,
                               int srcStride, int32_t* work, unsigned flags) {
  if (height < 1) return dst;
  constexpr uint32_t kScale = 256 / (F * F);
  const bool continuity = (flags & VL_PAD_MASK) != 0;
  const bool transpose = (flags & VL_TRANSPOSE) != 0;
  uint32_t* box = reinterpret_cast<uint32_t*>(work);  // box[r * 4 + l]
  auto v = [&](int y, int l) {
    const int16_t value = src[static_cast<ptrdiff_t>(y) * srcStride + l];
    // Sign extension comes first, so a negative sample acts as its value modulo 2^32 in the sums.
    return static_cast<uint32_t>(static_cast<int32_t>(value));
  };
  auto padded = [&](int y, int l) -> uint32_t {
    if (y < 0) return continuity ? v(0, l) : 0u;
    if (y >= height) return continuity ? v(height - 1, l) : 0u;
    return v(y, l);
  };
  for (int l = 0; l < 4; ++l) {
    // Starts as the box at r = height, which lies wholly in the padding below the plane.
    uint32_t acc = continuity ? static_cast<uint32_t>(F) * v(height - 1, l) : 0u;
    for (int r = height - 1; r >= -F + 1; --r) {
      // Moving up one row gains row r and loses row r + F: with F = 4, box 2 is box 3 plus row 2
      // minus row 6.
      acc = acc + padded(r, l) - padded(r + F, l);
      box[r * 4 + l] = acc;
    }
  }
  for (int l = 0; l < 4; ++l) {
    uint32_t run = 0;
    // Collects the F - 1 boxes above row 0, so that adding box 0 completes the first window.
    for (int r = -F + 1; r <= -1; ++r) run += box[r * 4 + l];
    for (int y = 0; y < height; ++y) {
      run += box[y * 4 + l];
      // The cast back to signed makes the shift keep the sign: with F = 4, a column of -1 sums to
      // -16, scales to -256 and gives -1.
      const int32_t q = static_cast<int32_t>(kScale * run) >> 8;
      const int16_t out = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(q)));
      if (transpose) {
        dst[static_cast<ptrdiff_t>(l) * dstStride + y] = out;
      } else {
        dst[static_cast<ptrdiff_t>(y) * dstStride + l] = out;
      }
      // Drops the oldest box only after the output is taken, leaving F - 1 boxes for the next row
      // to complete.
      run -= box[(y - F + 1) * 4 + l];
    }
  }
  return transpose ? dst + 3 * static_cast<ptrdiff_t>(dstStride) + height
                   : dst + static_cast<ptrdiff_t>(height - 1) * dstStride + 4;
}

}  // namespace

int16_t* vl_imconvcoltri_short_4_sub(int16_t* dst, int dstStride, const int16_t* src, int height,
                                     int srcStride, int32_t* work, unsigned flags) {
  return filterTriangularGroup<4>(dst, dstStride, src, height, srcStride, work, flags);
}

// For size 8 the weights total 64 and the scale is 4, so a constant 100 gives 6400 * 4 / 256 =
// 100.
int16_t* vl_imconvcoltri_short_8_sub(int16_t* dst, int dstStride, const int16_t* src, int height,
                                     int srcStride, int32_t* work, unsigned flags) {
  return filterTriangularGroup<8>(dst, dstStride, src, height, srcStride, work, flags);
}
