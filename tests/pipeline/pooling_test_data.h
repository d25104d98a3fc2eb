// Small codebooks, descriptors and frames for the pooling tests.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/random_data.h"
#include "vlad_encoder.h"

namespace pooltest {

// K words of D values in [-4, 4), a budget that visits every word of a small codebook.
inline VLADEncoder makeEncoder(int k, int d, uint32_t seed, int budget = 25) {
  VLADEncoder encoder;
  encoder.m_mCodebook = testsupport::randomMatrix(k, d, seed, -4.0f, 4.0f);
  encoder.m_nMaxComparisons = budget;
  return encoder;
}

inline cv::Mat randomDescriptors(int n, int d, uint32_t seed) {
  return testsupport::randomMatrix(n, d, seed, -6.0f, 6.0f);
}

// Frames of the extractor's layout: 1-based positions along the first and second axis, then a
// norm column.
inline cv::Mat framesAt(const std::vector<cv::Point2d>& positions) {
  cv::Mat f(static_cast<int>(positions.size()), 3, CV_64FC1);
  for (size_t k = 0; k < positions.size(); ++k) {
    f.at<double>(static_cast<int>(k), 0) = positions[k].x;
    f.at<double>(static_cast<int>(k), 1) = positions[k].y;
    f.at<double>(static_cast<int>(k), 2) = 1.0;
  }
  return f;
}

// The pipeline's frame grid over sizeA x sizeB: positions 6t + 1 along both axes.
inline cv::Mat gridFrames(int sizeA, int sizeB, int step = 6) {
  std::vector<cv::Point2d> p;
  for (int a = 1; a <= sizeA; a += step)
    for (int b = 1; b <= sizeB; b += step) p.emplace_back(a, b);
  return framesAt(p);
}

inline bool bitEqual(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  for (int r = 0; r < a.rows; ++r)
    if (std::memcmp(a.ptr(r), b.ptr(r), a.cols * a.elemSize()) != 0) return false;
  return true;
}

}  // namespace pooltest
