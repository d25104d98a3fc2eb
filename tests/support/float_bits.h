// The bit pattern of a float and back, for tests that compare results bit for bit.
#pragma once

#include <cstdint>
#include <cstring>

namespace testsupport {

inline uint32_t bitsOf(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline float floatOf(uint32_t u) {
  float x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

}  // namespace testsupport
