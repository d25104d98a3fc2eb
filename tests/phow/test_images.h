// Grey test images for the descriptor tests: float pixels of 0 to 255, row-major.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace phowtest {

// Independent uniform pixels, not rounded.
inline std::vector<float> randomImage(int width, int height, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(0.0f, 255.0f);
  std::vector<float> img(static_cast<size_t>(width) * height);
  for (float& v : img) v = dist(gen);
  return img;
}

// Whole grey levels as an 8-bit photo gives them: smooth shading, a few discs and bars with hard
// edges (strong enough to wrap the 16-bit planes) and a little noise.
inline std::vector<float> naturalImage(int width, int height, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::normal_distribution<float> noise(0.0f, 3.0f);
  const float fx = 0.5f + 3.0f * unit(gen), fy = 0.5f + 3.0f * unit(gen);
  struct Disc {
    float cx, cy, r, level;
  };
  std::vector<Disc> discs;
  for (int d = 0; d < 4; ++d) {
    discs.push_back({unit(gen) * width, unit(gen) * height,
                     (0.1f + 0.3f * unit(gen)) * std::min(width, height), 255.0f * unit(gen)});
  }
  const float barX = unit(gen) * width, barLevel = 255.0f * unit(gen);
  std::vector<float> img(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float v = 128.0f + 60.0f * std::sin(fx * x / width * 6.2831853f) *
                             std::cos(fy * y / height * 6.2831853f);
      for (const Disc& d : discs) {
        if ((x - d.cx) * (x - d.cx) + (y - d.cy) * (y - d.cy) < d.r * d.r) v = d.level;
      }
      if (x > barX && x < barX + 3) v = barLevel;
      v += noise(gen);
      img[static_cast<size_t>(y) * width + x] = std::round(std::clamp(v, 0.0f, 255.0f));
    }
  }
  return img;
}

}  // namespace phowtest
