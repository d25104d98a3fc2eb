/*
 * Runs SPMPooler on small synthetic descriptor sets and checks the one-row code it returns, region
 * by region. Each region is a block of kKD columns, with the finest quad cells first and the whole
 * image after them. Expected blocks come from encoding the same descriptors directly with the
 * fixture's encoder and then pooling by hand, and since many comparisons are exact, the order of
 * additions and the rounding steps must match too. The pooler keeps its settings from one call to
 * the next, so a test sets what it depends on before it calls compute. Separate poolers cover the
 * unset budget and computeMultiRegion.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include "kernels/norm_l2.h"
#include "pooling_test_data.h"
#include "spm_pooler.h"
#include "spm_pooler_cells.h"

namespace {

using pooltest::bitEqual;
using pooltest::framesAt;

// One region is 2 * 3 = 6 columns wide, so region r spans columns 6r to 6r + 5.
constexpr int kK = 2, kD = 3, kKD = kK * kD;

class Pyramid : public ::testing::Test {
 protected:
  // Must stay declared before pooler, which is initialised from it: members are constructed in
  // declaration order.
  VLADEncoder encoder = pooltest::makeEncoder(kK, kD, 40);
  SPMPooler pooler{encoder};

  // Raw regions: no normalisation and no map anywhere, so rows are plain sums of codes.
  void rawSettings() {
    // This does not switch off the unit length of the finest quad cells, which is why the tests
    // still pass their expected cells through unitL2.
    pooler.setSubbinNormType("none");
    pooler.setNormType("none");
    pooler.setKernelMap("none");
  }
  cv::Mat encodeAll(const cv::Mat& descriptors) {
    ScopedKDForest forest(encoder.m_mCodebook);
    return encoder.encode(descriptors, forest.get());
  }
  // Returns a view into code, not a copy; clone it before using it as the output of an operation.
  static cv::Mat region(const cv::Mat& code, int r) { return code.colRange(r * kKD, (r + 1) * kKD); }
  // The parameter is a cv::Mat header that shares its data, so the scaling is done in the caller's
  // buffer. The norm is narrowed to float before its reciprocal is taken in double; changing
  // either step can alter the last bits that the tests compare.
  static cv::Mat unitL2(cv::Mat code) {
    float n = static_cast<float>(normL2Float(code));
    // Keeps an all-zero code at zero instead of dividing by zero.
    if (n < 1e-12f) n = 1e-12f;
    code.convertTo(code, -1, 1.0 / static_cast<double>(n));
    return code;
  }
};

TEST_F(Pyramid, OutputLengthCountsQuadLevelsStripsAndTheWholeImage) {
  struct Case {
    int q, h, dim;
  };
  // With q = 2 and h = 3 there are 4 cells, 1 whole image and 3 strips, so 8 regions or 48
  // columns. With q = 4 the levels give 16 + 4 + 1 = 21. A negative strip count adds nothing,
  // hence 5 regions for h = -5.
  const Case cases[] = {{2, 3, 8 * kKD}, {4, 0, 21 * kKD}, {4, 3, 24 * kKD},
                        {8, 0, (64 + 16 + 4 + 1) * kKD}, {2, -5, 5 * kKD}};
  for (const Case& c : cases) {
    pooler.setQuadDivs(c.q);
    pooler.setHorizDivs(c.h);
    EXPECT_EQ(pooler.getOutputDim(), c.dim) << c.q << " " << c.h;
    const cv::Mat code = pooler.compute(320, 240, cv::Mat(), cv::Mat());
    // cv::Size takes the width first: c.dim columns in a single row.
    EXPECT_EQ(code.size(), cv::Size(c.dim, 1)) << c.q << " " << c.h;
    EXPECT_EQ(cv::countNonZero(code), 0);  // no descriptors: all zero, full length
  }
  // "homker" has no map: the length stays what compute returns.
  pooler.setQuadDivs(2);
  pooler.setHorizDivs(3);
  pooler.setKernelMap("homker");
  EXPECT_EQ(pooler.getOutputDim(), 48);
  EXPECT_EQ(pooler.compute(320, 240, cv::Mat(), cv::Mat()).cols, 48);
}

TEST_F(Pyramid, BadQuadDivisionsAndPoolTypesAreReportedOnStandardError) {
  struct Case {
    const char* pool;
    int q;
    std::string message;
  };
  const std::string quad = "quad_divs must be a power of 2\n";
  const std::string type = "pool_type must be either 'sum' or 'max'\n";
  // 1 is refused although it is a power of two, and so are 0 and INT_MIN. The last case has both
  // settings wrong and expects only the pool type message, so that check must come first.
  const Case cases[] = {{"sum", 3, quad}, {"max", 6, quad}, {"sum", 1, quad}, {"sum", 0, quad},
                        {"sum", INT_MIN, quad}, {"avg", 4, type}, {"avg", 3, type}};
  for (const Case& c : cases) {
    pooler.setPoolType(c.pool);
    pooler.setQuadDivs(c.q);
    ::testing::internal::CaptureStderr();
    const cv::Mat code = pooler.compute(320, 240, cv::Mat(), cv::Mat());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.pool << " " << c.q;
    EXPECT_TRUE(code.empty());
    if (c.message == quad) {
      ::testing::internal::CaptureStderr();
      // The length query makes the same check on its own: it returns 0 and prints the message
      // again.
      EXPECT_EQ(pooler.getOutputDim(), 0);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), quad);
    }
  }
}

TEST_F(Pyramid, CoarseCellsAndTheWholeImagePoolTheFinestCells) {
  rawSettings();
  pooler.setQuadDivs(4);
  pooler.setHorizDivs(0);
  // One descriptor in each of four finest cells of the 2 x 2 cell (A', B') = (1, 0).
  const cv::Mat d = pooltest::randomDescriptors(5, kD, 3);
  // Cells measure 80 by 60 here. Position (170, 10) has A = 2 and B = 0, hence row 8, while (10,
  // 230) has A = 0 and B = 3, hence row 3. The last descriptor lies outside the coarse cell and
  // shows up only in the whole image.
  const cv::Mat frames = framesAt({{170, 10}, {250, 10}, {170, 70}, {250, 70}, {10, 230}});
  for (const char* pool : {"sum", "max"}) {
    pooler.setPoolType(pool);
    const cv::Mat code = pooler.compute(320, 240, d, frames);
    ASSERT_EQ(code.cols, 21 * kKD);
    // Finest cells (A, B) in row 4A + B, each brought to unit length.
    const int rows[5] = {8, 12, 9, 13, 3};
    cv::Mat cells[5];
    for (int i = 0; i < 5; ++i) {
      cells[i] = unitL2(encodeAll(d.row(i).clone()));
      EXPECT_TRUE(bitEqual(region(code, rows[i]), cells[i])) << pool << " " << i;
    }
    cv::Mat expected;
    if (std::string(pool) == "sum") {
      expected = cv::Mat::zeros(1, kKD, CV_32FC1);
      // Float addition depends on order, so the children are added as rows 8, 12, 9, 13, unlike
      // the ascending order used for the whole image.
      for (int i = 0; i < 4; ++i) expected += cells[i];
    } else {
      // Without the clone, cv::max would overwrite cells[0], which shares its data.
      expected = cells[0].clone();
      for (int i = 1; i < 4; ++i) cv::max(expected, cells[i], expected);
    }
    EXPECT_TRUE(bitEqual(region(code, 16 + 2 * 1 + 0), expected)) << pool;
    EXPECT_EQ(cv::countNonZero(region(code, 16)), 0);  // (0, 0): all children empty
    cv::Mat whole = cv::Mat::zeros(1, kKD, CV_32FC1);
    if (std::string(pool) == "sum") {
      for (int i : {4, 0, 2, 1, 3}) whole += cells[i];  // rows 3, 8, 9, 12, 13 in ascending order
    } else {
      // The maximum also runs over the eleven empty cells, whose zeros replace any negative
      // maximum. In the coarse cell above all four children are occupied, so negative values can
      // remain there.
      whole = region(code, 0).clone();
      for (int r = 1; r < 16; ++r) cv::max(whole, region(code, r), whole);
    }
    EXPECT_TRUE(bitEqual(region(code, 20), whole)) << pool;
  }
}

TEST_F(Pyramid, StripsAreRawBandsOfTruncatedHeight) {
  pooler.setSubbinNormType("none");
  pooler.setNormType("none");
  pooler.setKernelMap("none");
  pooler.setQuadDivs(2);
  pooler.setHorizDivs(3);
  // sizeB 320: strips of 106 rows; 318 is in strip 2, 319 and 320 in none.
  const cv::Mat d = pooltest::randomDescriptors(4, kD, 9);
  // 320 / 3 is cut to 106. Position 106 closes strip 0 and 318 = 3 * 106 closes strip 2, which
  // leaves strip 1 empty. With four finest cells in front, the strips are regions 4 to 6.
  const cv::Mat frames = framesAt({{5, 106}, {5, 318}, {5, 319}, {5, 320}});
  const cv::Mat code = pooler.compute(200, 320, d, frames);
  EXPECT_TRUE(bitEqual(region(code, 4), encodeAll(d.row(0).clone())));
  EXPECT_EQ(cv::countNonZero(region(code, 5)), 0);
  EXPECT_TRUE(bitEqual(region(code, 6), encodeAll(d.row(1).clone())));
  // The finest cells have unit length, the strips keep their raw sums.
  EXPECT_NEAR(normL2Float(region(code, 0)), 1.0, 1e-6);
  // 273 * (1 / 91) comes out just above 3 in double precision, which puts 273 past the last strip,
  // while 272 stays in strip 2.
  EXPECT_EQ(stripsOfFrames(273, 3, framesAt({{1, 273}, {1, 272}}), 2), (std::vector<int>{-1, 2}));
  EXPECT_EQ(stripsOfFrames(2, 3, framesAt({{1, 1}}), 1), (std::vector<int>{-1}));  // height 0
}

TEST_F(Pyramid, PositionsAtTheEdgesOfTheFirstAxis) {
  rawSettings();
  pooler.setQuadDivs(4);
  pooler.setHorizDivs(0);
  const cv::Mat d = pooltest::randomDescriptors(3, kD, 5);
  // 364 / 4 = 91: 273 lies in A = 3; a position equal to sizeA in A = 3; 0 in no cell.
  const cv::Mat code = pooler.compute(364, 240, d, framesAt({{273, 1}, {364, 61}, {0, 1}}));
  EXPECT_TRUE(bitEqual(region(code, 12), unitL2(encodeAll(d.row(0).clone()))));
  // 364 closes the last quarter of the first axis, and 61 is just past the first 60 of the second:
  // row 4 * 3 + 1 = 13.
  EXPECT_TRUE(bitEqual(region(code, 13), unitL2(encodeAll(d.row(1).clone()))));
  EXPECT_EQ(cv::countNonZero(region(code, 0)), 0);
  EXPECT_EQ(cv::countNonZero(code.colRange(0, 12 * kKD)), 0);
}

TEST_F(Pyramid, NormalisationsAndTheKernelMapFollowTheirSettings) {
  pooler.setQuadDivs(2);
  pooler.setHorizDivs(1);
  const cv::Mat d = pooltest::randomDescriptors(30, kD, 6);
  const cv::Mat frames = pooltest::gridFrames(60, 50, 11);
  ASSERT_EQ(frames.rows, 30);
  pooler.setSubbinNormType("l2");
  pooler.setNormType("none");
  pooler.setKernelMap("none");
  pooler.setPostNormType("l2");
  const cv::Mat regions = pooler.compute(60, 50, d, frames);
  // Four cells, one strip and the whole image make six regions. Each has unit length, so the full
  // code has norm sqrt(6).
  for (int r = 0; r < 6; ++r) EXPECT_NEAR(normL2Float(region(regions, r)), 1.0, 1e-6) << r;
  EXPECT_NEAR(normL2Float(regions), std::sqrt(6.0), 1e-5);  // kernel map "none": no post norm

  pooler.setKernelMap("other");  // no map, but the post normalisation applies
  const cv::Mat post = pooler.compute(60, 50, d, frames);
  EXPECT_NEAR(normL2Float(post), 1.0, 1e-6);

  pooler.setSubbinNormType("none");
  pooler.setNormType("l1");
  pooler.setKernelMap("hellinger");
  pooler.setPostNormType("none");
  const cv::Mat mapped = pooler.compute(60, 50, d, frames);
  // Repeats the call without the map to get its input, so the two codes can be compared element by
  // element.
  pooler.setKernelMap("none");
  const cv::Mat l1 = pooler.compute(60, 50, d, frames);
  EXPECT_NEAR(cv::norm(l1, cv::NORM_L1), 1.0, 1e-5);
  for (int j = 0; j < l1.cols; ++j) {
    const float x = l1.at<float>(0, j);
    const float y = mapped.at<float>(0, j);
    EXPECT_EQ(x == 0.0f, y == 0.0f);
    EXPECT_EQ(x < 0.0f, y < 0.0f);
    // The map raises the magnitude to the power 0.2 and keeps the sign: -0.00032 becomes -0.2, and
    // zero stays zero.
    EXPECT_NEAR(std::fabs(y), std::pow(std::fabs(x), 0.2f), 1e-5f);
  }
}

TEST_F(Pyramid, AnUnsetBudgetGivesAnAllZeroCode) {
  // Descriptors are supplied here, so the zeros come from the encoder's budget of -1 and not from
  // empty input. The length is still 8 * 6 = 48.
  SPMPooler unset{pooltest::makeEncoder(kK, kD, 40, -1)};
  unset.setQuadDivs(2);
  unset.setHorizDivs(3);
  const cv::Mat code = unset.compute(60, 50, pooltest::randomDescriptors(30, kD, 6),
                                     pooltest::gridFrames(60, 50, 11));
  ASSERT_EQ(code.cols, 48);
  EXPECT_EQ(cv::countNonZero(code), 0);
}

TEST_F(Pyramid, MultiRegionEqualsTheWindowStageOfTheSubCode) {
  SPMPooler big{pooltest::makeEncoder(5, 4, 2)};
  const cv::Mat d = pooltest::randomDescriptors(300, 4, 7);
  const cv::Mat frames = pooltest::gridFrames(123, 91, 6);
  const cv::Mat f = frames.rowRange(0, 300);
  const cv::Mat twoStage = big.postProcessSubCodeStage2(big.computeSubCode(123, 91, d, f));
  const cv::Mat oneCall = big.computeMultiRegion(123, 91, d, f);
  // Sixteen rows of five blocks, each block holding 5 * 4 = 20 values.
  ASSERT_EQ(oneCall.size(), cv::Size(5 * 20, 16));
  EXPECT_TRUE(bitEqual(oneCall, twoStage));
  big.setPoolType("max");
  // The pool type is checked on this path but does not change the numbers: "max" gives the same
  // result as "sum", while "avg" is refused.
  EXPECT_TRUE(bitEqual(big.computeMultiRegion(123, 91, d, f), oneCall));
  big.setPoolType("avg");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(big.computeMultiRegion(123, 91, d, f).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "pool_type must be either 'sum' or 'max'\n");
  big.setPoolType("sum");
  const cv::Mat none = big.computeMultiRegion(123, 91, cv::Mat(), cv::Mat());
  ASSERT_EQ(none.size(), cv::Size(100, 16));
  EXPECT_EQ(cv::countNonZero(none), 0);
}

}  // namespace
