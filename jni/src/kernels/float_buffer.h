// A heap block of floats owned by one scope; allocation failure gives an empty buffer.
#pragma once

#include <cstdlib>
#include <memory>

struct FloatBufferFree {
  void operator()(float* p) const { std::free(p); }
};
using FloatBuffer = std::unique_ptr<float[], FloatBufferFree>;

inline FloatBuffer allocateFloats(int rows, int cols) {
  const size_t n = static_cast<size_t>(rows > 0 ? rows : 0) * static_cast<size_t>(cols > 0 ? cols : 0);
  return FloatBuffer(static_cast<float*>(std::malloc(sizeof(float) * (n > 0 ? n : 1))));
}
