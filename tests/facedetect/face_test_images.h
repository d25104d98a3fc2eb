// Deterministic test images for the face-detector tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace facetest {

inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed, int lo = 0, int hi = 255) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  std::vector<uint8_t> v(n);
  for (uint8_t& x : v) x = static_cast<uint8_t>(dist(gen));
  return v;
}

inline std::vector<uint16_t> randomWords(size_t n, uint32_t seed, int lo = 0, int hi = 65535) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  std::vector<uint16_t> v(n);
  for (uint16_t& x : v) x = static_cast<uint16_t>(dist(gen));
  return v;
}

}  // namespace facetest
