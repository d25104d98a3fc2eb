/*
 * Convolves the columns of a float plane by direct summation of the taps. The public entry point
 * passes its arguments unchanged to the form that PELLUCOR_KERNEL_FORM selects. The vector form
 * hands its left-over columns to the scalar routine, so both must keep the same tap order and
 * rounding, or neighbouring columns could differ in their last bits.
 */
#include "phow/imconvcol.h"

#include <cstddef>

#include "kernels/kernel_form.h"

int vl_imconvcol_vf_portable(float* dst, unsigned dstStride, const float* src, unsigned srcWidth,
                             unsigned srcHeight, unsigned srcStride, const float* filter,
                             int filterBegin, int filterEnd, int step, unsigned flags) {
  if (srcWidth == 0 || srcHeight == 0) return 0;
  const bool continuity = (flags & VL_PAD_MASK) != 0;
  const bool transpose = (flags & VL_TRANSPOSE) != 0;
  const int height = static_cast<int>(srcHeight);
  // Ten rows at step 3 give 9 / 3 + 1 = 4 outputs, at rows 0, 3, 6 and 9. A zero height would wrap
  // here, hence the early return.
  const unsigned numOut = (srcHeight - 1) / static_cast<unsigned>(step) + 1;
  for (unsigned x = 0; x < srcWidth; ++x) {
    const float* column = src + x;
    for (unsigned k = 0; k < numOut; ++k) {
      const int y = static_cast<int>(k) * step;
      float acc = 0.0f;
      // The last tap meets the topmost row: rows y - filterEnd .. y - filterBegin, in order.
      for (int t = filterEnd; t >= filterBegin; --t) {
        int row = y - t;
        if (row < 0 || row >= height) {
          // Row -1 marks a zero sample, so the plane is not read for it.
          row = !continuity ? -1 : (row < 0 ? 0 : height - 1);
        }
        const float sample = row < 0 ? 0.0f : column[static_cast<size_t>(row) * srcStride];
        float product = filter[t - filterBegin] * sample;
        acc = acc + product;
      }
      if (transpose) {
        dst[static_cast<size_t>(x) * dstStride + k] = acc;
      } else {
        dst[static_cast<size_t>(k) * dstStride + x] = acc;
      }
    }
  }
  return 0;
}

int vl_imconvcol_vf(float* dst, unsigned dstStride, const float* src, unsigned srcWidth,
                    unsigned srcHeight, unsigned srcStride, const float* filter, int filterBegin,
                    int filterEnd, int step, unsigned flags) {
  return PELLUCOR_KERNEL_FORM(vl_imconvcol_vf)(dst, dstStride, src, srcWidth, srcHeight, srcStride,
      filter, filterBegin, filterEnd, step, flags);
}
