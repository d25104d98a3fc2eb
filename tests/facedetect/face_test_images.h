// Deterministic test images for the face-detector tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace facetest {

template <class T>
std::vector<T> randomValues(size_t n, uint32_t seed, int lo, int hi) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  std::vector<T> v(n);
  for (T& x : v) x = static_cast<T>(dist(gen));
  return v;
}

inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed, int lo = 0, int hi = 255) {
  return randomValues<uint8_t>(n, seed, lo, hi);
}

inline std::vector<uint16_t> randomWords(size_t n, uint32_t seed, int lo = 0, int hi = 65535) {
  return randomValues<uint16_t>(n, seed, lo, hi);
}

// A grey image with what photos have: smooth shading, a few flat shapes with sharp edges,
// and a little sensor noise.
inline std::vector<uint8_t> photoLike(int w, int h, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(w) * h);
  const float fx = 2 + 3 * unit(gen), fy = 1 + 2 * unit(gen), phase = 6 * unit(gen);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      v[y * w + x] = 110 + 50 * std::sin(fx * x / w + phase) * std::cos(fy * y / h) + 30.0f * y / h;
  for (int k = 0; k < 12; ++k) {
    const int x0 = static_cast<int>(unit(gen) * w), y0 = static_cast<int>(unit(gen) * h);
    const int rw = 10 + static_cast<int>(unit(gen) * w / 4), rh = 10 + static_cast<int>(unit(gen) * h / 4);
    const float grey = 20 + 215 * unit(gen);
    const bool disc = k % 2 == 1;
    for (int y = y0; y < std::min(h, y0 + rh); ++y)
      for (int x = x0; x < std::min(w, x0 + rw); ++x) {
        const float dx = (x - x0 - rw / 2.0f) / (rw / 2.0f), dy = (y - y0 - rh / 2.0f) / (rh / 2.0f);
        if (!disc || dx * dx + dy * dy <= 1.0f) v[y * w + x] = grey;
      }
  }
  std::normal_distribution<float> noise(0.0f, 3.0f);
  std::vector<uint8_t> out(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    out[i] = static_cast<uint8_t>(std::clamp(v[i] + noise(gen), 0.0f, 255.0f));
  return out;
}

}  // namespace facetest
