#include "classifiers.h"

#include <string>

#include "class_tables.h"
#include "kernels/gemm_float.h"

namespace {

// Classes whose row-0 score is their best window score: the objects that may fill only part
// of the image. All other classes are scored on the whole image (window 0) only.
constexpr int kWindowSortedColumns[] = {1, 2, 3, 6, 7, 8, 13, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29};

constexpr int kPreClassCount = 2;

bool preShapesFit(const cv::Mat& code, const cv::Mat& wPre, const cv::Mat& bPre,
                  const std::vector<float>& thresholds, const cv::Mat& scores, const cv::Mat& ranks) {
  return code.rows == 1 && code.cols == wPre.rows && wPre.cols >= kPreOutputsRead &&
         bPre.rows == 1 && bPre.cols == wPre.cols && thresholds.size() >= static_cast<size_t>(kPreOutputsRead) &&
         scores.type() == CV_32FC1 && scores.rows >= 1 && scores.cols >= kClassCount &&
         ranks.type() == CV_32SC1 && ranks.rows >= 1 && ranks.cols >= kClassCount;
}

}  // namespace

int prePredict(const cv::Mat& code, const cv::Mat& wPre, const cv::Mat& bPre,
               const std::vector<float>& thresholds, cv::Mat& scores, cv::Mat& ranks) {
  if (!preShapesFit(code, wPre, bPre, thresholds, scores, ranks)) return -1;
  cv::Mat p;
  if (gemmFloat(code, wPre, 1.0, bPre, 1.0, p) != 0) return -1;
  const float* out = p.ptr<float>(0);
  int count = 0;
  int v = 0;
  for (int i = 0; i < kPreClassCount; ++i) {
    if (!(out[i] > thresholds[i])) continue;  // strictly above; a NaN never passes
    ++count;
    const std::string name(simpleClasses[i]);
    for (int j = 0; j < kClassCount; ++j) {
      if (name != szClasses[j]) continue;
      const bool lifted = name == "document" && out[2] > thresholds[2];
      scores.at<float>(0, j) = lifted ? out[2] + 40.0f : out[i] + 20.0f;
      ranks.at<int>(0, v++) = j;
    }
  }
  return count;
}

int postPredict(const cv::Mat& codes, const cv::Mat& w, const cv::Mat& b, cv::Mat& scores,
                cv::Mat& ranks) {
  if (codes.rows < 1 || codes.cols != w.rows || w.cols != kClassCount || b.rows != 1 ||
      b.cols != kClassCount)
    return -1;
  const cv::Mat bias = cv::repeat(b, codes.rows, 1);
  // Formed apart, so that a failed product leaves the caller's matrices as they were.
  cv::Mat product;
  if (gemmFloat(codes, w, 1.0, bias, 1.0, product) != 0) return -1;
  for (int j : kWindowSortedColumns) {
    cv::Mat sorted;
    cv::sort(product.col(j), sorted, cv::SORT_EVERY_COLUMN | cv::SORT_DESCENDING);
    sorted.copyTo(product.col(j));
  }
  cv::sortIdx(product, ranks, cv::SORT_EVERY_ROW | cv::SORT_DESCENDING);
  scores = product;
  return 0;
}
