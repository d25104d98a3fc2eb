/*
 * Sorts descriptors into the regions they are pooled over and holds the kd-forest they are encoded
 * with. Frame positions become region indices through gridIndex, with -1 for a frame in no region,
 * and RegionGroupedDescriptors then packs the rows of each region so that they can be handed on as
 * one matrix. The index functions read the frames unchecked, so poolingInputsFit has to pass
 * first.
 */
#include "spm_pooler_cells.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// A border belongs to the lower cell: with side 64 and divs 4 the reciprocal is 1/16, so position
// 16 scales to 1 and gives 0, while 17 scales to 1.0625 and gives 1.
int gridIndex(double position, double reciprocal, int divs) {
  const double p = position * reciprocal;
  // ceil(p) - 1 lies in 0 .. divs - 1 exactly when p lies in (0, divs]; NaN fails both tests.
  if (!(p > 0.0 && p <= static_cast<double>(divs))) return -1;
  return static_cast<int>(std::ceil(p)) - 1;
}

std::vector<int> gridCellsOfFrames(int sizeA, int sizeB, int divs, const cv::Mat& frames, int n) {
  // The reciprocal of the cell size is formed once; positions are multiplied by it.
  const double rA = 1.0 / (static_cast<double>(sizeA) / static_cast<double>(divs));
  const double rB = 1.0 / (static_cast<double>(sizeB) / static_cast<double>(divs));
  std::vector<int> cellOf(n, -1);
  for (int k = 0; k < n; ++k) {
    const double* f = frames.ptr<double>(k);
    const int a = gridIndex(f[0], rA, divs);
    const int b = gridIndex(f[1], rB, divs);
    if (a >= 0 && b >= 0) cellOf[k] = a * divs + b;
  }
  return cellOf;
}

std::vector<int> stripsOfFrames(int sizeB, int strips, const cv::Mat& frames, int n) {
  std::vector<int> stripOf(n, -1);
  // Integer division: sizeB 10 in 4 strips gives height 2, so position 9 scales to 4.5 and gets
  // -1.
  const int height = strips > 0 ? sizeB / strips : 0;
  if (height <= 0) return stripOf;  // no band has any extent
  const double r = 1.0 / static_cast<double>(height);
  for (int k = 0; k < n; ++k) stripOf[k] = gridIndex(frames.ptr<double>(k)[1], r, strips);
  return stripOf;
}

RegionGroupedDescriptors::RegionGroupedDescriptors(const cv::Mat& descriptors,
                                                   const std::vector<int>& regionOf,
                                                   int regionCount)
    : m_offsets(static_cast<size_t>(regionCount) + 1, 0) {
  // Counts go one slot up so that the running sum turns them into start offsets: regions 1, 0, 1
  // of two give {0, 1, 2}, then {0, 1, 3}.
  for (int r : regionOf)
    if (r >= 0) ++m_offsets[r + 1];
  for (size_t c = 1; c < m_offsets.size(); ++c) m_offsets[c] += m_offsets[c - 1];
  if (m_offsets.back() == 0) return;
  m_sorted.create(m_offsets.back(), descriptors.cols, CV_32FC1);
  // The next free row of each region is a copy, since m_offsets must keep the starts for rowsOf
  // and rows.
  std::vector<int> next(m_offsets.begin(), m_offsets.end() - 1);
  const size_t rowBytes = static_cast<size_t>(descriptors.cols) * sizeof(float);
  for (size_t k = 0; k < regionOf.size(); ++k) {
    if (regionOf[k] < 0) continue;
    std::memcpy(m_sorted.ptr(next[regionOf[k]]++), descriptors.ptr(static_cast<int>(k)), rowBytes);
  }
}

cv::Mat RegionGroupedDescriptors::rows(int region) const {
  // Also covers the case where no descriptor had a region and m_sorted was never created.
  if (rowsOf(region) == 0) return cv::Mat();
  return m_sorted.rowRange(m_offsets[region], m_offsets[region + 1]);
}

bool poolingInputsFit(const cv::Mat& codebook, const cv::Mat& descriptors, const cv::Mat& frames) {
  if (descriptors.empty()) return true;
  return descriptors.dims == 2 && descriptors.type() == CV_32FC1 &&
         descriptors.cols == codebook.cols && frames.dims == 2 && frames.type() == CV_64FC1 &&
         frames.cols >= 2 && frames.rows >= descriptors.rows;
}

bool poolTypeAccepted(const std::string& type) {
  if (type == "sum" || type == "max") return true;
  std::fputs("pool_type must be either 'sum' or 'max'\n", stderr);
  return false;
}

int descriptorCount(const cv::Mat& descriptors) { return descriptors.empty() ? 0 : descriptors.rows; }

ScopedKDForest::ScopedKDForest(const cv::Mat& codebook) {
  if (codebook.empty()) return;
  m_built = buildKDTree(codebook, 1, &m_forest) == 0;
}

ScopedKDForest::~ScopedKDForest() { freeKDTree(m_forest); }
