// Column filters over image planes. Each routine filters every column of a row-major source
// plane along the rows, keeps every step-th output row and writes its output either in the
// same orientation or transposed (source column x becomes destination row x), so that two
// transposing passes filter a plane in both directions and give it back upright.
//
// Output rows: with H source rows and step s there are (H - 1) / s + 1 outputs per column,
// output k centred on source row k * s. Strides count elements, not bytes.
#pragma once

#include <cstdint>

// Flags word: bits 0 and 1 select the padding (0: zeros outside the plane, any other value:
// the first and last rows continue), bit 2 writes the output transposed.
enum : unsigned {
  VL_PAD_MASK = 0x3u,
  VL_PAD_BY_ZERO = 0x0u,
  VL_PAD_BY_CONTINUITY = 0x1u,
  VL_TRANSPOSE = 0x4u,
};

// Convolution of every column with filter[0 .. filterEnd - filterBegin], filter[0] being the
// tap at offset filterBegin (filterBegin <= 0 <= filterEnd). Taps are added from filterEnd
// down to filterBegin, each product rounded before it is added. Always returns 0.
int vl_imconvcol_vf(float* dst, unsigned dstStride, const float* src, unsigned srcWidth,
                    unsigned srcHeight, unsigned srcStride, const float* filter, int filterBegin,
                    int filterEnd, int step, unsigned flags);
int vl_imconvcol_vf_portable(float* dst, unsigned dstStride, const float* src, unsigned srcWidth,
                             unsigned srcHeight, unsigned srcStride, const float* filter,
                             int filterBegin, int filterEnd, int step, unsigned flags);
#if PELLUCOR_HAVE_VECTOR
int vl_imconvcol_vf_vector(float* dst, unsigned dstStride, const float* src, unsigned srcWidth,
                           unsigned srcHeight, unsigned srcStride, const float* filter,
                           int filterBegin, int filterEnd, int step, unsigned flags);
#endif

// Triangular filter of size F (2F - 1 taps, weights F - |t|) on 16-bit planes by running sums
// in wrapping 32-bit arithmetic, scaled by 256 / F^2 in fixed point; outputs keep the low 16
// bits. Columns go in groups of four while x + 4 < width (division by 256 as an arithmetic
// shift) and the rest one at a time (truncating division): the two differ for negative sums.
// Returns 0, or -1 when srcHeight is 0 or the work area cannot be allocated (nothing written).
int vl_imconvcoltri_short(int16_t* dst, unsigned dstStride, const int16_t* src, unsigned srcWidth,
                          unsigned srcHeight, unsigned srcStride, unsigned filterSize,
                          unsigned step, unsigned flags);
int vl_imconvcoltri_short_portable(int16_t* dst, unsigned dstStride, const int16_t* src,
                                   unsigned srcWidth, unsigned srcHeight, unsigned srcStride,
                                   unsigned filterSize, unsigned step, unsigned flags);
#if PELLUCOR_HAVE_VECTOR
int vl_imconvcoltri_short_vector(int16_t* dst, unsigned dstStride, const int16_t* src,
                                 unsigned srcWidth, unsigned srcHeight, unsigned srcStride,
                                 unsigned filterSize, unsigned step, unsigned flags);
#endif

// The same six running-sum steps in single precision, one column at a time, scaled by
// 1 / F^2. Returns as vl_imconvcoltri_short.
int vl_imconvcoltri_f(float* dst, unsigned dstStride, const float* src, unsigned srcWidth,
                      unsigned srcHeight, unsigned srcStride, unsigned filterSize, unsigned step,
                      unsigned flags);

// One group of four adjacent columns, filter size 4 or 8, step 1, with the padding and
// transposition bits of flags; the outputs equal those of the four-column groups of
// vl_imconvcoltri_short. Accepts any height >= 1 (a height below 1 writes nothing and returns
// dst). work addresses row 0 of a caller's area of four int32 lanes per row from row -F to
// row height - 1, that is work - 4F to work + 4 * height - 1. Without transposition the
// outputs are dst[y * dstStride + 0..3]; with it, dst[l * dstStride + y] for the four columns
// l, all height of them. Returns one past the last element written: dst + (height - 1) *
// dstStride + 4, or dst + 3 * dstStride + height when transposed.
int16_t* vl_imconvcoltri_short_4_sub(int16_t* dst, int dstStride, const int16_t* src, int height,
                                     int srcStride, int32_t* work, unsigned flags);
int16_t* vl_imconvcoltri_short_8_sub(int16_t* dst, int dstStride, const int16_t* src, int height,
                                     int srcStride, int32_t* work, unsigned flags);
