/*
 * Tests the model store's matrices for float type, gap-free layout and sizes that agree with each
 * other, reading no element.
 */
#include "sys_proc_models.h"

#include <cstdint>

#include "classifiers.h"
#include "model_store.h"

namespace {

constexpr int kDescriptorLength = 128;  // dense SIFT values per descriptor before the projection

// Continuity matters to code that walks a matrix through a single row pointer.
bool isFloatMatrix(const cv::Mat& m) {
  return !m.empty() && m.dims == 2 && m.type() == CV_32FC1 && m.isContinuous();
}

bool isBiasOf(const cv::Mat& bias, int length) {
  return isFloatMatrix(bias) && bias.rows == 1 && bias.cols == length;
}

}  // namespace

bool modelStoreShapesFit() {
  if (!isFloatMatrix(ZQM_codebook) || !isFloatMatrix(ZQM_lowProj) || !isFloatMatrix(ZQM_w_pre) ||
      !isFloatMatrix(ZQM_w))
    return false;
  // The 64-bit product keeps large row and column counts from overflowing int; with K = 4 and D =
  // 80, kd is 320 and the main classifier needs 1600 rows.
  const int64_t kd = static_cast<int64_t>(ZQM_codebook.rows) * ZQM_codebook.cols;
  return ZQM_lowProj.rows == kDescriptorLength && ZQM_lowProj.cols == ZQM_codebook.cols &&
         ZQM_w_pre.rows == kd && ZQM_w_pre.cols >= kPreOutputsRead &&
         isBiasOf(ZQM_b_pre, ZQM_w_pre.cols) &&
         m_fThresholds_preclasses.size() >= static_cast<size_t>(kPreOutputsRead) &&
         ZQM_w.rows == 5 * kd && ZQM_w.cols == kClassCount && isBiasOf(ZQM_b, kClassCount);
}
