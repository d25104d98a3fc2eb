/*
 * Checks the two scoring steps that fill a matrix of class scores and a matrix of class ranks,
 * with one row per window and row 0 for the whole image. prePredict may write a single early
 * result for class 5 into row 0, while postPredict scores every window, sorts some class columns
 * and ranks the classes of each row. The matrices start with known contents, so the tests can also
 * tell which elements were left alone.
 */
#include "classifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Equals the starting value of WindowMatrices::scores, so an element that still holds it counts as
// unwritten.
constexpr float kSentinel = -100.0f;

struct WindowMatrices {
  cv::Mat scores = cv::Mat::zeros(16, kClassCount, CV_32FC1) - 100.0f;
  cv::Mat ranks = cv::Mat::zeros(16, kClassCount, CV_32SC1);
};

// A pre-classifier with zero weights: P equals the bias whatever the code.
struct PreCase {
  const char* what;
  float p0, p1, p2;
  int count;
  float score5;  // kSentinel when class 5 stays unwritten
};

// Named by its text: GoogleTest's default printer would read the struct's padding bytes.
void PrintTo(const PreCase& c, std::ostream* os) { *os << c.what; }

class PrePredictCases : public ::testing::TestWithParam<PreCase> {};

TEST_P(PrePredictCases, ThresholdsDecideWhatIsWritten) {
  const PreCase& c = GetParam();
  cv::Mat code(1, 6, CV_32FC1, cv::Scalar(0.25f));
  cv::Mat w = cv::Mat::zeros(6, 4, CV_32FC1);
  // The fourth output, 9, exceeds every threshold yet must not affect the result: only the first
  // three outputs take part.
  cv::Mat b = (cv::Mat_<float>(1, 4) << c.p0, c.p1, c.p2, 9.0f);
  // P0 and P1 are each counted when above 0.5 and 0.25. P2 is not counted; above 1.5 it only
  // changes what class 5 receives, P2 + 40 instead of P0 + 20, and only if P0 passed. These values
  // are exact in binary, so the equality cases really test a strict comparison.
  const std::vector<float> thresholds = {0.5f, 0.25f, 1.5f};
  WindowMatrices m;
  EXPECT_EQ(prePredict(code, w, b, thresholds, m.scores, m.ranks), c.count) << c.what;
  for (int j = 0; j < kClassCount; ++j) {
    const float expected = j == 5 ? c.score5 : kSentinel;
    EXPECT_EQ(m.scores.at<float>(0, j), expected) << c.what << " class " << j;
  }
  EXPECT_EQ(m.ranks.at<int>(0, 0), c.score5 == kSentinel ? 0 : 5) << c.what;
  // Only the first rank of row 0 may change, even when both outputs pass and the count is 2.
  EXPECT_EQ(cv::countNonZero(m.ranks), c.score5 == kSentinel ? 0 : 1) << c.what;
  EXPECT_EQ(cv::countNonZero(m.scores.rowRange(1, 16) != kSentinel), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    PrePredict, PrePredictCases,
    ::testing::Values(
        PreCase{"P0 equal to its threshold does not pass", 0.5f, 0.0f, 2.0f, 0, kSentinel},
        PreCase{"P0 and P2 above: P2 lifts document", 0.75f, 0.0f, 2.0f, 1, 2.0f + 40.0f},
        PreCase{"P2 equal to its threshold: P0 + 20", 0.75f, 0.0f, 1.5f, 1, 0.75f + 20.0f},
        PreCase{"only P1 passes: counted, nothing written", 0.25f, 0.5f, 2.0f, 1, kSentinel},
        PreCase{"both pass: only class 5 written", 0.75f, 0.5f, 1.0f, 2, 0.75f + 20.0f},
        PreCase{"NaN never passes", std::numeric_limits<float>::quiet_NaN(), 0.0f, 2.0f, 0,
                kSentinel}));

TEST(PrePredict, ScoresTheCodeThroughTheFloatProductWithTheBias) {
  // Small integers keep every sum exact: P = code * w + b.
  cv::Mat code = (cv::Mat_<float>(1, 3) << 1.0f, 2.0f, 3.0f);
  cv::Mat w = (cv::Mat_<float>(3, 3) << 1, 0, 0, 1, 0, 1, 1, 0, 0);
  cv::Mat b = (cv::Mat_<float>(1, 3) << -5.0f, 0.0f, 0.0f);
  // P = (6 - 5, 0, 2) = (1, 0, 2)
  WindowMatrices m;
  // The first output is 1 + 2 + 3 - 5 = 1, above 0.5, and the third is 2, below 3, so class 5 gets
  // 1 + 20.
  EXPECT_EQ(prePredict(code, w, b, {0.5f, 0.5f, 3.0f}, m.scores, m.ranks), 1);
  EXPECT_EQ(m.scores.at<float>(0, 5), 1.0f + 20.0f);
}

TEST(PrePredict, ShapesThatDoNotFitFailAndWriteNothing) {
  cv::Mat code(1, 6, CV_32FC1, cv::Scalar(1.0f));
  cv::Mat b = (cv::Mat_<float>(1, 3) << 5.0f, 5.0f, 5.0f);
  // With a bias of 5 and thresholds of 0 every output would pass, so untouched matrices show that
  // the shapes are checked before anything is written.
  const std::vector<float> thresholds = {0.0f, 0.0f, 0.0f};
  struct Bad {
    const char* what;
    cv::Mat code, w, b;
    std::vector<float> thresholds;
  };
  const Bad cases[] = {
      {"code wider than the weights' rows", code, cv::Mat::zeros(5, 3, CV_32FC1), b, thresholds},
      {"two outputs", code, cv::Mat::zeros(6, 2, CV_32FC1), b.colRange(0, 2).clone(), thresholds},
      {"bias of another length", code, cv::Mat::zeros(6, 3, CV_32FC1), b.colRange(0, 2).clone(),
       thresholds},
      {"two thresholds", code, cv::Mat::zeros(6, 3, CV_32FC1), b, {0.0f, 0.0f}},
  };
  for (const Bad& c : cases) {
    WindowMatrices m;
    EXPECT_EQ(prePredict(c.code, c.w, c.b, c.thresholds, m.scores, m.ranks), -1) << c.what;
    EXPECT_EQ(cv::countNonZero(m.scores != kSentinel), 0) << c.what;
    EXPECT_EQ(cv::countNonZero(m.ranks), 0) << c.what;
  }
}

// One-hot window codes: window w's score of class j is weights(w, j) + bias(j).
struct PostFixture {
  // Multiplying by the identity returns the weights themselves, so a test sets a window's score
  // directly.
  cv::Mat codes = cv::Mat::eye(16, 16, CV_32FC1);
  cv::Mat w = cv::Mat::zeros(16, kClassCount, CV_32FC1);
  cv::Mat b = cv::Mat::zeros(1, kClassCount, CV_32FC1);
};

TEST(PostPredict, SortedColumnsTakeTheBestWindowAndOthersKeepTheWholeImage) {
  PostFixture f;
  for (int j : {0, 1}) {  // 0 is scored on the whole image only, 1 ("bike") over the windows
    f.w.at<float>(0, j) = 0.1f;
    f.w.at<float>(3, j) = 0.7f;
  }
  f.b.at<float>(0, 2) = 0.5f;
  WindowMatrices m;
  ASSERT_EQ(postPredict(f.codes, f.w, f.b, m.scores, m.ranks), 0);
  // Sorting moves values, not windows: 0.7 from window 3 rises to row 0 and window 0's own 0.1
  // drops to row 1. Afterwards a row of this column no longer names a window.
  EXPECT_EQ(m.scores.at<float>(0, 1), 0.7f);
  EXPECT_EQ(m.scores.at<float>(1, 1), 0.1f);
  EXPECT_EQ(m.scores.at<float>(0, 0), 0.1f);
  EXPECT_EQ(m.scores.at<float>(3, 0), 0.7f);  // unsorted: window 3 keeps its own score
  EXPECT_EQ(m.scores.at<float>(0, 2), 0.5f);
  EXPECT_EQ(m.scores.at<float>(0, 4), 0.0f);  // every element replaced, -100 included
  // Ranks follow the sorted scores: 0.7 for class 1, 0.5 for class 2, 0.1 for class 0. Ranked
  // before sorting, class 2 would come first.
  EXPECT_EQ(m.ranks.at<int>(0, 0), 1);
  EXPECT_EQ(m.ranks.at<int>(0, 1), 2);
  EXPECT_EQ(m.ranks.at<int>(0, 2), 0);
}

TEST(PostPredict, EachWindowSortedColumnHoldsItsMaximumInRowZero) {
  PostFixture f;
  // Since 7 and 16 share no factor, each column holds 0 to 15 once. Class 4 has 12 in row 0 and 15
  // elsewhere, so sorted and unsorted columns differ visibly.
  for (int k = 0; k < 16; ++k)
    for (int j = 0; j < kClassCount; ++j) f.w.at<float>(k, j) = static_cast<float>((k * 7 + j * 3) % 16);
  WindowMatrices m;
  ASSERT_EQ(postPredict(f.codes, f.w, f.b, m.scores, m.ranks), 0);
  // The classes whose columns are sorted over the windows; the others must keep the whole-image
  // score in row 0.
  const int sorted[] = {1, 2, 3, 6, 7, 8, 13, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29};
  for (int j = 0; j < kClassCount; ++j) {
    const bool isSorted = std::find(std::begin(sorted), std::end(sorted), j) != std::end(sorted);
    double best;
    cv::minMaxLoc(f.w.col(j), nullptr, &best);
    const float expected = isSorted ? static_cast<float>(best) : f.w.at<float>(0, j);
    EXPECT_EQ(m.scores.at<float>(0, j), expected) << "class " << j;
  }
  // Every row's ranks list the classes in descending order of that row's scores.
  for (int r = 0; r < 16; ++r)
    for (int k = 1; k < kClassCount; ++k)
      EXPECT_GE(m.scores.at<float>(r, m.ranks.at<int>(r, k - 1)), m.scores.at<float>(r, m.ranks.at<int>(r, k)));
}

TEST(PostPredict, ShapesThatDoNotFitFailAndLeaveTheMatricesAsTheyWere) {
  PostFixture f;
  WindowMatrices m;
  // Fifteen weight rows cannot match codes of 16 columns. Both failing calls use the same
  // matrices, so the checks below cover the two together.
  EXPECT_EQ(postPredict(f.codes, f.w.rowRange(0, 15), f.b, m.scores, m.ranks), -1);
  EXPECT_EQ(postPredict(f.codes, f.w, cv::Mat::zeros(1, 38, CV_32FC1), m.scores, m.ranks), -1);
  EXPECT_EQ(cv::countNonZero(m.scores != kSentinel), 0);
  EXPECT_EQ(cv::countNonZero(m.ranks), 0);
}

}  // namespace
