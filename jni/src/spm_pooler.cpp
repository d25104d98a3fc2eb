/*
 * Encodes the descriptors of an image separately for each cell of a 4 x 4 grid and returns the
 * codes as the rows of one matrix. Such matrices can then be added element by element. An empty
 * matrix reports inputs that cannot be used.
 */
#include "spm_pooler.h"

#include "spm_pooler_cells.h"

namespace {
constexpr int kGridDivs = 4;  // the sub-code's grid is 4 x 4 cells
}

SPMPooler::SPMPooler(const VLADEncoder& encoder)
    : m_szSubbinNormType("l2"),
      m_szNormType("l2"),
      m_szPostNormType("none"),
      m_szPoolType("sum"),
      m_nQuadDivs(2),
      m_nHorizDivs(3),
      m_szKernelMap("none"),
      m_encoder(encoder) {}

void SPMPooler::setEncoder(const VLADEncoder& encoder) { m_encoder = encoder; }
void SPMPooler::setSubbinNormType(const std::string& type) { m_szSubbinNormType = type; }
void SPMPooler::setNormType(const std::string& type) { m_szNormType = type; }
void SPMPooler::setPostNormType(const std::string& type) { m_szPostNormType = type; }
void SPMPooler::setPoolType(const std::string& type) { m_szPoolType = type; }
void SPMPooler::setQuadDivs(int divs) { m_nQuadDivs = divs; }
void SPMPooler::setHorizDivs(int divs) { m_nHorizDivs = divs; }
void SPMPooler::setKernelMap(const std::string& map) { m_szKernelMap = map; }

cv::Mat SPMPooler::computeSubCode(int sizeA, int sizeB, const cv::Mat& descriptors,
                                  const cv::Mat& frames) {
  const cv::Mat& codebook = m_encoder.m_mCodebook;
  if (!poolingInputsFit(codebook, descriptors, frames)) return cv::Mat();
  // Built once over the codebook and used for all cells, so it has to live until the loop ends.
  ScopedKDForest forest(codebook);
  if (!forest.built()) return cv::Mat();
  // One row per cell, as long as the codebook has elements: 64 centres of 128 values give 16 x
  // 8192.
  cv::Mat subCode = cv::Mat::zeros(kGridDivs * kGridDivs, static_cast<int>(codebook.total()), CV_32FC1);
  const int n = descriptorCount(descriptors);
  // Each cell's rows stay in ascending descriptor order: it fixes the order of the VLAD sums.
  const RegionGroupedDescriptors cells(
      descriptors, gridCellsOfFrames(sizeA, sizeB, kGridDivs, frames, n), kGridDivs * kGridDivs);
  for (int c = 0; c < cells.regionCount(); ++c) {
    if (cells.rowsOf(c) == 0) continue;  // an empty cell keeps its zero row
    const cv::Mat code = m_encoder.encode(cells.rows(c), forest.get());
    // Copies into the existing row; an empty code leaves it zero.
    if (!code.empty()) code.copyTo(subCode.row(c));
  }
  return subCode;
}

cv::Mat SPMPooler::mergeSubCode(const cv::Mat& a, const cv::Mat& b) {
  // Compared first because cv::add raises an error on differing sizes.
  if (a.size() != b.size() || a.type() != b.type()) return cv::Mat();
  cv::Mat sum;
  cv::add(a, b, sum);
  return sum;
}
