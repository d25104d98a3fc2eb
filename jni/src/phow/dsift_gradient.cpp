/*
 * Computes orientation planes for a whole image or one row by handing scalar four- and eight-pixel
 * steps to the shared row walk, after clearing the output.
 */
#include "phow/dsift_kernels.h"

namespace phow_detail {

namespace {

struct FourPortable {
  void operator()(int16_t* const* p, size_t index, const GradientRow& r, int x) const {
    for (int l = 0; l < 4; ++l) {
      const float gx = (r.row[x + l + 1] - r.row[x + l - 1]) * 0.5f;
      // Passing true selects the single-precision binning, which the vector groups use too.
      writePixelGradient(p, index + l, gx, r.gy(x + l), true);
    }
  }
};

struct EightPortable {
  void operator()(int16_t* const* p, size_t index, const GradientRow& r, int x) const {
    FourPortable()(p, index, r, x);
    FourPortable()(p, index + 4, r, x + 4);
  }
};

}  // namespace

void _vl_dsift_compute_gradient_planes_portable(int16_t* const* planes, const float* image,
                                                int width, int height) {
  const size_t planeBytes = static_cast<size_t>(width) * height * sizeof(int16_t);
  // Each pixel writes only two of the eight planes, so the other six must already hold 0.
  for (int t = 0; t < 8; ++t) std::memset(planes[t], 0, planeBytes);
  computeGradientPlanes<false>(planes, image, width, height, EightPortable(), FourPortable());
}

void _vl_dsift_compute_gradient_row_portable(int16_t* const* rows, const float* image, int width,
                                             int height, int y) {
  for (int t = 0; t < 8; ++t) std::memset(rows[t], 0, static_cast<size_t>(width) * sizeof(int16_t));
  // Base 0, as rows hold one row only; image stays whole because the vertical differences read
  // neighbouring rows.
  computeGradientRow<false>(rows, 0, image, width, height, y, EightPortable(), FourPortable());
}

}  // namespace phow_detail
