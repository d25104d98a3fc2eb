#include "phow/dsift_kernels.h"

namespace phow_detail {

void _vl_dsift_compute_gradient_planes_portable(int16_t* const* planes, const float* image,
                                                int width, int height) {
  for (int y = 0; y < height; ++y) {
    const float* row = image + static_cast<size_t>(y) * width;
    const float* above = y == 0 ? row : row - width;
    const float* below = y == height - 1 ? row : row + width;
    const bool interiorRow = y > 0 && y < height - 1;
    // The one-sided differences at the borders are not halved.
    auto gyAt = [&](int x) {
      const float d = below[x] - above[x];
      return interiorRow ? d * 0.5f : d;
    };
    const size_t base = static_cast<size_t>(y) * width;
    writePixelGradient(planes, base, row[1] - row[0], gyAt(0), false);
    int x = 1;
    for (; x + 3 <= width - 2; x += 4) {
      for (int l = 0; l < 4; ++l) {
        const float gx = (row[x + l + 1] - row[x + l - 1]) * 0.5f;
        writePixelGradient(planes, base + x + l, gx, gyAt(x + l), true);
      }
    }
    for (; x <= width - 2; ++x) {
      writePixelGradient(planes, base + x, (row[x + 1] - row[x - 1]) * 0.5f, gyAt(x), false);
    }
    writePixelGradient(planes, base + width - 1, row[width - 1] - row[width - 2],
                       gyAt(width - 1), false);
  }
}

}  // namespace phow_detail
