/*
 * Turns raw class scores into a ranked list with one class per display label. compareAndSortIdx
 * marks failing scores with -100 and sorts the class indices; postProcessing takes both results,
 * cuts the ranking to one class per label and hands the passing head to processing. The
 * thresholded scores stay in class order, and rankings are lists of class indices into them.
 */
#include "host/ranking.h"

#include <cmath>
#include <opencv2/core.hpp>

#include "host/exclusion_rules.h"
#include "host/label_tables.h"

namespace {

constexpr float kSentinel = -100.0f;
// 2^-23 in single precision: the distance under which a score counts as the sentinel.
constexpr float kSentinelTolerance = 1.1920929e-07f;

}  // namespace

extern "C" int compareAndSortIdx(float* raw, int* /*aux*/, int count,
                                 std::vector<float>& thresholds, float* thresholded,
                                 int* fullRanking) {
  // A threshold vector shorter than count would be read past its end.
  if (raw == nullptr || count <= 0 || thresholds.empty() ||
      thresholds.size() < static_cast<size_t>(count) || thresholded == nullptr ||
      fullRanking == nullptr)
    return TERNAVOX_BAD_ARGUMENTS;
  try {
    cv::Mat work(1, count, CV_32F);
    if (work.data == nullptr) return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
    float* w = work.ptr<float>(0);
    // A score equal to its threshold passes: with threshold 0.5, a raw 0.4 becomes -100 and 0.5
    // stays.
    for (int i = 0; i < count; ++i)
      w[i] = raw[i] < thresholds[i] ? kSentinel : raw[i];
    cv::Mat order;
    cv::sortIdx(work, order, cv::SORT_EVERY_ROW + cv::SORT_DESCENDING);
    const int* o = order.ptr<int>(0);
    for (int i = 0; i < count; ++i) {
      thresholded[i] = w[i];
      fullRanking[i] = o[i];
    }
  } catch (...) {
    // Only the matrix library's allocation failure can get here.
    return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
  }
  return TERNAVOX_OK;
}

void RemoveDuplicates(int* fullRanking, int* labelRanking) {
  bool seen[kLabelCount] = {};
  int n = 0;
  for (int i = 0; i < kClassCount; ++i) {
    const int k = fullRanking[i];
    const int label = displayLabelIndex(k);
    if (!seen[label]) {
      seen[label] = true;
      // Stores the class index, not the label index, so that scores can still be looked up with
      // it.
      labelRanking[n++] = k;
    }
  }
}

int postProcessing(int count, float* thresholded, int* fullRanking, int* labelRanking,
                   float* passScores, int* passRanking, int* faces) {
  // More than 22 entries would read label slots RemoveDuplicates never fills.
  if (thresholded == nullptr || fullRanking == nullptr || labelRanking == nullptr ||
      passScores == nullptr || passRanking == nullptr || faces == nullptr || count <= 0 ||
      count > kLabelCount)
    return TERNAVOX_BAD_ARGUMENTS;
  RemoveDuplicates(fullRanking, labelRanking);

  int person = count;
  for (int j = 0; j < count; ++j)
    if (sameLabel(kClasses[labelRanking[j]], "person")) {
      person = j;
      break;
    }

  if (*faces != 0 && person < count) {
    passRanking[0] = labelRanking[person];
    int n = 1;
    for (int j = 0; j < count; ++j)
      if (j != person) passRanking[n++] = labelRanking[j];
    // Even a person class that failed its threshold now counts as passed, so the search for the
    // first -100 goes past it.
    thresholded[passRanking[0]] = 10.0f;
  } else {
    for (int j = 0; j < count; ++j) passRanking[j] = labelRanking[j];
  }

  // Copied before processing gets the scores, so nothing it changes there shows up here.
  for (int j = 0; j < count; ++j) passScores[j] = thresholded[passRanking[j]];

  int head = count;
  // Floats near 100 lie about 7.6e-6 apart, so this tolerance matches exactly -100; without a
  // match head stays count.
  for (int j = 0; j < count; ++j)
    if (std::fabs(thresholded[passRanking[j]] + 100.0f) < kSentinelTolerance) {
      head = j;
      break;
    }

  processing(thresholded, passRanking, head);
  return TERNAVOX_OK;
}

void sortScores2(float* scores, int* ranking, int n) {
  for (int i = 1; i < n; ++i) {
    const int e = ranking[i];
    const float v = scores[e];
    int j = i;
    // With scores {1, 3, 2}, ranking {0, 1, 2} becomes {1, 2, 0} while the scores stay in place.
    while (j > 0 && scores[ranking[j - 1]] < v) {
      ranking[j] = ranking[j - 1];
      --j;
    }
    ranking[j] = e;
  }
}

void sortScores(float*& scores, int*& ranking, int n) { sortScores2(scores, ranking, n); }
