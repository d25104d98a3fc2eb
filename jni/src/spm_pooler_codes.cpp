// Whole-image code (stage 1) and the 16 window codes (stage 2) of a sub-code.
#include <cfloat>

#include "kdforest_wrappers.h"
#include "spm_pooler.h"
#include "spm_pooler_math.h"
#include "spm_pooler_windows.h"

namespace {

constexpr float kQuadrantNormFloor = 1e-12f;

// sum = sum + row, one row after the other in single precision.
void addRowInto(cv::Mat& sum, const cv::Mat& row) { cv::add(sum, row, sum); }

}  // namespace

cv::Mat SPMPooler::postProcessSubCodeStage1(const cv::Mat& subCode) {
  if (subCode.type() != CV_32FC1) return cv::Mat();
  cv::Mat code = cv::Mat::zeros(1, subCode.cols, CV_32FC1);
  for (int r = 0; r < subCode.rows; ++r) addRowInto(code, subCode.row(r));
  applyKernelMapAndPostNorm(code, m_szKernelMap, m_szPostNormType);
  return code;
}

cv::Mat SPMPooler::buildCodeFromSubCodeIdx(const std::vector<int>* lists, int n,
                                           const cv::Mat& subCode) {
  if (lists == nullptr || n < 1 || subCode.type() != CV_32FC1) return cv::Mat();
  for (int q = 0; q < n; ++q)
    for (int index : lists[q])
      if (index < 0 || index >= subCode.rows) return cv::Mat();

  cv::Mat m = cv::Mat::zeros(n + 1, subCode.cols, CV_32FC1);
  for (int q = 0; q < n; ++q) {
    cv::Mat quadrant = cv::Mat::zeros(1, subCode.cols, CV_32FC1);
    for (int index : lists[q]) addRowInto(quadrant, subCode.row(index));
    normalizeCodeL2Reciprocal(quadrant, kQuadrantNormFloor);
    quadrant.copyTo(m.row(q));
  }
  cv::Mat total = cv::Mat::zeros(1, subCode.cols, CV_32FC1);
  for (int q = 0; q < n; ++q) addRowInto(total, m.row(q));
  total.copyTo(m.row(n));

  m = m.reshape(0, 1);
  cv::Mat power = matAbsPow(m, kSignedPower);
  m = matSignAndMul(m, power);
  normalizeCodeL2Reciprocal(m, FLT_EPSILON);
  return m;
}

namespace {

// The quadrant blocks of the window codes: each distinct list's normalised sum and its power,
// made once. Lists repeat across windows (64 of them, 36 distinct); a block depends on nothing
// but its list and the sub-code, and the power is taken element by element.
class QuadrantBlocks {
 public:
  explicit QuadrantBlocks(const cv::Mat& subCode) : subCode_(subCode) {}

  // Position of the list's block, made on first use.
  size_t of(const std::vector<int>& list) {
    for (size_t i = 0; i < lists_.size(); ++i)
      if (lists_[i] == list) return i;
    cv::Mat quadrant = cv::Mat::zeros(1, subCode_.cols, CV_32FC1);
    for (int index : list) addRowInto(quadrant, subCode_.row(index));
    normalizeCodeL2Reciprocal(quadrant, kQuadrantNormFloor);
    lists_.push_back(list);
    powers_.push_back(matAbsPow(quadrant, kSignedPower));
    sums_.push_back(quadrant);
    return lists_.size() - 1;
  }
  const cv::Mat& sum(size_t i) const { return sums_[i]; }
  const cv::Mat& power(size_t i) const { return powers_[i]; }

 private:
  const cv::Mat& subCode_;
  std::vector<std::vector<int>> lists_;
  std::vector<cv::Mat> sums_, powers_;
};

}  // namespace

// Window w is buildCodeFromSubCodeIdx of its four lists, step for step, with each quadrant's
// sum and power taken from QuadrantBlocks.
cv::Mat SPMPooler::postProcessSubCodeStage2(const cv::Mat& subCode) {
  const int kd = static_cast<int>(m_encoder.m_mCodebook.total());
  // Every window code is 5 sub-code rows wide: the sub-code must be as wide as the codebook.
  if (subCode.cols != kd || subCode.type() != CV_32FC1) return cv::Mat();
  const std::vector<std::vector<int>>& lists = windowQuadrantLists();
  for (const std::vector<int>& list : lists)
    for (int index : list)
      if (index < 0 || index >= subCode.rows) return cv::Mat();
  QuadrantBlocks blocks(subCode);
  // Every row of the result, and of m and power below, is written whole before it is read.
  cv::Mat windows(kWindowCount, 5 * kd, CV_32FC1);
  for (int w = 0; w < kWindowCount; ++w) {
    cv::Mat m(5, kd, CV_32FC1);
    cv::Mat power(5, kd, CV_32FC1);
    for (int q = 0; q < 4; ++q) {
      const size_t b = blocks.of(lists[4 * w + q]);
      blocks.sum(b).copyTo(m.row(q));
      blocks.power(b).copyTo(power.row(q));
    }
    cv::Mat total = cv::Mat::zeros(1, kd, CV_32FC1);
    for (int q = 0; q < 4; ++q) addRowInto(total, m.row(q));
    total.copyTo(m.row(4));
    matAbsPow(total, kSignedPower).copyTo(power.row(4));
    m = m.reshape(0, 1);
    power = power.reshape(0, 1);
    m = matSignAndMul(m, power);
    normalizeCodeL2Reciprocal(m, FLT_EPSILON);
    m.copyTo(windows.row(w));
  }
  return windows;
}
