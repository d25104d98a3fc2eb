/*
 * Checks the float sum of squares and the norm built on it. referenceSum() writes out the expected
 * order: blocks of 32 values in single precision over eight lanes, the rest in double. sumOf()
 * calls the kernel, which adds to the value already in its result. Small cases pin down one
 * rounding rule each, a sweep covers lengths 0 to 100, and normL2Float() is compared with the
 * square root of the sum or with cv::norm.
 */
#include "kernels/norm_l2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/forms_tester.h"
#include "support/random_data.h"

namespace {

// The grouping written out element by element: lane l of accumulator (g % 2) takes
// x[b + 4g + l]; the tail squares are added in double.
double referenceSum(const std::vector<float>& x, double start) {
  const int n = static_cast<int>(x.size());
  // Rounds down to a multiple of 32: n = 45 gives 32 and leaves 13 values for the tail.
  const int nb = n & ~31;
  float q[2][4] = {};
  for (int b = 0; b < nb; b += 32)
    for (int g = 0; g < 8; ++g)
      for (int l = 0; l < 4; ++l) {
        // volatile forces the square to be rounded to float before it is added, which rules out a
        // fused multiply-add.
        volatile float sq = x[b + 4 * g + l] * x[b + 4 * g + l];
        q[g % 2][l] = q[g % 2][l] + sq;
      }
  float r0 = q[0][0] + q[1][0], r1 = q[0][1] + q[1][1];
  float r2 = q[0][2] + q[1][2], r3 = q[0][3] + q[1][3];
  float a = r0 + r2, c = r1 + r3;
  float s = a + c;
  double t = 0.0;
  for (int k = nb; k < n; ++k) {
    volatile float sq = x[k] * x[k];
    t += sq;
  }
  // The caller's value joins the double tail first and the block sum comes last; another order
  // could round differently.
  return (t + start) + s;
}

double sumOf(const std::vector<float>& x, double start = 0.0) {
  double r = start;
  EXPECT_EQ(normL2_neon_32f(x.data(), nullptr, &r, static_cast<int>(x.size()), 1), 0);
  return r;
}

// Below 32 values no block runs. The squares are rounded to float, but their sum is kept in
// double.
TEST(NormL2, ThirtyOneValuesGoThroughTheDoubleTail) {
  std::vector<float> x = testsupport::randomFloats(31, 1);
  double expect = 0.0;
  for (float v : x) expect += static_cast<double>(v * v);
  EXPECT_EQ(sumOf(x), expect);
}

TEST(NormL2, ThirtyTwoOnesSumToThirtyTwo) {
  std::vector<float> x(32, 1.0f);
  EXPECT_EQ(sumOf(x), 32.0);
  cv::Mat m(1, 32, CV_32F, x.data());
  EXPECT_EQ(normL2Float(m), std::sqrt(32.0));
}

TEST(NormL2, ThirtyThirdValueIsAddedInDouble) {
  std::vector<float> x(33, 1.0f);
  // The square is 2^-24. Added to 32 in single precision it would vanish; the double tail keeps
  // it.
  x[32] = 1.0f / 4096.0f;
  EXPECT_EQ(sumOf(x), 32.0 + 1.0 / (4096.0 * 4096.0));
}

TEST(NormL2, SquaresMeetingInOneLaneRoundInSinglePrecision) {
  std::vector<float> x(32, 0.0f);
  x[0] = 1.0f;
  x[8] = x[16] = 1.0f / 4096.0f;  // groups 2 and 4: both in lane 0 of the first accumulator
  // Each square is 2^-24, and 1 + 2^-24 ties back to 1 both times. Summed in double, or with each
  // other first, they would show.
  EXPECT_EQ(sumOf(x), 1.0);
}

TEST(NormL2, ChannelsMultiplyTheCount) {
  std::vector<float> x = testsupport::randomFloats(30, 2);
  double r = 0.0;
  normL2_neon_32f(x.data(), nullptr, &r, 10, 3);
  EXPECT_EQ(r, sumOf(x));
  cv::Mat m(1, 10, CV_32FC3, x.data());
  EXPECT_EQ(normL2Float(m), std::sqrt(sumOf(x)));
}

// 45 values use both a block and a tail. With no values the starting 0.75 must come back
// unchanged.
TEST(NormL2, ResultIsAddedToTheCallersValue) {
  std::vector<float> x = testsupport::randomFloats(45, 3);
  EXPECT_EQ(sumOf(x, 0.75), referenceSum(x, 0.75));
  std::vector<float> none;
  EXPECT_EQ(sumOf(none, 0.75), 0.75);
}

TEST(NormL2, EveryLengthFollowsTheGrouping) {
  for (int n = 0; n <= 100; ++n) {
    std::vector<float> x = testsupport::randomFloats(n, 100 + n, -4.0f, 4.0f);
    EXPECT_EQ(sumOf(x), referenceSum(x, 0.0)) << "n = " << n;
  }
}

TEST(NormL2, OtherDataUsesTheMatrixLibrary) {
  cv::Mat d(3, 5, CV_64F);
  cv::randu(d, -1.0, 1.0);
  EXPECT_EQ(normL2Float(d), cv::norm(d, cv::NORM_L2));
  cv::Mat f(8, 8, CV_32F);
  cv::randu(f, -1.0, 1.0);
  // A 5x5 window in rows of 8 leaves gaps between its rows, so it cannot be read as one run of 25
  // floats.
  cv::Mat roi = f(cv::Rect(1, 1, 5, 5));  // not continuous
  EXPECT_EQ(normL2Float(roi), cv::norm(roi, cv::NORM_L2));
  cv::Mat mask = cv::Mat::zeros(8, 8, CV_8UC1);
  mask(cv::Rect(0, 0, 3, 8)).setTo(1);
  EXPECT_EQ(normL2Float(f, mask), cv::norm(f, cv::NORM_L2, mask));
}

#if PELLUCOR_HAVE_VECTOR
TEST(NormL2, VectorFormEqualsPortableForm) {
  // Blocks of 32 values, then a tail.
  for (int n :
       testsupport::sizeSweep(0, 1, {31, 32, 33, 63, 64, 65, 100, 1000, 4096, 20480, 20481})) {
    std::vector<float> x = testsupport::randomFloats(n, 7 * n + 1, -10.0f, 10.0f);
    // The sum is added to the value the result starts from.
    EXPECT_TRUE(testsupport::formsAgreeFrom<double>(
        {0.5}, normL2_neon_32f_vector, normL2_neon_32f_portable,
        [&](auto form, double* result) { form(x.data(), nullptr, result, n, 1); },
        testsupport::shapeOf("n", n)));
  }
}
#endif

}  // namespace
