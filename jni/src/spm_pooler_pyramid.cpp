// General pyramid pooling: quad levels from the finest grid down to 2 x 2, horizontal strips
// and the whole image, normalised per region and as a whole, optionally power-mapped.
#include <climits>
#include <cstdint>
#include <cstdio>

#include "spm_pooler.h"
#include "spm_pooler_cells.h"
#include "spm_pooler_math.h"

namespace {

constexpr float kCellNormFloor = 1e-12f;

// Quad levels of q divisions per side: q, q / 2, ..., 2. Counts below 2 are outside the
// supported range and rejected like a count that is no power of two.
bool quadDivsValid(int q) {
  const uint32_t u = static_cast<uint32_t>(q);
  return q >= 2 && (u & (u - 1)) == 0;
}

// Regions of all quad levels: q^2 + (q/2)^2 + ... + 2^2.
int64_t quadRegions(int q) {
  int64_t regions = static_cast<int64_t>(q) * q;
  for (int d = q; d != 2;) {
    d >>= 1;
    regions += static_cast<int64_t>(d) * d;
  }
  return regions;
}

// A negative strip count is taken as none, so the regions always outnumber the quad cells.
int stripCount(int horizDivs) { return horizDivs > 0 ? horizDivs : 0; }

// Pools rows[0..count-1] of work into dst: their single-precision sum from zero, or the running
// element-wise maximum from the first row (replaced only where strictly less than the next).
void poolRows(const cv::Mat& work, const int* rows, int count, bool max, cv::Mat dst) {
  if (!max) {
    cv::Mat sum = cv::Mat::zeros(1, work.cols, CV_32FC1);
    for (int i = 0; i < count; ++i) cv::add(sum, work.row(rows[i]), sum);
    sum.copyTo(dst);
    return;
  }
  cv::Mat best = work.row(rows[0]).clone();
  float* b = best.ptr<float>(0);
  for (int i = 1; i < count; ++i) {
    const float* x = work.ptr<float>(rows[i]);
    for (int j = 0; j < work.cols; ++j)
      if (b[j] < x[j]) b[j] = x[j];
  }
  best.copyTo(dst);
}

void scaleByDoubleReciprocal(cv::Mat& code, float n) { scaleCode(code, 1.0 / static_cast<double>(n)); }

bool quadDivsValidOrSay(int q) {
  if (quadDivsValid(q)) return true;
  std::fputs("quad_divs must be a power of 2\n", stderr);
  return false;
}

}  // namespace

int SPMPooler::getOutputDim() const {
  if (!quadDivsValidOrSay(m_nQuadDivs)) return 0;
  const int64_t regions = quadRegions(m_nQuadDivs) + stripCount(m_nHorizDivs) + 1;
  // "homker" has no map here: the code keeps R x KD values, so that is what is counted.
  const int64_t dim = regions * static_cast<int64_t>(m_encoder.m_mCodebook.total());
  return dim <= INT_MAX ? static_cast<int>(dim) : 0;
}

cv::Mat SPMPooler::compute(int sizeA, int sizeB, const cv::Mat& descriptors, const cv::Mat& frames) {
  if (!poolTypeAccepted(m_szPoolType)) return cv::Mat();
  if (!quadDivsValidOrSay(m_nQuadDivs)) return cv::Mat();
  const cv::Mat& codebook = m_encoder.m_mCodebook;
  const int q = m_nQuadDivs;
  const int strips = stripCount(m_nHorizDivs);
  const int64_t quad = quadRegions(q);
  const int64_t regions = quad + strips + 1;
  const int64_t kd = static_cast<int64_t>(codebook.total());
  if (regions * kd > INT_MAX || !poolingInputsFit(codebook, descriptors, frames)) return cv::Mat();
  const bool max = m_szPoolType == "max";

  cv::Mat work = cv::Mat::zeros(static_cast<int>(regions), static_cast<int>(kd), CV_32FC1);
  ScopedKDForest forest(codebook);
  if (!forest.built()) return cv::Mat();
  const int n = descriptorCount(descriptors);

  // Finest level: each cell encoded on its own and brought to unit L2 length.
  const RegionGroupedDescriptors cells(descriptors, gridCellsOfFrames(sizeA, sizeB, q, frames, n), q * q);
  for (int c = 0; c < q * q; ++c) {
    if (cells.rowsOf(c) == 0) continue;
    cv::Mat code = m_encoder.encode(cells.rows(c), forest.get());
    if (code.empty()) continue;
    float norm = codeNormL2(code);
    if (norm < kCellNormFloor) norm = kCellNormFloor;
    scaleByDoubleReciprocal(code, norm);
    code.copyTo(work.row(c));
  }

  // Coarser levels, each pooled from the four children of every cell in the level just finer.
  int first = 0;
  for (int d = q; d > 2; d /= 2) {
    const int dc = d / 2;
    const int next = first + d * d;
    for (int b = 0; b < dc; ++b) {
      for (int a = 0; a < dc; ++a) {
        const int children[4] = {first + d * 2 * a + 2 * b, first + d * (2 * a + 1) + 2 * b,
                                 first + d * 2 * a + 2 * b + 1, first + d * (2 * a + 1) + 2 * b + 1};
        poolRows(work, children, 4, max, work.row(next + a * dc + b));
      }
    }
    first = next;
  }

  // Strips: encoded raw, without the per-cell normalisation.
  const RegionGroupedDescriptors bands(descriptors, stripsOfFrames(sizeB, strips, frames, n), strips);
  for (int l = 0; l < strips; ++l) {
    if (bands.rowsOf(l) == 0) continue;
    const cv::Mat code = m_encoder.encode(bands.rows(l), forest.get());
    if (code.empty()) return cv::Mat();
    code.copyTo(work.row(static_cast<int>(quad) + l));
  }

  // Whole image: pooled from the finest cells in ascending order.
  std::vector<int> finest(static_cast<size_t>(q) * q);
  for (int c = 0; c < q * q; ++c) finest[c] = c;
  poolRows(work, finest.data(), q * q, max, work.row(static_cast<int>(regions) - 1));

  // Per region, the norm floored at FLT_EPSILON unless greater: the whole code's rule too.
  for (int r = 0; r < work.rows; ++r) {
    cv::Mat row = work.row(r);
    normalizeCodeByType(row, m_szSubbinNormType);
  }
  cv::Mat code = work.reshape(0, 1);
  normalizeCodeByType(code, m_szNormType);
  applyKernelMapAndPostNorm(code, m_szKernelMap, m_szPostNormType);
  return code;
}
