/*
 * Checks the steps of a ranking pass one by one. compareAndSortIdx replaces scores below their
 * threshold by -100 and ranks the classes, RemoveDuplicates keeps one class for each display
 * label, and postProcessing applies the face and exclusion rules to that shorter ranking. The sort
 * helpers are tested for ties, NaN and short input. Output arrays start with filler values, which
 * show whether a rejected call wrote anything.
 */
#include "host/ranking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "host/label_tables.h"
#include "pass_builder.h"

namespace {

using hosttest::classOf;
using hosttest::fullRankingOf;
using hosttest::scoresOf;

// Arguments of one compareAndSortIdx call; a test changes what it needs and calls run(). With raw
// scores and thresholds all 0, each class passes by default. The fillers 7 and -7 mark outputs
// that were not written.
struct Pass {
  std::vector<float> raw = std::vector<float>(kClassCount, 0.0f);
  std::vector<float> thresholds = std::vector<float>(kClassCount, 0.0f);
  std::vector<int> aux = std::vector<int>(kClassCount, 0);
  std::vector<float> thresholded = std::vector<float>(kClassCount, 7.0f);
  std::vector<int> full = std::vector<int>(kClassCount, -7);
  int run() {
    return compareAndSortIdx(raw.data(), aux.data(), kClassCount, thresholds, thresholded.data(),
                             full.data());
  }
};

TEST(CompareAndSortIdx, ScoreEqualToItsThresholdPasses) {
  Pass p;
  for (int i = 0; i < kClassCount; ++i) {
    // Steps of 0.25 from -3 to 6.5 are exact in float, so the copied score equals its threshold to
    // the last bit.
    p.thresholds[i] = 0.25f * i - 3.0f;
    p.raw[i] = p.thresholds[i];
  }
  // The next float below the threshold of -2 is the closest score that must fail.
  p.raw[4] = std::nextafter(p.thresholds[4], -1e9f);
  // A NaN does not compare as below its threshold, so it is expected to stay NaN and not turn into
  // -100.
  p.raw[9] = std::numeric_limits<float>::quiet_NaN();
  ASSERT_EQ(p.run(), 0);
  for (int i = 0; i < kClassCount; ++i) {
    if (i == 4)
      EXPECT_EQ(p.thresholded[i], -100.0f);
    else if (i == 9)
      EXPECT_TRUE(std::isnan(p.thresholded[i]));
    else
      EXPECT_EQ(p.thresholded[i], p.raw[i]) << i;
  }
}

TEST(CompareAndSortIdx, RanksHighestFirstAndSentinelsLast) {
  Pass p;
  // 17 and 39 share no factor, so the products modulo 39 give each value from 0 to 38 once: the
  // scores are distinct and run from -19 to 19. With thresholds of -10, the nine from -19 to -11
  // become -100.
  for (int i = 0; i < kClassCount; ++i) p.raw[i] = static_cast<float>((i * 17) % 39) - 19.0f;
  p.thresholds.assign(kClassCount, -10.0f);
  ASSERT_EQ(p.run(), 0);
  std::set<int> seen(p.full.begin(), p.full.end());
  // 39 distinct entries mean that no class was ranked twice or left out.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kClassCount));
  for (int i = 1; i < kClassCount; ++i)
    EXPECT_GE(p.thresholded[p.full[i - 1]], p.thresholded[p.full[i]]) << i;
  EXPECT_EQ(p.thresholded[p.full[kClassCount - 1]], -100.0f);
}

TEST(CompareAndSortIdx, BadArgumentsWriteNothing) {
  struct Case {
    const char* name;
    // The pointers and the count come by reference, so a case can replace one argument while the
    // arrays in Pass stay in place for the checks after the call.
    void (*spoil)(Pass&, float*&, int&, float*&, int*&);
  };
  const Case cases[] = {
      {"null raw", [](Pass&, float*& raw, int&, float*&, int*&) { raw = nullptr; }},
      {"count 0", [](Pass&, float*&, int& n, float*&, int*&) { n = 0; }},
      {"count -1", [](Pass&, float*&, int& n, float*&, int*&) { n = -1; }},
      {"no thresholds", [](Pass& p, float*&, int&, float*&, int*&) { p.thresholds.clear(); }},
      {"38 thresholds", [](Pass& p, float*&, int&, float*&, int*&) { p.thresholds.resize(38); }},
      {"null thresholded", [](Pass&, float*&, int&, float*& t, int*&) { t = nullptr; }},
      {"null ranking", [](Pass&, float*&, int&, float*&, int*& r) { r = nullptr; }},
  };
  for (const Case& c : cases) {
    Pass p;
    float* raw = p.raw.data();
    int count = kClassCount;
    float* thresholded = p.thresholded.data();
    int* full = p.full.data();
    c.spoil(p, raw, count, thresholded, full);
    EXPECT_EQ(compareAndSortIdx(raw, p.aux.data(), count, p.thresholds, thresholded, full), 1)
        << c.name;
    // Holds for the null-output cases too: the array that was not passed still has its filler, and
    // the other output must not have been touched before the refusal.
    for (int i = 0; i < kClassCount; ++i) {
      EXPECT_EQ(p.thresholded[i], 7.0f) << c.name;
      EXPECT_EQ(p.full[i], -7) << c.name;
    }
  }
}

TEST(CompareAndSortIdx, MoreThresholdsThanCountAreNotRead) {
  Pass p;
  // Appends 21 thresholds that no score here could reach; the first 39 stay 0. Class 0 must be
  // judged by its own.
  p.thresholds.resize(60, 1e9f);
  p.raw[0] = 1.0f;
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.thresholded[0], 1.0f);
}

TEST(RemoveDuplicates, KeepsTheBestClassOfEachLabelInRankingOrder) {
  std::vector<int> full(kClassCount);
  // With the ranking reversed, the best class of a label is the one with the highest index.
  for (int i = 0; i < kClassCount; ++i) full[i] = kClassCount - 1 - i;  // 38, 37, ..., 0
  std::vector<int> labels(kClassCount, -1);
  RemoveDuplicates(full.data(), labels.data());
  std::set<std::string> distinct;
  for (int j = 0; j < kLabelCount; ++j) distinct.insert(kClasses[labels[j]]);
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kLabelCount));
  EXPECT_EQ(labels[0], 38);  // cityoverlook
  EXPECT_EQ(labels[1], 37);  // signage stands for "document"
  EXPECT_EQ(labels[2], 36);
  // Only the first 22 entries are written, although the array has room for 39.
  EXPECT_EQ(labels[kLabelCount], -1);
  // Entries taken in ranking order from a falling sequence must themselves fall, without repeats.
  for (int j = 1; j < kLabelCount; ++j) EXPECT_GT(labels[j - 1], labels[j]);
}

// State for one postProcessing call, built from a short list of class scores. The call changes
// thresholded in place, so a test can read there which scores the rules altered. Members are
// initialised in declaration order: thresholded must stay declared before full, which is ranked
// from it.
struct PostPass {
  std::vector<float> thresholded;
  std::vector<int> full, labels = std::vector<int>(kClassCount, -1),
                         ranking = std::vector<int>(kClassCount, -1);
  std::vector<float> passScores = std::vector<float>(kClassCount, 7.0f);
  int faces = 0;
  explicit PostPass(const std::vector<std::pair<int, float>>& s)
      : thresholded(scoresOf(s)), full(fullRankingOf(thresholded)) {}
  int run(int count = kLabelCount) {
    return postProcessing(count, thresholded.data(), full.data(), labels.data(),
                          passScores.data(), ranking.data(), &faces);
  }
};

TEST(PostProcessing, NothingPassedAndNoFace) {
  PostPass p({});
  ASSERT_EQ(p.run(), 0);
  // With all scores at -100 there is nothing to reorder, so the ranking is the list of labels as
  // it was.
  for (int j = 0; j < kLabelCount; ++j) {
    EXPECT_EQ(p.ranking[j], p.labels[j]);
    EXPECT_EQ(p.passScores[j], -100.0f);
  }
}

TEST(PostProcessing, NothingPassedButAFace) {
  PostPass p({});
  p.faces = 2;
  ASSERT_EQ(p.run(), 0);
  EXPECT_STREQ(kClasses[p.ranking[0]], "person");
  // The face score of 10 is written back into thresholded as well as into the pass scores.
  EXPECT_EQ(p.thresholded[p.ranking[0]], 10.0f);
  EXPECT_EQ(p.passScores[0], 10.0f);
  EXPECT_EQ(p.passScores[1], -100.0f);
}

TEST(PostProcessing, FaceMovesFifthRankedPersonFirst) {
  const int person = 21;  // mugshot
  // Person is fifth with 2.5, behind 6, 5, 4 and 3. The face lifts it to 10 and to the front, the
  // four above it move down one place, and class 9 stays sixth.
  PostPass p({{0, 6.0f}, {1, 5.0f}, {2, 4.0f}, {7, 3.0f}, {person, 2.5f}, {9, 1.0f}});
  p.faces = 1;
  ASSERT_EQ(p.run(), 0);
  const int expect[] = {person, 0, 1, 2, 7, 9};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(p.ranking[j], expect[j]) << j;
  EXPECT_EQ(p.thresholded[person], 10.0f);
  const float scores[] = {10.0f, 6.0f, 5.0f, 4.0f, 3.0f, 1.0f, -100.0f};
  for (int j = 0; j < 7; ++j) EXPECT_EQ(p.passScores[j], scores[j]) << j;
}

TEST(PostProcessing, RulesRunOnTheHeadAndReSortIt) {
  // coast 6, person 2.5, building 2: "person" with "building" suppresses "person".
  PostPass p({{0, 6.0f}, {21, 2.5f}, {14, 2.0f}});
  ASSERT_EQ(p.run(), 0);
  // Suppressed to -100, person falls behind building, which moves from third to second. Person
  // still leads the other -100 classes, as equal scores keep their order.
  EXPECT_EQ(p.ranking[0], 0);
  EXPECT_EQ(p.ranking[1], 14);
  EXPECT_EQ(p.ranking[2], 21);
  EXPECT_EQ(p.thresholded[21], -100.0f);
  EXPECT_EQ(p.thresholded[14], 2.0f);
  // The pass scores are those before the rules.
  EXPECT_EQ(p.passScores[1], 2.5f);
}

TEST(PostProcessing, RulesStopAtTheFirstSentinel) {
  // "document" passes, "person" is below threshold (after the cut), so no rule suppresses.
  PostPass p({{5, 3.0f}});
  ASSERT_EQ(p.run(), 0);
  EXPECT_EQ(p.ranking[0], 5);
  EXPECT_EQ(p.thresholded[5], 3.0f);
  // With a face, "person" (10) comes first and meets "document" in the head: it is suppressed
  // and the re-sort puts "document" first.
  PostPass f({{5, 3.0f}});
  f.faces = 1;
  ASSERT_EQ(f.run(), 0);
  EXPECT_EQ(f.ranking[0], 5);
  EXPECT_STREQ(kClasses[f.ranking[1]], "person");
  EXPECT_EQ(f.thresholded[f.ranking[1]], -100.0f);
  // This 10 is person's score from before the rules, though class 5 now ranks first.
  EXPECT_EQ(f.passScores[0], 10.0f);
}

TEST(PostProcessing, BadArguments) {
  // The count must lie between 1 and 22. The untouched labels show that the check comes before the
  // duplicates are removed.
  for (int count : {0, -1, kLabelCount + 1}) {
    PostPass p({{0, 1.0f}});
    EXPECT_EQ(p.run(count), 1) << count;
    EXPECT_EQ(p.labels[0], -1);
  }
  // One object serves all three null cases, since a refused call must leave it as it was; the
  // labels are checked once at the end.
  PostPass p({{0, 1.0f}});
  EXPECT_EQ(postProcessing(kLabelCount, p.thresholded.data(), p.full.data(), p.labels.data(),
                           p.passScores.data(), p.ranking.data(), nullptr),
            1);
  EXPECT_EQ(postProcessing(kLabelCount, nullptr, p.full.data(), p.labels.data(),
                           p.passScores.data(), p.ranking.data(), &p.faces),
            1);
  EXPECT_EQ(postProcessing(kLabelCount, p.thresholded.data(), p.full.data(), p.labels.data(),
                           nullptr, p.ranking.data(), &p.faces),
            1);
  EXPECT_EQ(p.labels[0], -1);
}

TEST(SortScores, EqualScoresKeepTheirOrder) {
  float scores[] = {3.0f, 5.0f, 5.0f, 1.0f};
  int ranking[] = {0, 1, 2, 3};
  // The ranking holds indices into scores and is the only array reordered: both 5s come first in
  // their old order, and the scores stay where they are.
  sortScores2(scores, ranking, 4);
  const int expect[] = {1, 2, 0, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ranking[i], expect[i]);
  EXPECT_EQ(scores[0], 3.0f);
}

TEST(SortScores, NothingMovesPastANaN) {
  // Comparisons with NaN are false, so the 4 cannot pass it to get ahead of the 1, and 4 before 2
  // is already right: nothing moves.
  float scores[] = {1.0f, std::numeric_limits<float>::quiet_NaN(), 4.0f, 2.0f};
  int ranking[] = {0, 1, 2, 3};
  float* s = scores;
  int* r = ranking;
  sortScores(s, r, 4);
  const int expect[] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ranking[i], expect[i]);
}

TEST(SortScores, ShortRankingsAreLeftAlone) {
  // These two would swap if both were sorted, so the unchanged order shows that counts of 1 and 0
  // do nothing.
  float scores[] = {1.0f, 2.0f};
  int ranking[] = {0, 1};
  sortScores2(scores, ranking, 1);
  sortScores2(scores, ranking, 0);
  EXPECT_EQ(ranking[0], 0);
  EXPECT_EQ(ranking[1], 1);
}

}  // namespace
