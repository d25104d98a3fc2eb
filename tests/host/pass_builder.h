// Builds the arrays of a ranking pass from a short list of labelled scores, for the tests of
// the ranking, the exclusion rules and the result slots.
#pragma once

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "host/label_tables.h"

namespace hosttest {

// The first class index of a display label.
inline int classOf(const char* label) {
  for (int k = 0; k < kClassCount; ++k)
    if (std::strcmp(kClasses[k], label) == 0) return k;
  return -1;
}

// 39 thresholded scores: the named classes get their score, every other class -100.
inline std::vector<float> scoresOf(const std::vector<std::pair<int, float>>& classScores) {
  std::vector<float> s(kClassCount, -100.0f);
  for (const auto& cs : classScores) s[cs.first] = cs.second;
  return s;
}

// Class indices of the named labels, in the order given.
inline std::vector<int> rankingOf(const std::vector<std::string>& labels) {
  std::vector<int> r;
  for (const auto& l : labels) r.push_back(classOf(l.c_str()));
  return r;
}

// The 39 classes ordered by score, highest first, ties by class index.
inline std::vector<int> fullRankingOf(const std::vector<float>& scores) {
  std::vector<int> r(kClassCount);
  std::iota(r.begin(), r.end(), 0);
  std::stable_sort(r.begin(), r.end(), [&](int a, int b) { return scores[a] > scores[b]; });
  return r;
}

// A pass ranking of all 22 labels: the given classes first, then the first class of every
// other label.
inline std::vector<int> passRankingWith(const std::vector<int>& head) {
  std::vector<int> r = head;
  for (const char* label : kDisplayLabels) {
    bool present = false;
    for (int k : head) present = present || std::strcmp(kClasses[k], label) == 0;
    if (!present) r.push_back(classOf(label));
  }
  return r;
}

}  // namespace hosttest
