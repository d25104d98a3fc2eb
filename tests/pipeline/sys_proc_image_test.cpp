#include "sys_proc_image.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <vector>

namespace {

// A smooth pattern with some texture, so that resampling differences show.
cv::Mat patternImage(int rows, int cols, uint32_t seed) {
  cv::Mat m(rows, cols, CV_8UC1);
  uint32_t s = seed;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      s = s * 1664525u + 1013904223u;
      m.at<uint8_t>(r, c) = static_cast<uint8_t>((r * 3 + c * 5 + ((s >> 24) & 31)) & 255);
    }
  return m;
}

TEST(ScaledImageSize, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(scaledImageSize(1001, 1024.0 / 2048), 501);
  EXPECT_EQ(scaledImageSize(501, 320.0 / 1024), 157);  // 156.5625
  EXPECT_EQ(scaledImageSize(480, 320.0 / 640), 240);
  EXPECT_EQ(scaledImageSize(2048, 1024.0 / 2048), 1024);
  EXPECT_EQ(scaledImageSize(1, 0.4), 0);
  EXPECT_EQ(scaledImageSize(1 << 30, 320.0), -1);
}

struct WorkingHeightCase {
  int cols, rows;
  int expectCols, expectRows;
};

class WorkingHeight : public ::testing::TestWithParam<WorkingHeightCase> {};

TEST_P(WorkingHeight, EndsWith320RowsAndTheRoundedWidth) {
  const WorkingHeightCase& c = GetParam();
  cv::Mat image = patternImage(c.rows, c.cols, 7);
  ASSERT_EQ(scaleToWorkingHeight(image), 0);
  EXPECT_EQ(image.cols, c.expectCols);
  EXPECT_EQ(image.rows, c.expectRows);
  EXPECT_EQ(image.type(), CV_8UC1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WorkingHeight,
                         ::testing::Values(WorkingHeightCase{480, 640, 240, 320},
                                           WorkingHeightCase{1001, 2048, 157, 320},  // via 501 x 1024
                                           WorkingHeightCase{133, 100, 426, 320},    // enlarged
                                           WorkingHeightCase{427, 320, 427, 320},
                                           WorkingHeightCase{1365, 1024, 427, 320}));

TEST(ResizeImageByFactor, MapsPixelsByTheFactorNotByTargetOverSource) {
  // 1001 x 2048 halved: 501 columns. Mapped by the factor, the first 500 columns are the
  // library's own resize by 0.5 (which makes 500 columns).
  const cv::Mat source = patternImage(2048, 1001, 3);
  cv::Mat ours = source.clone();
  ASSERT_EQ(resizeImageByFactor(ours, 0.5), 0);
  ASSERT_EQ(ours.size(), cv::Size(501, 1024));
  cv::Mat library;
  cv::resize(source, library, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
  ASSERT_EQ(library.size(), cv::Size(500, 1024));
  EXPECT_EQ(cv::countNonZero(ours.colRange(0, 500) != library), 0);

  // A non-dyadic factor: 501 x 1024 by 320 / 1024 gives 157 columns.
  cv::Mat second = ours.clone();
  ASSERT_EQ(resizeImageByFactor(second, 320.0 / 1024), 0);
  ASSERT_EQ(second.size(), cv::Size(157, 320));
  cv::Mat libraryFactor;
  cv::resize(ours, libraryFactor, cv::Size(), 320.0 / 1024, 320.0 / 1024, cv::INTER_LINEAR);
  ASSERT_EQ(libraryFactor.size(), cv::Size(157, 320));  // 156.5625 rounds up either way
  EXPECT_EQ(cv::countNonZero(second != libraryFactor), 0);
}

TEST(ResizeImageByFactor, AWidthThatRoundsToZeroFails) {
  cv::Mat image = patternImage(1000, 1, 1);
  EXPECT_EQ(resizeImageByFactor(image, 320.0 / 1000), 3);
  EXPECT_EQ(image.size(), cv::Size(1, 1000));
}

TEST(MakeGreyImage, ThreeEqualChannelsGiveTheirChannel) {
  const cv::Mat grey = patternImage(31, 17, 5);
  cv::Mat bgr;
  cv::merge(std::vector<cv::Mat>{grey, grey, grey}, bgr);
  cv::Mat out;
  ASSERT_EQ(makeGreyImage(bgr.data, 17, 31, 3, out), 0);
  ASSERT_EQ(out.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero(out != grey), 0);
  ASSERT_EQ(makeGreyImage(grey.data, 17, 31, 1, out), 0);
  EXPECT_EQ(cv::countNonZero(out != grey), 0);
}

TEST(MakeGreyImage, ABufferBeyondA32BitByteCountFails) {
  unsigned char pixel = 0;
  cv::Mat out;
  EXPECT_EQ(makeGreyImage(&pixel, 65536, 65536, 1, out), 3);
  EXPECT_EQ(makeGreyImage(&pixel, 40000, 20000, 3, out), 3);
  EXPECT_TRUE(out.empty());
}

TEST(MakeTransposedFloatImage, HoldsTheUprightImageColumnByColumn) {
  const cv::Mat grey = patternImage(5, 3, 9);
  const cv::Mat f = makeTransposedFloatImage(grey);
  ASSERT_EQ(f.type(), CV_32FC1);
  ASSERT_EQ(f.size(), cv::Size(5, 3));
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(f.at<float>(c, r), grey.at<uint8_t>(r, c));
}

}  // namespace
