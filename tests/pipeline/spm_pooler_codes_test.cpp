/*
 * Compares the two post-processing stages of SPMPooler with codes worked out element by element,
 * mostly bit for bit. The input is a sub-code of 16 rows, one per cell, each as wide as the
 * codebook's words times their dimension. Stage 1 sums the rows into one code shaped by the kernel
 * map and the post norm; stage 2 gives one row per window, made of four quadrant blocks followed
 * by their total. windowQuadrantLists ties this together: the lists of window w start at index 4 *
 * w, and that slice is what buildCodeFromSubCodeIdx and referenceWindowCode take.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "kernels/norm_l2.h"
#include "pooling_test_data.h"
#include "spm_pooler.h"
#include "spm_pooler_windows.h"
#include "support/mat_fill.h"

namespace {

using pooltest::bitEqual;

// Four words of three values make sub-code rows 12 wide and window codes 5 * 12 = 60 wide.
constexpr int kK = 4, kD = 3, kKD = kK * kD;

// The window code written out element by element: quadrant sums, each times the float
// reciprocal of its floored norm, their total, the signed power through the float log and exp,
// then times the float reciprocal of the floored norm of the whole code.
cv::Mat referenceWindowCode(const std::vector<int>* lists, const cv::Mat& s) {
  // Rows 0 to 3 collect the quadrants and row 4 their total.
  cv::Mat m = cv::Mat::zeros(5, s.cols, CV_32FC1);
  for (int q = 0; q < 4; ++q) {
    // Cells are added one at a time in list order, because a float sum depends on the order and
    // the result is compared by its bits.
    for (int index : lists[q])
      for (int j = 0; j < s.cols; ++j) m.at<float>(q, j) = m.at<float>(q, j) + s.at<float>(index, j);
    float n = static_cast<float>(normL2Float(m.row(q)));
    // The negated test also replaces a NaN norm by the floor, which n < 1e-12f would let through.
    if (!(n >= 1e-12f)) n = 1e-12f;
    const float inv = 1.0f / n;
    for (int j = 0; j < s.cols; ++j) m.at<float>(q, j) = m.at<float>(q, j) * inv;
  }
  for (int q = 0; q < 4; ++q)
    for (int j = 0; j < s.cols; ++j) m.at<float>(4, j) = m.at<float>(4, j) + m.at<float>(q, j);
  // Lays the five rows end to end, so element j of row q moves to column q * s.cols + j.
  m = m.reshape(0, 1).clone();
  for (int j = 0; j < m.cols; ++j) {
    const float x = m.at<float>(0, j);
    // The logarithm of zero is minus infinity, so a zero element is left as it is.
    if (x == 0.0f) continue;
    // volatile makes each intermediate a stored float, so extra precision or a fused operation
    // cannot change the last bits. An element of -32 becomes about -2: ln 32 is 3.466, a fifth of
    // that is 0.693, its exponential is 2, and the sign is put back.
    const volatile float l = static_cast<float>(std::log(static_cast<double>(std::fabs(x))));
    const volatile float e = l * 0.2f;
    const float p = static_cast<float>(std::exp(static_cast<double>(e)));
    m.at<float>(0, j) = x > 0 ? p : -p;
  }
  float n = static_cast<float>(normL2Float(m));
  // The whole code has a much higher floor than the quadrants: FLT_EPSILON, about 1.2e-7, against
  // 1e-12.
  if (!(n >= FLT_EPSILON)) n = FLT_EPSILON;
  const float inv = 1.0f / n;
  for (int j = 0; j < m.cols; ++j) m.at<float>(0, j) = m.at<float>(0, j) * inv;
  return m;
}

class Stages : public ::testing::Test {
 protected:
  // Must stay declared before pooler, which is built from it; members are initialised in
  // declaration order.
  VLADEncoder encoder = pooltest::makeEncoder(kK, kD, 5);
  SPMPooler pooler{encoder};

  // Selects the signed power map followed by scaling to unit L2 length.
  void pipelineSettings() {
    pooler.setKernelMap("hellinger");
    pooler.setPostNormType("l2");
  }
  // Row c already has the right size and type, so copyTo writes into s itself; the other 15 rows
  // stay zero.
  static cv::Mat oneCell(int c, uint32_t seed) {
    cv::Mat s = cv::Mat::zeros(16, kKD, CV_32FC1);
    pooltest::randomDescriptors(1, kKD, seed).copyTo(s.row(c));
    return s;
  }
};

// Cells are numbered down the columns, cell = 4 * column + row, so window 7, with columns 0-1 and
// rows 0-1, holds 0, 1, 4 and 5.
TEST(WindowTable, HasFourListsPerWindowFollowingItsRules) {
  const auto& lists = windowQuadrantLists();
  ASSERT_EQ(lists.size(), 64u);
  // Every list written out, in window order and in the order its cells are summed.
  const std::vector<std::vector<int>> table = {
      {0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15},  // 0: whole image
      {0, 4}, {1, 5}, {8, 12}, {9, 13},                              // 1: top half
      {1, 5}, {2, 6}, {9, 13}, {10, 14},                             // 2: middle rows
      {2, 6}, {3, 7}, {10, 14}, {11, 15},                            // 3: bottom half
      {0, 1}, {2, 3}, {4, 5}, {6, 7},                                // 4: left half
      {4, 5}, {6, 7}, {8, 9}, {10, 11},                              // 5: middle columns
      {8, 9}, {10, 11}, {12, 13}, {14, 15},                          // 6: right half
      {0}, {1}, {4}, {5},                                            // 7: columns 0-1, rows 0-1
      {1}, {2}, {5}, {6},                                            // 8: columns 0-1, rows 1-2
      {2}, {3}, {6}, {7},                                            // 9: columns 0-1, rows 2-3
      {4}, {5}, {8}, {9},                                            // 10: columns 1-2, rows 0-1
      {5}, {6}, {9}, {10},                                           // 11: columns 1-2, rows 1-2
      {6}, {7}, {10}, {11},                                          // 12: columns 1-2, rows 2-3
      {8}, {9}, {12}, {13},                                          // 13: columns 2-3, rows 0-1
      {9}, {10}, {13}, {14},                                         // 14: columns 2-3, rows 1-2
      {10}, {11}, {14}, {15},                                        // 15: columns 2-3, rows 2-3
  };
  for (size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(lists[i], table[i]) << "window " << i / 4 << ", quadrant " << i % 4;
  // Windows 1-6 cover 8 cells and windows 7-15 four, each cell once.
  for (int w = 0; w < 16; ++w) {
    std::vector<int> cells;
    for (int q = 0; q < 4; ++q) cells.insert(cells.end(), lists[4 * w + q].begin(), lists[4 * w + q].end());
    // std::unique drops only neighbouring repeats, so the cells are sorted first; getting end()
    // back means that no cell occurs twice in the window.
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(std::unique(cells.begin(), cells.end()), cells.end()) << w;
    EXPECT_EQ(cells.size(), w == 0 ? 16u : (w <= 6 ? 8u : 4u)) << w;
  }
}

TEST_F(Stages, WindowCodesFollowTheReferenceBitForBit) {
  const cv::Mat s = pooltest::randomDescriptors(16, kKD, 17);
  const cv::Mat windows = pooler.postProcessSubCodeStage2(s);
  // cv::Size takes the width first: 60 columns by 16 rows.
  ASSERT_EQ(windows.size(), cv::Size(5 * kKD, 16));
  const auto& lists = windowQuadrantLists();
  for (int w = 0; w < 16; ++w)
    EXPECT_TRUE(bitEqual(windows.row(w), referenceWindowCode(&lists[4 * w], s))) << "window " << w;
}

TEST_F(Stages, WindowCodesAreTheCodesOfTheirFourListsOverAnyValues) {
  // Zero and negative-zero cells, subnormal, huge, infinite and NaN values: each window row is
  // the code buildCodeFromSubCodeIdx gives for the window's lists, whatever the values.
  for (int variant = 0; variant < 4; ++variant) {
    cv::Mat s = pooltest::randomDescriptors(16, 3 * kKD, 40 + variant);
    // Twelve words of three values match the 36 columns of s; stage 2 answers any other width with
    // an empty matrix.
    VLADEncoder wide = pooltest::makeEncoder(3 * kK, kD, 6);
    SPMPooler widePooler(wide);
    s.row(2).setTo(0.0);
    s.row(9).setTo(-0.0);
    // The variants build on each other: 0 has only the zero rows, 1 adds subnormal and huge
    // values, 2 an infinity and 3 a NaN on top of all that.
    if (variant >= 1) {
      s.at<float>(5, 1) = 1e-41f;
      s.at<float>(6, 7) = -3e-40f;
      s.at<float>(11, 0) = 3e38f;
    }
    if (variant >= 2) s.at<float>(12, 4) = INFINITY;
    if (variant >= 3) s.at<float>(0, 3) = NAN;
    const cv::Mat windows = widePooler.postProcessSubCodeStage2(s);
    ASSERT_EQ(windows.size(), cv::Size(5 * 3 * kKD, 16));
    const auto& lists = windowQuadrantLists();
    for (int w = 0; w < 16; ++w) {
      // A comparison by value would not do: NaN is unequal to itself, and -0 equals 0 although
      // their bits differ.
      EXPECT_TRUE(bitEqual(windows.row(w), widePooler.buildCodeFromSubCodeIdx(&lists[4 * w], 4, s)))
          << "variant " << variant << " window " << w;
    }
  }
}

TEST_F(Stages, WindowCodesDoNotDependOnWhatNewMatricesHeld) {
  cv::Mat s = pooltest::randomDescriptors(16, kKD, 21);
  s.row(4).setTo(0.0);
  cv::Mat a, b;
  {
    // The same input runs under two different fill bytes, so an output element left unwritten, or
    // scratch memory read before it is set, would make a and b differ.
    testsupport::ScopedMatFill fill(0x11);
    a = pooler.postProcessSubCodeStage2(s);
  }
  {
    testsupport::ScopedMatFill fill(0xEE);
    b = pooler.postProcessSubCodeStage2(s);
  }
  EXPECT_TRUE(bitEqual(a, b));
}

TEST_F(Stages, OneNonZeroCellReachesOnlyTheWindowsThatHoldIt) {
  for (int c : {0, 5, 15}) {
    const cv::Mat s = oneCell(c, 30 + c);
    const cv::Mat windows = pooler.postProcessSubCodeStage2(s);
    const auto& lists = windowQuadrantLists();
    cv::Mat unit = s.row(c).clone();
    unit *= 1.0f / static_cast<float>(normL2Float(unit));
    for (int w = 0; w < 16; ++w) {
      // The quadrant that contains cell c, or -1. A cell occurs at most once in a window, so one
      // number is enough.
      int holder = -1;
      for (int q = 0; q < 4; ++q)
        for (int index : lists[4 * w + q])
          if (index == c) holder = q;
      const cv::Mat code = windows.row(w);
      if (holder < 0) {
        EXPECT_EQ(cv::countNonZero(code), 0) << c << " " << w;
        continue;
      }
      // The quadrant block and the total block are the same unit cell code, mapped alike.
      const cv::Mat block = code.colRange(holder * kKD, (holder + 1) * kKD);
      const cv::Mat total = code.colRange(4 * kKD, 5 * kKD);
      EXPECT_TRUE(bitEqual(block, total)) << c << " " << w;
      // Two equal blocks share the unit length, so each has a squared norm of one half and a norm
      // of about 0.707. The cell's nonzero elements appear twice for the same reason.
      EXPECT_NEAR(normL2Float(code), 1.0, 1e-6);
      EXPECT_NEAR(normL2Float(block), std::sqrt(0.5), 1e-6);
      EXPECT_EQ(cv::countNonZero(code), 2 * cv::countNonZero(unit));
    }
  }
}

TEST_F(Stages, AQuadrantBelowTheFloorIsScaledByTheFloorsReciprocal) {
  cv::Mat s = cv::Mat::zeros(16, kKD, CV_32FC1);
  s.at<float>(7, 0) = 3e-14f;  // window 7's quadrants are single cells: 0, 1, 4, 5
  s.at<float>(0, 0) = 4e-14f;
  const auto& lists = windowQuadrantLists();
  // Of the two values set, only the one in cell 0 belongs to this window. Quadrant 0 has a norm of
  // 4e-14, below the floor of 1e-12, so the element is multiplied by about 1e12 and becomes 0.04
  // instead of 1.
  const cv::Mat code = pooler.buildCodeFromSubCodeIdx(&lists[4 * 7], 4, s);
  const cv::Mat reference = referenceWindowCode(&lists[4 * 7], s);
  EXPECT_TRUE(bitEqual(code, reference));
  // Before the power map the quadrant holds 4e-14 * fl(1 / 1e-12), not 1.
  const float scaled = 4e-14f * (1.0f / 1e-12f);
  EXPECT_LT(scaled, 0.1f);
  const cv::Mat total = code.colRange(4 * kKD, 5 * kKD);
  // The other three quadrants are zero, so the total equals quadrant 0 and both map to the same
  // value.
  EXPECT_EQ(code.at<float>(0, 0), total.at<float>(0, 0));
}

TEST_F(Stages, ZeroSubCodeGivesZeroCodesAndOppositeSignsGiveOppositeCodes) {
  pipelineSettings();
  const cv::Mat zero = cv::Mat::zeros(16, kKD, CV_32FC1);
  EXPECT_EQ(cv::countNonZero(pooler.postProcessSubCodeStage1(zero)), 0);
  EXPECT_EQ(cv::countNonZero(pooler.postProcessSubCodeStage2(zero)), 0);
  cv::Mat s = pooltest::randomDescriptors(16, kKD, 8);
  s.at<float>(3, 2) = 0.0f;
  cv::Mat minus = -s;
  // Rounding to nearest is symmetric in sign and the power map works on magnitudes, so negating
  // the input and then the result has to give the same bits.
  const cv::Mat negatedStage1 = -pooler.postProcessSubCodeStage1(minus);
  EXPECT_TRUE(bitEqual(pooler.postProcessSubCodeStage1(s), negatedStage1));
  const cv::Mat negatedStage2 = -pooler.postProcessSubCodeStage2(minus);
  EXPECT_TRUE(bitEqual(pooler.postProcessSubCodeStage2(s), negatedStage2));
  // Element 2 of cell 3 is zero, and with it the element of every window whose list holds
  // only cell 3 there (window 9's quadrant 1).
  EXPECT_EQ(pooler.postProcessSubCodeStage2(s).at<float>(9, kKD + 2), 0.0f);
}

TEST_F(Stages, Stage1FollowsTheKernelMapAndThePostNormalisation) {
  const cv::Mat s = pooltest::randomDescriptors(16, kKD, 12);
  cv::Mat sum = cv::Mat::zeros(1, kKD, CV_32FC1);
  for (int r = 0; r < 16; ++r) sum += s.row(r);
  cv::Mat signedPower(1, kKD, CV_32FC1);
  for (int j = 0; j < kKD; ++j) {
    const float x = sum.at<float>(0, j);
    const volatile float e = static_cast<float>(std::log(static_cast<double>(std::fabs(x)))) * 0.2f;
    const float p = static_cast<float>(std::exp(static_cast<double>(e)));
    signedPower.at<float>(0, j) = x > 0 ? p : -p;
  }
  auto unitLength = [](const cv::Mat& v) {
    cv::Mat u;
    const float n = static_cast<float>(normL2Float(v));
    // The post norm takes its reciprocal in double, where the window codes use a float one; the
    // two can differ in the last bit.
    v.convertTo(u, -1, 1.0 / static_cast<double>(n));
    return u;
  };
  struct Case {
    const char* map;
    const char* post;
    cv::Mat expected;
  };
  // Of the map names listed, only hellinger changes the sum; homker and sqrt give the same result
  // as none.
  const Case cases[] = {
      {"none", "l2", sum},
      {"hellinger", "none", signedPower},
      {"hellinger", "l2", unitLength(signedPower)},
      {"homker", "l2", unitLength(sum)},
      {"sqrt", "none", sum},
  };
  for (const Case& c : cases) {
    pooler.setKernelMap(c.map);
    pooler.setPostNormType(c.post);
    EXPECT_TRUE(bitEqual(pooler.postProcessSubCodeStage1(s), c.expected)) << c.map << " " << c.post;
  }
  pooler.setKernelMap("hellinger");
  pooler.setPostNormType("l1");
  // This case is checked only for its absolute values adding up to 1, within 1e-5, not bit for
  // bit.
  EXPECT_NEAR(cv::norm(pooler.postProcessSubCodeStage1(s), cv::NORM_L1), 1.0, 1e-5);
}

TEST_F(Stages, Stage2NeedsASubCodeAsWideAsTheCodebook) {
  // A wrong shape, here 13 columns instead of 12 and then 15 rows instead of 16, is answered with
  // an empty matrix, so a caller has to test empty().
  EXPECT_TRUE(pooler.postProcessSubCodeStage2(cv::Mat::zeros(16, kKD + 1, CV_32FC1)).empty());
  EXPECT_TRUE(pooler.postProcessSubCodeStage2(cv::Mat::zeros(15, kKD, CV_32FC1)).empty());
  // The rows run from 0 to 15, so 16 is the first index past the end, and the list is refused.
  const std::vector<int> bad[1] = {{16}};
  EXPECT_TRUE(pooler.buildCodeFromSubCodeIdx(bad, 1, cv::Mat::zeros(16, kKD, CV_32FC1)).empty());
}

}  // namespace
