#include "phow/dsift_kernels.h"

namespace phow_detail {

void _vl_dsift_compute_gradient_planes_portable(int16_t* const* planes, const float* image,
                                                int width, int height) {
  auto four = [](int16_t* const* p, size_t index, const GradientRow& r, int x) {
    for (int l = 0; l < 4; ++l) {
      const float gx = (r.row[x + l + 1] - r.row[x + l - 1]) * 0.5f;
      writePixelGradient(p, index + l, gx, r.gy(x + l), true);
    }
  };
  auto eight = [&four](int16_t* const* p, size_t index, const GradientRow& r, int x) {
    four(p, index, r, x);
    four(p, index + 4, r, x + 4);
  };
  const size_t planeBytes = static_cast<size_t>(width) * height * sizeof(int16_t);
  for (int t = 0; t < 8; ++t) std::memset(planes[t], 0, planeBytes);
  computeGradientPlanes<false>(planes, image, width, height, eight, four);
}

}  // namespace phow_detail
