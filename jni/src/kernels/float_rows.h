// Rows of a float matrix whose rows lie a number of bytes apart: the matrix library's step and
// the tile kernels' strides are in bytes.
#pragma once

#include <cstddef>

// Row r of a float matrix whose rows lie stride_bytes apart.
inline const float* floatRowAt(const float* p, std::ptrdiff_t r, std::ptrdiff_t stride_bytes) {
  return reinterpret_cast<const float*>(reinterpret_cast<const char*>(p) + r * stride_bytes);
}
inline float* floatRowAt(float* p, std::ptrdiff_t r, std::ptrdiff_t stride_bytes) {
  return reinterpret_cast<float*>(reinterpret_cast<char*>(p) + r * stride_bytes);
}
