/*
 * Checks the VLAD code from three sides: encode, which finds each descriptor's nearest word
 * through a k-d forest; vl_vlad_encode and vl_vlad_encode_nearest, called directly on raw arrays;
 * and the vector kernels against their portable forms. A code holds one block of D sums per word,
 * so word k fills elements k * D to k * D + D - 1. Small cases are worked by hand from exact
 * values, while random ones are recomputed with plain loops and compared by bits. The forest is
 * built from the encoder's own codebook before encode, and the test frees it.
 */
#include "vlad_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kdforest_wrappers.h"
#include "support/float_bits.h"
#include "support/forms_tester.h"
#include "support/random_data.h"

namespace {

using testsupport::bitsOf;

// Four words of three values, far apart, so the nearest word of each test point is plain.
cv::Mat smallCodebook() {
  // Row k is word k: the origin, then 10 along each axis in turn. For example (9, 1.5, -1) has
  // squared distance 4.25 to word 1 and 84.25 to word 0.
  return (cv::Mat_<float>(4, 3) << 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10);
}

class VLADEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    encoder.m_mCodebook = smallCodebook();
    // A new encoder holds -1 here, and with that encode returns zeros, so a positive value must be
    // set before a test can see residuals.
    encoder.m_nMaxComparisons = 25;
    ASSERT_EQ(buildKDTree(encoder.m_mCodebook, 1, &forest), 0);
  }
  void TearDown() override { freeKDTree(forest); }

  // A view of three columns, not a copy: word 2 is columns 6 to 8.
  cv::Mat word(const cv::Mat& code, int k) const { return code.colRange(3 * k, 3 * k + 3); }
  void expectZeroExcept(const cv::Mat& code, int k) const {
    for (int w = 0; w < 4; ++w) {
      if (w == k) continue;
      EXPECT_EQ(cv::countNonZero(word(code, w)), 0) << "word " << w;
    }
  }

  VLADEncoder encoder;
  // Owned by the fixture; encode gets it as an argument on each call.
  _VlKDForest* forest = nullptr;
};

TEST(VLADEncoder, NewEncoderHasNoCodebookAndNoBudget) {
  VLADEncoder e;
  EXPECT_TRUE(e.m_mCodebook.empty());
  EXPECT_EQ(e.m_nMaxComparisons, -1);
}

// The null forest is the proof: with a positive budget it gives an empty code, so a full row of
// zeros shows that the budget is looked at before any query.
TEST_F(VLADEncoderTest, NoBudgetGivesZerosWithoutTouchingTheForest) {
  encoder.m_nMaxComparisons = -1;
  cv::Mat descriptors = (cv::Mat_<float>(2, 3) << 1, 2, 3, 9, 9, 9);
  cv::Mat code = encoder.encode(descriptors, nullptr);
  // cv::Size is width first: one row of 4 * 3 = 12 values.
  ASSERT_EQ(code.size(), cv::Size(12, 1));
  EXPECT_EQ(code.type(), CV_32FC1);
  EXPECT_EQ(cv::countNonZero(code), 0);
}

TEST_F(VLADEncoderTest, OneDescriptorGivesItsResidual) {
  cv::Mat x = (cv::Mat_<float>(1, 3) << 9, 1.5f, -1);
  cv::Mat code = encoder.encode(x, forest);
  ASSERT_EQ(code.size(), cv::Size(12, 1));
  // (9, 1.5, -1) - (10, 0, 0) = (-1, 1.5, -1). Each step is exact in float, so no tolerance is
  // needed.
  EXPECT_EQ(cv::norm(word(code, 1), x - encoder.m_mCodebook.row(1), cv::NORM_INF), 0.0);
  expectZeroExcept(code, 1);
}

TEST_F(VLADEncoderTest, TwoDescriptorsOfOneWordSumTheirResiduals) {
  cv::Mat d = (cv::Mat_<float>(2, 3) << 1, 11, 0.5f, -1, 8, 2);
  cv::Mat code = encoder.encode(d, forest);
  // (1, 11, 0.5) + (-1, 8, 2) = (0, 19, 2.5), less twice (0, 10, 0), leaves (0, -1, 2.5). The word
  // is subtracted once per descriptor, and the sum is not averaged.
  cv::Mat expected = (d.row(0) + d.row(1)) - 2 * encoder.m_mCodebook.row(2);
  EXPECT_EQ(cv::norm(word(code, 2), expected, cv::NORM_INF), 0.0);
  expectZeroExcept(code, 2);
}

TEST_F(VLADEncoderTest, DescriptorEqualToItsWordContributesZeros) {
  cv::Mat code = encoder.encode(encoder.m_mCodebook.row(3).clone(), forest);
  EXPECT_EQ(cv::countNonZero(code), 0);
}

// Holds because the code is a plain sum; a mean or a unit length per word would break it. Words 0
// and 1 get points from both sets: word 1 gets (-1, 1, 1) from a and (1, -1, 0) from b, together
// (0, 0, 1).
TEST_F(VLADEncoderTest, CodesOfDisjointSetsAddUp) {
  cv::Mat a = (cv::Mat_<float>(3, 3) << 1, 2, 0, 9, 1, 1, 0, 1, 12);
  cv::Mat b = (cv::Mat_<float>(2, 3) << 2, 1, 1, 11, -1, 0);
  cv::Mat both;
  cv::vconcat(a, b, both);
  cv::Mat sum = encoder.encode(a, forest) + encoder.encode(b, forest);
  EXPECT_EQ(cv::norm(sum, encoder.encode(both, forest), cv::NORM_INF), 0.0);
}

TEST_F(VLADEncoderTest, NoDescriptorsGiveZeros) {
  // An empty matrix without columns and one with the right width must both give a full-width code,
  // which keeps "no descriptors" apart from a failed query.
  for (const cv::Mat& none : {cv::Mat(), cv::Mat(0, 3, CV_32F)}) {
    cv::Mat code = encoder.encode(none, forest);
    ASSERT_EQ(code.size(), cv::Size(12, 1));
    EXPECT_EQ(cv::countNonZero(code), 0);
  }
}

// Failure is reported as an empty matrix, never as zeros. The cases are a null forest, descriptors
// of the wrong width, a forest over another codebook and an encoder without a codebook.
TEST_F(VLADEncoderTest, FailedQueriesGiveAnEmptyCode) {
  cv::Mat x = (cv::Mat_<float>(1, 3) << 1, 2, 3);
  EXPECT_TRUE(encoder.encode(x, nullptr).empty());
  EXPECT_TRUE(encoder.encode((cv::Mat_<float>(1, 2) << 1, 2), forest).empty());
  // A forest over a longer codebook names rows this encoder does not have.
  cv::Mat longer = (cv::Mat_<float>(6, 3) << 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10, 50, 50, 50, 60, 60, 60);
  _VlKDForest* other = nullptr;
  ASSERT_EQ(buildKDTree(longer, 1, &other), 0);
  // (55, 55, 55) is equally far from rows 4 and 5 of the longer codebook, and either index lies
  // outside this encoder's rows 0 to 3.
  EXPECT_TRUE(encoder.encode((cv::Mat_<float>(1, 3) << 55, 55, 55), other).empty());
  freeKDTree(other);
  VLADEncoder noCodebook;
  noCodebook.m_nMaxComparisons = 25;
  EXPECT_TRUE(noCodebook.encode(x, forest).empty());
}

TEST(VLADEncoder, CodeSumsTheResidualsOfTheNearestWordsInDescriptorOrder) {
  const int K = 16, D = 12, N = 300;
  VLADEncoder e;
  e.m_mCodebook = testsupport::randomMatrix(K, D, 90);
  e.m_nMaxComparisons = 25;
  cv::Mat descriptors = testsupport::randomMatrix(N, D, 91);
  _VlKDForest* forest = nullptr;
  ASSERT_EQ(buildKDTree(e.m_mCodebook, 1, &forest), 0);
  cv::Mat index, distance;
  // Uses the same budget of 25 as the encoder, so that both work from the same nearest words.
  ASSERT_EQ(queryKDTree(forest, descriptors, 25, index, distance), 0);
  std::vector<float> expected(K * D, 0.0f);
  std::vector<float> count(K, 0.0f);
  for (int i = 0; i < N; ++i) {
    const int k = index.at<int>(i);
    // The count is kept as a float because it is multiplied with the word's values below.
    count[k] = count[k] + 1.0f;
    for (int j = 0; j < D; ++j) expected[k * D + j] = expected[k * D + j] + descriptors.at<float>(i, j);
  }
  for (int k = 0; k < K; ++k) {
    for (int j = 0; j < D; ++j) {
      const float m = e.m_mCodebook.at<float>(k, j);
      // The word is subtracted once, as count times value, after all descriptors are summed.
      // Subtracting it from each descriptor first would round differently and fail the bit
      // comparison.
      if (count[k] > 0) expected[k * D + j] = expected[k * D + j] - count[k] * m;
    }
  }
  cv::Mat code = e.encode(descriptors, forest);
  freeKDTree(forest);
  ASSERT_EQ(code.cols, K * D);
  for (int i = 0; i < K * D; ++i) ASSERT_EQ(bitsOf(code.at<float>(i)), bitsOf(expected[i])) << i;
}

// vl_vlad_encode on two words of two values.
std::vector<float> encodeRaw(const std::vector<float>& points, const std::vector<unsigned char>& weights,
                             int flags) {
  // Word 0 is (1, 2) and word 1 is (-1, 0.5). The weights hold two bytes per point, one for each
  // word.
  const float means[4] = {1, 2, -1, 0.5f};
  // Filled with 42 so that an element the encoder fails to write shows up in the results.
  std::vector<float> code(4, 42.0f);
  vl_vlad_encode(code.data(), means, 2, 2, points.data(), static_cast<unsigned>(points.size() / 2),
                 reinterpret_cast<const char*>(weights.data()), flags);
  return code;
}

// (3, 7) / 1 - (1, 2) = (2, 5). Word 1 has no mass and must come out as zeros, not as the result
// of a division by zero.
TEST(VLADEncode, ResidualFromTheMeanOfOnePoint) {
  std::vector<float> code = encodeRaw({3, 7}, {1, 0}, VL_VLAD_RESIDUAL_FROM_MEAN);
  EXPECT_EQ(code, (std::vector<float>{2, 5, 0, 0}));
}

TEST(VLADEncode, WordNormalisationGivesUnitWordsAndKeepsZeroWords) {
  std::vector<float> code = encodeRaw({4, 6, 2, 1}, {1, 0, 1, 0}, VL_VLAD_NORMALIZE_WORDS);
  // (4 + 2 - 2 * 1, 6 + 1 - 2 * 2) = (4, 3), norm 5.
  EXPECT_FLOAT_EQ(code[0], 0.8f);
  EXPECT_FLOAT_EQ(code[1], 0.6f);
  EXPECT_NEAR(std::hypot(code[0], code[1]), 1.0, 1e-6);
  // A word of length 0 must stay +0: dividing by its norm would give NaN, and the bit test also
  // rules out -0.
  EXPECT_EQ(bitsOf(code[2]), 0u);
  EXPECT_EQ(bitsOf(code[3]), 0u);
}

TEST(VLADEncode, ResidualFromTheMeanMultipliesByTheReciprocalOfTheMass) {
  // With a zero mean and 0.75 * 7 = 5.25 exact, the rounding seen below comes from the reciprocal
  // and the last product.
  const float means[2] = {0, 0};
  const float point[2] = {0.75f, 0};
  const unsigned char weight[1] = {7};
  float code[2];
  vl_vlad_encode(code, means, 2, 1, point, 1, reinterpret_cast<const char*>(weight),
                 VL_VLAD_RESIDUAL_FROM_MEAN);
  // (0.75 * 7) * (1 / 7) rounds up; dividing the sum by 7 would give 0.75 again.
  EXPECT_EQ(code[0], 0.75000006f);
}

TEST(VLADEncode, WordNormsAddTheSquaresAsATwoLaneSumFromEachWord) {
  // Two words of three values with the same residual. Word 1 starts 12 bytes after word 0, so
  // exactly one of them starts 4 bytes past a multiple of 8 and takes its first square alone:
  // a + (b + c) against (a + b) + c, which round differently here.
  const float r[3] = {4099, 1, 37};
  const float means[6] = {};
  const float points[6] = {4099, 1, 37, 4099, 1, 37};
  const unsigned char weights[4] = {1, 0, 0, 1};
  std::vector<float> code(6);
  vl_vlad_encode(code.data(), means, 3, 2, points, 2, reinterpret_cast<const char*>(weights),
                 VL_VLAD_NORMALIZE_WORDS);
  // Floats above 2^24 step by 2, so a = 16801801 is stored as 16801800. Then a + (b + c) =
  // 16803170, while (a + b) + c loses the 1 and ends at 16803168.
  const float a = r[0] * r[0], b = r[1] * r[1], c = r[2] * r[2];
  for (int k = 0; k < 2; ++k) {
    const float* word = code.data() + 3 * k;
    const bool firstAlone = reinterpret_cast<uintptr_t>(word) % 8 == 4;
    const float inverse = 1.0f / std::sqrt(firstAlone ? a + (b + c) : (a + b) + c);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(bitsOf(word[j]), bitsOf(r[j] * inverse)) << k << "," << j;
  }
  // Guards the choice of numbers: if both orders rounded alike, the loop above would say nothing
  // about the order.
  EXPECT_NE(bitsOf(code[0]), bitsOf(code[3]));
}

// The root is taken of the magnitude and the sign put back, since a plain root of -4 would be NaN.
TEST(VLADEncode, SignedSquareRootOfEachElement) {
  std::vector<float> code = encodeRaw({-3, 11}, {1, 0}, VL_VLAD_SIGNED_SQUARE_ROOT);
  EXPECT_EQ(code[0], -2.0f);  // -3 - 1 = -4
  EXPECT_EQ(code[1], 3.0f);   // 11 - 2 = 9
}

// The point belongs to word 1 alone. Its first element is 255 * 2 + 255 = 765; the same byte read
// as signed would be -1 and give -3.
TEST(VLADEncode, WeightByteIsUnsigned) {
  std::vector<float> code = encodeRaw({2, 3}, {0, 255}, 0);
  EXPECT_EQ(code, (std::vector<float>{0, 0, 255 * 2 + 255.0f, 255 * 3 - 255 * 0.5f}));
}

TEST(VLADEncode, FlagsCombineMeanRootThenNorm) {
  std::vector<float> code = encodeRaw({10, 2, 18, 2}, {1, 0, 1, 0},
                                      VL_VLAD_RESIDUAL_FROM_MEAN | VL_VLAD_SIGNED_SQUARE_ROOT |
                                          VL_VLAD_NORMALIZE_WORDS);
  // Mean (14, 2) - (1, 2) = (13, 0); roots (sqrt 13, 0); unit length (1, 0).
  EXPECT_FLOAT_EQ(code[0], 1.0f);
  EXPECT_EQ(code[1], 0.0f);
}

#if PELLUCOR_HAVE_VECTOR
TEST(VLADEncode, VectorKernelsEqualPortableKernels) {
  using testsupport::formsAgreeFrom;
  using testsupport::shapeOf;
  // Sizes from 0 to 17 cover the empty word and short tails; the edges add longer runs on and just
  // past 64 and 128.
  for (unsigned n : testsupport::sizeSweep(0, 17, {31, 64, 65, 128, 130})) {
    std::vector<float> x = testsupport::randomFloats(n, 800 + n, -20.0f, 20.0f);
    // The kernels add into the word's running code.
    std::vector<float> c0 = testsupport::randomFloats(n, 900 + n, -20.0f, 20.0f);
    for (float w : {1.0f, 3.0f, 255.0f, 0.37f}) {
      // Binds the scale and returns the call that the tester makes once per form, each time on a
      // fresh copy of c0.
      const auto withScale = [&x, n](float scale) {
        return [&x, n, scale](auto form, float* c) { form(c, x.data(), scale, n); };
      };
      ASSERT_TRUE(formsAgreeFrom(c0, vl_vlad_accumulate_vector, vl_vlad_accumulate_portable,
                                 withScale(w), shapeOf("accumulate n", n, "weight", w)));
      ASSERT_TRUE(formsAgreeFrom(c0, vl_vlad_subtract_mass_vector, vl_vlad_subtract_mass_portable,
                                 withScale(w), shapeOf("mass n", n, "mass", w)));
      ASSERT_TRUE(formsAgreeFrom(c0, vl_vlad_subtract_from_mean_vector,
                                 vl_vlad_subtract_from_mean_portable, withScale(1.0f / w),
                                 shapeOf("mean n", n, "inverse", 1.0f / w)));
    }
  }
}
#endif

}  // namespace

namespace {

TEST(VLADEncode, NearestWordsGiveTheCodeOfOneHotAssignments) {
  // Words with no point, with one and with many, points in any word order, and large and tiny
  // values whose sums round: the point-by-point form matches the word-by-word one bit for bit.
  for (unsigned numWords : {1u, 5u, 64u}) {
    for (unsigned dim : {1u, 7u, 16u, 64u}) {
      const unsigned numPoints = 3 * numWords + 2;
      std::vector<float> means = testsupport::randomFloats(numWords * dim, numWords + dim, -50.0f, 50.0f);
      std::vector<float> data = testsupport::randomFloats(numPoints * dim, 7 * dim, -1e4f, 1e4f);
      // A tiny value that vanishes when added to the large ones, so the order of the additions
      // matters.
      data[0] = 1e-30f;
      std::vector<int32_t> words(numPoints);
      std::vector<char> assignments(static_cast<size_t>(numPoints) * numWords, 0);
      for (unsigned i = 0; i < numPoints; ++i) {
        // With more than four words the index is halved, which leaves the upper words without
        // points. For 64 words, i = 10 gives 73 % 64 = 9, then word 4, and words 32 to 63 stay
        // empty.
        words[i] = static_cast<int32_t>((i * 7 + i / 3) % numWords) / (numWords > 4 ? 2 : 1);
        assignments[static_cast<size_t>(i) * numWords + words[i]] = 1;
      }
      // Different fills, so an element that neither function writes still shows as a difference.
      std::vector<float> want(numWords * dim, -1.0f), got(numWords * dim, -2.0f);
      vl_vlad_encode(want.data(), means.data(), dim, numWords, data.data(), numPoints,
                     assignments.data(), 0);
      vl_vlad_encode_nearest(got.data(), means.data(), dim, numWords, data.data(), numPoints,
                             words.data());
      for (size_t e = 0; e < want.size(); ++e) {
        ASSERT_EQ(testsupport::bitsOf(got[e]), testsupport::bitsOf(want[e]))
            << numWords << " words, " << dim << " values, element " << e;
      }
    }
  }
}

}  // namespace
