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

cv::Mat SPMPooler::postProcessSubCodeStage2(const cv::Mat& subCode) {
  const int kd = static_cast<int>(m_encoder.m_mCodebook.total());
  // Every window code is 5 sub-code rows wide: the sub-code must be as wide as the codebook.
  if (subCode.cols != kd || subCode.type() != CV_32FC1) return cv::Mat();
  const std::vector<std::vector<int>>& lists = windowQuadrantLists();
  cv::Mat windows = cv::Mat::zeros(kWindowCount, 5 * kd, CV_32FC1);
  for (int w = 0; w < kWindowCount; ++w) {
    cv::Mat code = buildCodeFromSubCodeIdx(&lists[4 * w], 4, subCode);
    if (code.empty()) return cv::Mat();
    code.copyTo(windows.row(w));
  }
  return windows;
}
