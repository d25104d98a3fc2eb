/*
 * Checks how frame positions are assigned to a 4 x 4 grid, and how SPMPooler turns that grid into
 * a sub-code with one row per cell. The grid tests pin down the boundaries through cellOf, and the
 * sub-code tests reuse it to collect each cell's descriptors, encode them directly and compare the
 * result with the matching row. The rest covers refused input, merging two sub-codes and replacing
 * the encoder.
 */
#include "spm_pooler.h"

#include <gtest/gtest.h>

#include "pooling_test_data.h"
#include "spm_pooler_cells.h"

namespace {

using pooltest::bitEqual;
using pooltest::framesAt;

// Sends a single position through the grid and returns 4 * A + B, or -1 when it lies in no cell.
int cellOf(int sizeA, int sizeB, double a, double b) {
  return gridCellsOfFrames(sizeA, sizeB, 4, framesAt({{a, b}}), 1)[0];
}

TEST(GridCells, QuartersAreOpenBelowAndClosedAbove) {
  // Quarters are 80 wide: 80 still belongs to quarter 0 and 81 starts quarter 1, so (80, 81) is
  // cell 4 * 0 + 1. The next line swaps the axes and gives 4.
  EXPECT_EQ(cellOf(320, 320, 80, 81), 1);
  EXPECT_EQ(cellOf(320, 320, 81, 80), 4);
  EXPECT_EQ(cellOf(320, 320, 1, 1), 0);
  EXPECT_EQ(cellOf(320, 320, 320, 320), 15);
  EXPECT_EQ(cellOf(320, 240, 241, 61), 4 * 3 + 1);
  // Outside the grid: at or below 0, or past the size.
  EXPECT_EQ(cellOf(320, 320, 0, 10), -1);
  EXPECT_EQ(cellOf(320, 320, 10, -3), -1);
  EXPECT_EQ(cellOf(320, 320, 321, 10), -1);
  EXPECT_EQ(cellOf(320, 320, std::nan(""), 10), -1);
  EXPECT_EQ(cellOf(0, 320, 10, 10), -1);
}

// Quarters of 364 are 91 wide. An exact quotient of 3 would close quarter 2 and give cell 8; the
// rounded product lies just above 3 and gives 4 * 3 + 0 = 12.
TEST(GridCells, TheRoundedReciprocalDecidesOnABoundary) {
  // 273 * (1 / 91) is 3.0000000000000004 in double precision: quarter 3, not 2.
  EXPECT_EQ(cellOf(364, 320, 273, 1), 12);
}

class SubCode : public ::testing::Test {
 protected:
  VLADEncoder encoder = pooltest::makeEncoder(6, 5, 21);
  SPMPooler pooler{encoder};
};

TEST_F(SubCode, NoDescriptorsGiveSixteenZeroRows) {
  const cv::Mat s = pooler.computeSubCode(320, 240, cv::Mat(), cv::Mat());
  ASSERT_EQ(s.size(), cv::Size(30, 16));
  ASSERT_EQ(s.type(), CV_32FC1);
  EXPECT_EQ(cv::countNonZero(s), 0);
}

TEST_F(SubCode, EachCellHoldsTheCodeOfItsOwnDescriptorsInAscendingOrder) {
  // Descriptors spread over all cells except cell 6, in scrambled cell order.
  std::vector<cv::Point2d> positions;
  for (int k = 0; k < 90; ++k) {
    // 7 and 16 share no factor, so sixteen successive k reach every cell once, out of order.
    const int cell = (k * 7) % 16;
    if (cell == 6) continue;
    // The offsets stay within 1 to 79 and 1 to 59, clear of the cell edges. For k = 1 the cell is
    // 7 and the position is (82, 182).
    positions.emplace_back((cell / 4) * 80 + 1 + k % 79, (cell % 4) * 60 + 1 + k % 59);
  }
  const int n = static_cast<int>(positions.size());
  const cv::Mat descriptors = pooltest::randomDescriptors(n, 5, 4);
  const cv::Mat frames = framesAt(positions);
  const cv::Mat s = pooler.computeSubCode(320, 240, descriptors, frames);
  ASSERT_EQ(s.size(), cv::Size(30, 16));

  ScopedKDForest forest(encoder.m_mCodebook);
  ASSERT_TRUE(forest.built());
  for (int c = 0; c < 16; ++c) {
    // Filled in ascending k, because the exact comparison below also depends on the order in which
    // descriptors are encoded.
    cv::Mat members;
    for (int k = 0; k < n; ++k)
      if (cellOf(320, 240, positions[k].x, positions[k].y) == c) members.push_back(descriptors.row(k));
    if (c == 6) {
      EXPECT_TRUE(members.empty());
      EXPECT_EQ(cv::countNonZero(s.row(c)), 0);
      continue;
    }
    const cv::Mat expected = encoder.encode(members, forest.get());
    EXPECT_TRUE(bitEqual(s.row(c), expected)) << "cell " << c;
  }
}

TEST_F(SubCode, AllDescriptorsInOneCellGiveTheirWholeCodeInThatRow) {
  const cv::Mat descriptors = pooltest::randomDescriptors(40, 5, 8);
  std::vector<cv::Point2d> positions(40, cv::Point2d(100, 170));  // a = 1, b = 2: cell 6
  const cv::Mat s = pooler.computeSubCode(320, 240, descriptors, framesAt(positions));
  ScopedKDForest forest(encoder.m_mCodebook);
  EXPECT_TRUE(bitEqual(s.row(6), encoder.encode(descriptors, forest.get())));
  EXPECT_EQ(cv::countNonZero(s.rowRange(0, 6)), 0);
  EXPECT_EQ(cv::countNonZero(s.rowRange(7, 16)), 0);
}

TEST_F(SubCode, InputsThatDoNotFitOrNoCodebookGiveAnEmptyResult) {
  const cv::Mat descriptors = pooltest::randomDescriptors(4, 5, 8);
  const cv::Mat frames = pooltest::gridFrames(20, 20, 10);
  // The clone makes the four columns a matrix of their own, so the width, 4 instead of 5, is the
  // only mismatch.
  EXPECT_TRUE(pooler.computeSubCode(20, 20, descriptors.colRange(0, 4).clone(), frames).empty());
  // Three frames for four descriptors.
  EXPECT_TRUE(pooler.computeSubCode(20, 20, descriptors, frames.rowRange(0, 3)).empty());
  cv::Mat floatFrames;
  frames.convertTo(floatFrames, CV_32F);
  EXPECT_TRUE(pooler.computeSubCode(20, 20, descriptors, floatFrames).empty());
  // The braces matter: with parentheses this line would declare a function.
  SPMPooler noCodebook{VLADEncoder()};
  EXPECT_TRUE(noCodebook.computeSubCode(20, 20, descriptors, frames).empty());
}

TEST_F(SubCode, MergeAddsCellByCellAndIsSymmetric) {
  const cv::Mat a = pooltest::randomDescriptors(16, 30, 2);
  const cv::Mat b = pooltest::randomDescriptors(16, 30, 3);
  const cv::Mat zero = cv::Mat::zeros(16, 30, CV_32FC1);
  EXPECT_TRUE(bitEqual(pooler.mergeSubCode(a, zero), a));
  EXPECT_TRUE(bitEqual(pooler.mergeSubCode(a, b), pooler.mergeSubCode(b, a)));
  cv::Mat sum = a + b;
  EXPECT_TRUE(bitEqual(pooler.mergeSubCode(a, b), sum));
  // Sub-codes of different heights give an empty result, not a partial sum.
  EXPECT_TRUE(pooler.mergeSubCode(a, b.rowRange(0, 15)).empty());
}

TEST_F(SubCode, SetEncoderSharesTheCodebook) {
  VLADEncoder other = pooltest::makeEncoder(3, 5, 99);
  pooler.setEncoder(other);
  const cv::Mat s = pooler.computeSubCode(320, 240, cv::Mat(), cv::Mat());
  // The row length follows the new codebook: 3 * 5 = 15 columns instead of 30.
  EXPECT_EQ(s.cols, 15);
  pooler.setEncoder(other);  // the pooler's own codebook again: unchanged
  EXPECT_EQ(pooler.computeSubCode(320, 240, cv::Mat(), cv::Mat()).cols, 15);
}

}  // namespace
