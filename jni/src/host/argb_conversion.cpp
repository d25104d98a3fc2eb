#include "host/argb_conversion.h"

#include <cstddef>
#include <cstdint>

namespace {

// Zero also when the destination's byte count does not fit in size_t (a 32-bit build): no
// buffer that large can exist, and the indices below must not wrap.
size_t pixelCount(int width, int height, size_t bytesPerPixel) {
  if (width <= 0 || height <= 0) return 0;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  if (w > SIZE_MAX / bytesPerPixel / h) return 0;
  return w * h;
}

}  // namespace

void convertARGBToBGR(unsigned char* dst, const int32_t* src, int width, int height) {
  const size_t n = pixelCount(width, height, 3);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = static_cast<uint32_t>(src[i]);
    dst[3 * i] = static_cast<unsigned char>(p & 0xff);
    dst[3 * i + 1] = static_cast<unsigned char>((p >> 8) & 0xff);
    dst[3 * i + 2] = static_cast<unsigned char>((p >> 16) & 0xff);
  }
}

void convertARGBToGray(unsigned char* dst, const int32_t* src, int width, int height) {
  const size_t n = pixelCount(width, height, 1);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = static_cast<uint32_t>(src[i]);
    const float b = static_cast<float>(p & 0xff);
    const float g = static_cast<float>((p >> 8) & 0xff);
    const float r = static_cast<float>((p >> 16) & 0xff);
    // Each product is rounded to single precision before it is added, in this order.
    float a = g * 0.587f;
    a = a + r * 0.299f;
    a = a + b * 0.114f;
    dst[i] = static_cast<unsigned char>(static_cast<int>(static_cast<double>(a) + 0.5));
  }
}
