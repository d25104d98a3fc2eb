// Deterministic random test data.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

// Floats uniform in [lo, hi), drawn so that no value and no small product is subnormal.
inline std::vector<float> randomFloats(size_t n, uint32_t seed, float lo = -1.0f, float hi = 1.0f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(lo, hi);
  std::vector<float> v(n);
  for (float& x : v) {
    float y = dist(gen);
    if (y > -1e-3f && y < 1e-3f) y = (y < 0 ? -1e-3f : 1e-3f);
    x = y;
  }
  return v;
}

// A rows x cols single-precision matrix of randomFloats(rows * cols, seed, lo, hi), row by row.
inline cv::Mat randomMatrix(int rows, int cols, uint32_t seed, float lo = -1.0f, float hi = 1.0f) {
  std::vector<float> v = randomFloats(static_cast<size_t>(rows) * cols, seed, lo, hi);
  return cv::Mat(rows, cols, CV_32FC1, v.data()).clone();
}

}  // namespace testsupport
