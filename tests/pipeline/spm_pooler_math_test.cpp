/*
 * Pins down the rounding of the arithmetic behind the codes: absolute power, scaling by a factor
 * and normalisation. Expected values repeat the same float and double steps and are mostly
 * compared exactly, because a change of precision in one step can alter the last bits. matAbsPow
 * returns its result, while the scaling and normalising functions change the matrix they are
 * given.
 */
#include "spm_pooler_math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "support/float_bits.h"
#include "support/random_data.h"

namespace {

cv::Mat rowOf(const std::vector<float>& v) {
  // The inner header only borrows the vector's memory, hence the const_cast; clone makes an owned
  // copy, so the vector may be a temporary and is not written to.
  return cv::Mat(1, static_cast<int>(v.size()), CV_32FC1, const_cast<float*>(v.data())).clone();
}

using testsupport::bitsOf;

TEST(MatAbsPow, FollowsTheSinglePrecisionLogAndExpComposition) {
  // 4099 is 8 * 512 + 3, so a loop working in blocks of 4 or 8 also has a tail to handle.
  std::vector<float> v = testsupport::randomFloats(4099, 11, -300.0f, 300.0f);
  v[0] = 1.0f;
  v[1] = -1.0f;
  v[2] = 32.0f;
  cv::Mat m = rowOf(v);
  cv::Mat p = matAbsPow(m, 0.2);
  ASSERT_EQ(p.type(), CV_32FC1);
  ASSERT_EQ(p.cols, m.cols);
  for (int i = 0; i < m.cols; ++i) {
    volatile float l = static_cast<float>(std::log(static_cast<double>(std::fabs(v[i]))));
    volatile float e = l * 0.2f;
    float expected = static_cast<float>(std::exp(static_cast<double>(e)));
    ASSERT_EQ(bitsOf(p.at<float>(0, i)), bitsOf(expected)) << "element " << i;
  }
  EXPECT_EQ(p.at<float>(0, 0), 1.0f);
  EXPECT_EQ(p.at<float>(0, 1), 1.0f);
}

TEST(MatAbsPow, ZeroStaysZeroAndTheSignIsIgnored) {
  cv::Mat m = rowOf({0.0f, -0.0f, 5.5f, -5.5f});
  cv::Mat p = matAbsPow(m, 0.2);
  // All bits zero means positive zero, so -0.0 loses its sign as well.
  EXPECT_EQ(bitsOf(p.at<float>(0, 0)), 0u);
  EXPECT_EQ(bitsOf(p.at<float>(0, 1)), 0u);
  EXPECT_EQ(bitsOf(p.at<float>(0, 2)), bitsOf(p.at<float>(0, 3)));
  EXPECT_GT(p.at<float>(0, 2), 1.0f);
}

TEST(MatAbsPow, ReadsRowsThroughTheirStep) {
  std::vector<float> v = testsupport::randomFloats(6 * 10, 3, -4.0f, 4.0f);
  cv::Mat big(6, 10, CV_32FC1, v.data());
  // Takes 5 of the 10 columns from row 1, column 2, so the rows have gaps between them, unlike
  // those of the clone.
  cv::Mat part = big(cv::Rect(2, 1, 5, 4));
  cv::Mat p = matAbsPow(part, 0.2);
  cv::Mat q = matAbsPow(part.clone(), 0.2);
  ASSERT_EQ(p.size(), cv::Size(5, 4));
  EXPECT_EQ(cv::countNonZero(p != q), 0);
}

TEST(ScaleCode, MultipliesByTheFactorRoundedToSinglePrecision) {
  std::vector<float> v = testsupport::randomFloats(1000, 5, -50.0f, 50.0f);
  cv::Mat m = rowOf(v);
  const double factor = 1.0 / 3.0;
  scaleCode(m, factor);
  // One third is inexact, so rounding the factor before multiplying can differ from a product
  // formed in double.
  const float f = static_cast<float>(factor);
  for (int i = 0; i < m.cols; ++i) {
    volatile float expected = v[i] * f;
    ASSERT_EQ(bitsOf(m.at<float>(0, i)), bitsOf(expected)) << i;
  }
}

TEST(NormalizeCodeByType, DividesThroughTheDoubleReciprocalWithTheEpsilonFloor) {
  cv::Mat m = rowOf({3.0f, -4.0f});
  normalizeCodeByType(m, "l2");
  EXPECT_EQ(m.at<float>(0, 0), 3.0f * static_cast<float>(1.0 / 5.0));
  EXPECT_EQ(m.at<float>(0, 1), -4.0f * static_cast<float>(1.0 / 5.0));

  cv::Mat l1 = rowOf({3.0f, -4.0f});
  normalizeCodeByType(l1, "l1");
  EXPECT_EQ(l1.at<float>(0, 0), 3.0f * static_cast<float>(1.0 / 7.0));

  // The norm of 1e-9 is below FLT_EPSILON, so the floor takes its place and the element becomes
  // about 0.0084 instead of 1.
  cv::Mat tiny = rowOf({1e-9f, 0.0f});
  normalizeCodeByType(tiny, "l2");
  EXPECT_EQ(tiny.at<float>(0, 0), 1e-9f * static_cast<float>(1.0 / static_cast<double>(FLT_EPSILON)));

  cv::Mat none = rowOf({3.0f, -4.0f});
  // The type name is case-sensitive: L2 is not l2, and the code stays unscaled.
  normalizeCodeByType(none, "L2");
  EXPECT_EQ(none.at<float>(0, 0), 3.0f);

  cv::Mat zero = cv::Mat::zeros(1, 8, CV_32FC1);
  normalizeCodeByType(zero, "l2");
  EXPECT_EQ(cv::countNonZero(zero), 0);
}

TEST(NormalizeCodeL2Reciprocal, MultipliesByTheSinglePrecisionReciprocal) {
  cv::Mat m = rowOf({3.0f, -4.0f});
  normalizeCodeL2Reciprocal(m, FLT_EPSILON);
  // Here the reciprocal is taken in float, not in double as normalizeCodeByType does.
  const float s = 1.0f / 5.0f;
  EXPECT_EQ(m.at<float>(0, 0), 3.0f * s);

  // Below the floor the code is scaled by 1 / floor and does not reach unit length.
  cv::Mat tiny = rowOf({3e-14f, 4e-14f});
  normalizeCodeL2Reciprocal(tiny, 1e-12f);
  const float inv = 1.0f / 1e-12f;
  EXPECT_EQ(tiny.at<float>(0, 0), 3e-14f * inv);
  // The norm of 3e-14 and 4e-14 is 5e-14, which the factor of about 1e12 raises only to 0.05.
  EXPECT_LT(codeNormL2(tiny), 0.1f);
}

}  // namespace
