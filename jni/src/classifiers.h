// The two linear classifiers: the pre-classifier on the whole-image code, which may settle an
// image early, and the main classifier on the 16 window codes.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

constexpr int kClassCount = 39;
// Pre-classifier outputs read: the two pre-classes and the third output that lifts "document".
constexpr int kPreOutputsRead = 3;

// P = code * wPre + bPre. Pre-class i (0 "document", 1 "signagenamecard") passes when
// P[i] > thresholds[i]; each passing pre-class writes row 0 of scores and ranks for the classes
// of its name ("document": P[2] + 40 when P[2] > thresholds[2], else P[0] + 20). Returns how
// many of the two passed, or -1 with nothing written when the product cannot be formed: shapes
// that do not fit (code width against wPre, bias, fewer than three outputs or thresholds, a
// score row shorter than the class count) or memory running out.
int prePredict(const cv::Mat& code, const cv::Mat& wPre, const cv::Mat& bPre,
               const std::vector<float>& thresholds, cv::Mat& scores, cv::Mat& ranks);

// scores = codes * w + b (b repeated for every row), the window-sorted columns sorted down
// the windows, and ranks the class indices of every row in descending order of its scores.
// Returns 0, or -1 with both matrices as they were when the product cannot be formed (shapes
// that do not fit, or memory running out).
int postPredict(const cv::Mat& codes, const cv::Mat& w, const cv::Mat& b, cv::Mat& scores,
                 cv::Mat& ranks);
