// A deterministic photo-like 8-bit image: a sky gradient, a textured ground, a few solid shapes
// with sharp edges and some sensor noise, so that every pipeline step sees varied content.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <random>

namespace testsupport {

inline cv::Mat photoLikeImage(int rows, int cols, uint32_t seed) {
  cv::Mat bgr(rows, cols, CV_8UC3);
  std::mt19937 gen(seed);
  const int horizon = rows * 2 / 5 + static_cast<int>(gen() % (rows / 10 + 1));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      cv::Vec3b& p = bgr.at<cv::Vec3b>(r, c);
      if (r < horizon) {
        const int t = 255 * r / (horizon + 1);
        p = cv::Vec3b(static_cast<uint8_t>(230 - t / 4), static_cast<uint8_t>(180 - t / 5),
                      static_cast<uint8_t>(120 + t / 3));
      } else {
        const int v = 60 + ((r * 7 + c * 3) % 23) + ((r / 9 + c / 13) % 2) * 25;
        p = cv::Vec3b(static_cast<uint8_t>(v / 2), static_cast<uint8_t>(v + 20), static_cast<uint8_t>(v));
      }
    }
  }
  const int shapes = 6 + static_cast<int>(gen() % 5);
  for (int s = 0; s < shapes; ++s) {
    // One draw per statement: the order of the draws must not depend on the compiler.
    const int x = static_cast<int>(gen() % cols);
    const int y = static_cast<int>(gen() % rows);
    const cv::Point center(x, y);
    const int size = std::max(3, static_cast<int>(gen() % (std::min(rows, cols) / 4 + 1)));
    const double blue = gen() % 256;
    const double green = gen() % 256;
    const double red = gen() % 256;
    const cv::Scalar colour(blue, green, red);
    if (s % 2 == 0)
      cv::circle(bgr, center, size, colour, cv::FILLED);
    else
      cv::rectangle(bgr, cv::Rect(center.x - size, center.y - size / 2, 2 * size, size), colour, cv::FILLED);
  }
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int r = 0; r < rows; ++r) {
    uint8_t* p = bgr.ptr<uint8_t>(r);
    for (int i = 0; i < cols * 3; ++i) p[i] = cv::saturate_cast<uint8_t>(p[i] + noise(gen));
  }
  return bgr;
}

inline cv::Mat photoLikeGreyImage(int rows, int cols, uint32_t seed) {
  cv::Mat grey;
  cv::cvtColor(photoLikeImage(rows, cols, seed), grey, cv::COLOR_BGR2GRAY);
  return grey;
}

}  // namespace testsupport
