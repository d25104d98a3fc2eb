// Helpers shared by the pooling operations: the grid membership rule, descriptors grouped by
// region, the input checks and the kd-forest each pooling call builds over the codebook.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "kdforest_wrappers.h"

// ceil(position * reciprocal) - 1, the interval (i, i + 1] the scaled position falls in, or -1
// when that index is outside 0 .. divs - 1 (a position of 0, a NaN or an infinite product).
int gridIndex(double position, double reciprocal, int divs);

// Region of each frame row in a divs x divs grid over sizeA x sizeB: A * divs + B for frame
// column 0 in interval A of sizeA / divs and column 1 in interval B of sizeB / divs, or -1.
std::vector<int> gridCellsOfFrames(int sizeA, int sizeB, int divs, const cv::Mat& frames, int n);

// Strip of each frame row among `strips` bands of height sizeB / strips (truncated) along the
// second axis, or -1 (positions past strips * height fall in none).
std::vector<int> stripsOfFrames(int sizeB, int strips, const cv::Mat& frames, int n);

// Descriptor rows grouped by region: region r holds, in ascending descriptor order, the rows k
// with regionOf[k] == r. Rows of no region (-1) are left out.
class RegionGroupedDescriptors {
 public:
  RegionGroupedDescriptors(const cv::Mat& descriptors, const std::vector<int>& regionOf,
                           int regionCount);
  int regionCount() const { return static_cast<int>(m_offsets.size()) - 1; }
  int rowsOf(int region) const { return m_offsets[region + 1] - m_offsets[region]; }
  // The rows of one region, packed (a view of the grouped matrix); empty for an empty region.
  cv::Mat rows(int region) const;

 private:
  cv::Mat m_sorted;
  std::vector<int> m_offsets;
};

// Whether descriptors and frames meet what the pooling operations read: no descriptors at all,
// or single-channel float rows as wide as the codebook with a double frame row (at least two
// columns) for each.
bool poolingInputsFit(const cv::Mat& codebook, const cv::Mat& descriptors, const cv::Mat& frames);

// "sum" or "max"; any other pool type is reported on the standard error stream.
bool poolTypeAccepted(const std::string& type);

// Number of descriptor rows the pooling operations read (0 for an empty matrix).
int descriptorCount(const cv::Mat& descriptors);

// One-tree kd-forest over the codebook rows, released when it goes out of scope.
class ScopedKDForest {
 public:
  explicit ScopedKDForest(const cv::Mat& codebook);
  ~ScopedKDForest();
  ScopedKDForest(const ScopedKDForest&) = delete;
  ScopedKDForest& operator=(const ScopedKDForest&) = delete;
  bool built() const { return m_built; }
  _VlKDForest* get() const { return m_forest; }

 private:
  _VlKDForest* m_forest = nullptr;
  bool m_built = false;
};
