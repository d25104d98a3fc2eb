// The projection that multiplies one row of zero bytes for all of them: the same bits as the
// product of the whole descriptor matrix, wherever the zero rows lie and whatever the
// projection holds (infinities and NaN make the zero rows' products NaN, alike for all of them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "phow/phow_extraction.h"
#include "phow/phow_extractor.h"
#include "phow/test_images.h"
#include "support/mat_fill.h"
#include "support/random_data.h"

namespace {

bool sameBits(const cv::Mat& a, const cv::Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  for (int r = 0; r < a.rows; ++r) {
    if (std::memcmp(a.ptr(r), b.ptr(r), a.cols * a.elemSize()) != 0) return false;
  }
  return true;
}

cv::Mat descriptorBytes(int rows, const std::vector<int>& zeroRows, uint32_t seed) {
  std::mt19937 gen(seed);
  cv::Mat bytes(rows, 128, CV_8U);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 128; ++c) bytes.at<unsigned char>(r, c) = static_cast<unsigned char>(gen() % 256);
  }
  for (int r : zeroRows) bytes.row(r).setTo(0);
  // A row that is zero but for its last byte stays apart.
  if (rows > 3) {
    bytes.row(3).setTo(0);
    bytes.at<unsigned char>(3, 127) = 1;
  }
  return bytes;
}

std::vector<const PhowKernels*> kernelForms() {
#if PELLUCOR_HAVE_VECTOR
  return {&phowKernels_portable(), &phowKernels_vector()};
#else
  return {&phowKernels_portable()};
#endif
}

TEST(PhowProjection, SharedZeroRowsGiveTheWholeProductsBits) {
  struct Case {
    int rows;
    std::vector<int> zeroRows;
  };
  const Case cases[] = {{1, {0}},         {1, {}},        {2, {0, 1}},           {9, {0, 8}},
                        {131, {5, 6, 7, 130}}, {300, {}}, {300, {0, 1, 2, 150, 299}}};
  cv::Mat finite = testsupport::randomMatrix(128, 24, 3);
  cv::Mat special = finite.clone();
  special.at<float>(7, 2) = INFINITY;
  special.at<float>(9, 5) = NAN;
  special.at<float>(11, 6) = -INFINITY;
  for (const PhowKernels* k : kernelForms()) {
    for (const cv::Mat& reducer : {finite, special}) {
      for (const Case& c : cases) {
        const cv::Mat bytes = descriptorBytes(c.rows, c.zeroRows, c.rows);
        cv::Mat values, want;
        bytes.convertTo(values, CV_32F);
        ASSERT_EQ(k->product(values, reducer, 1.0, cv::Mat(), 0.0, want), 0);
        cv::Mat got;
        ASSERT_EQ(projectSharingZeroRows(*k, bytes, reducer, got), 0);
        EXPECT_TRUE(sameBits(got, want)) << c.rows << " rows";
      }
    }
  }
}

TEST(PhowProjection, ExtractionDoesNotDependOnWhatNewMatricesHeld) {
  // The row-by-row dense SIFT writes every byte and frame, the projection every row.
  const std::vector<float> img = phowtest::naturalImage(120, 90, 7);
  for (int bin : {4, 8}) {
    PhowExtractor e;
    e.setStride(6);
    e.setBinSize(&bin, 1);
    e.setReducerMatrix(testsupport::randomMatrix(128, 16, 9));
    cv::Mat framesA, descriptorsA, framesB, descriptorsB;
    {
      testsupport::ScopedMatFill fill(0x11);
      ASSERT_EQ(e.compute(img.data(), 120, 90, framesA, descriptorsA), 0);
    }
    {
      testsupport::ScopedMatFill fill(0xEE);
      ASSERT_EQ(e.compute(img.data(), 120, 90, framesB, descriptorsB), 0);
    }
    ASSERT_GT(descriptorsA.rows, 0);
    EXPECT_TRUE(sameBits(framesA, framesB)) << "bin " << bin;
    EXPECT_TRUE(sameBits(descriptorsA, descriptorsB)) << "bin " << bin;
  }
}

TEST(PhowProjection, AllRowsZeroGiveOneRowRepeated) {
  const cv::Mat bytes = cv::Mat::zeros(50, 128, CV_8U);
  const cv::Mat reducer = testsupport::randomMatrix(128, 16, 4);
  cv::Mat got;
  ASSERT_EQ(projectSharingZeroRows(phowKernels_portable(), bytes, reducer, got), 0);
  ASSERT_EQ(got.size(), cv::Size(16, 50));
  for (int r = 1; r < 50; ++r) EXPECT_EQ(std::memcmp(got.ptr(r), got.ptr(0), 16 * sizeof(float)), 0);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(got.at<float>(0, c), 0.0f);
}

}  // namespace
