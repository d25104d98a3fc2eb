/*
 * Checks the vector distances and kernels on small hand-worked examples, on special inputs and,
 * for some, down to the last bit. Float addition depends on its order, so the models here repeat
 * the grouping of the real sums: blocks of eight, then pairs, with a first element taken alone
 * when the address calls for it. PlacedFloats supplies data at a chosen alignment to exercise that
 * choice. Where vector forms are built, they must return the same bits as the portable ones.
 */
#include "vector_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/float_bits.h"
#include "support/forms_tester.h"
#include "support/random_data.h"

namespace {

using testsupport::bitsOf;

// Values placed so that the first one sits at an address that is `offset` (0 or 4) bytes past
// a multiple of 8.
class PlacedFloats {
 public:
  // A float address is a multiple of 4, so at most one element is skipped to reach the wanted
  // offset and the four spare elements are enough.
  PlacedFloats(const std::vector<float>& values, int offset) : storage_(values.size() + 4) {
    uintptr_t base = reinterpret_cast<uintptr_t>(storage_.data());
    size_t skip = 0;
    while ((base + 4 * skip) % 8 != static_cast<uintptr_t>(offset)) ++skip;
    data_ = storage_.data() + skip;
    std::copy(values.begin(), values.end(), data_);
  }
  const float* get() const { return data_; }

 private:
  // data_ points into this storage, so a pointer from get() is valid only while the object lives.
  std::vector<float> storage_;
  float* data_;
};

// The two-lane sum of terms t written out from its definition, p the address of the run.
float modelTwoLaneSum(const std::vector<float>& t, const float* p) {
  // p is used for its address alone and never read. With four terms off the 8-byte boundary the
  // result is (t0 + (t1 + t2)) + t3; on the boundary it is (t0 + t2) + (t1 + t3).
  const size_t m = t.size();
  float s = 0.0f;
  size_t i = 0;
  // Taking one float alone moves the rest of the run onto an 8-byte boundary.
  if (m >= 1 && reinterpret_cast<uintptr_t>(p) % 8 == 4) {
    s = t[0];
    i = 1;
  }
  const size_t r = m - i;
  if (r >= 2) {
    float a = 0.0f, b = 0.0f;
    for (size_t k = 0; k + 1 < r; k += 2) {
      a = a + t[i + k];
      b = b + t[i + k + 1];
    }
    // The lanes are added to each other first and then to s. Adding them to s one by one could
    // round differently.
    s = s + (a + b);
  }
  // An odd element left over is always the last one, whether or not the first was taken alone.
  if (r % 2 == 1) s = s + t[m - 1];
  return s;
}

// p collects the first four squares of each block and q the last four, giving eight running sums.
// The remaining n % 8 squares go through the two-lane sum. A block is 32 bytes, so the rest has
// the same alignment as x itself, and the alignment of y plays no part.
float modelL2(uint32_t n, const float* x, const float* y) {
  const uint32_t blocks = n / 8;
  float p[4] = {}, q[4] = {};
  for (uint32_t k = 0; k < blocks; ++k) {
    for (int j = 0; j < 4; ++j) {
      const float dp = x[8 * k + j] - y[8 * k + j];
      const float dq = x[8 * k + 4 + j] - y[8 * k + 4 + j];
      p[j] = p[j] + dp * dp;
      q[j] = q[j] + dq * dq;
    }
  }
  std::vector<float> rest;
  for (uint32_t i = 8 * blocks; i < n; ++i) rest.push_back((x[i] - y[i]) * (x[i] - y[i]));
  const float t = modelTwoLaneSum(rest, x + 8 * blocks);
  if (blocks == 0) return t;
  // Lanes are folded as p with q, then 0 with 2 and 1 with 3, and the rest is added last. The
  // order must stay as written, since the test compares bits.
  const float a0 = p[0] + q[0], a1 = p[1] + q[1], a2 = p[2] + q[2], a3 = p[3] + q[3];
  return t + ((a0 + a2) + (a1 + a3));
}

TEST(VectorComparison, SquaredL2FollowsTheBlockGroupingAtEveryLengthAndAlignment) {
  // Lengths 0 to 40 cover zero to five blocks with every possible remainder.
  for (uint32_t n = 0; n <= 40; ++n) {
    for (int offset : {0, 4}) {
      PlacedFloats x(testsupport::randomFloats(n, 10 + n, -100.0f, 100.0f), offset);
      // y always gets the other alignment than x, so an implementation that went by the address of
      // y would take the first element alone in the wrong cases.
      PlacedFloats y(testsupport::randomFloats(n, 500 + n, -100.0f, 100.0f), 4 - offset);
      const float got = _vl_distance_l2_f(n, x.get(), y.get());
      EXPECT_EQ(bitsOf(got), bitsOf(modelL2(n, x.get(), y.get())))
          << "n = " << n << ", offset " << offset;
    }
  }
}

TEST(VectorComparison, SquaredL2AddsTheLanePairsOfTheBlock) {
  // The squares are 2^24, 1, 0 and 1. Lanes 1 and 3 first make 2, and 2^24 + 2 is exact in a
  // float.
  const float x[8] = {4096, 1, 0, 1, 0, 0, 0, 0};
  const float zero[9] = {};
  // One square after the other would round 2^24 + 1 back to 2^24 twice.
  EXPECT_EQ(_vl_distance_l2_f(8, x, zero), 16777218.0f);
}

TEST(VectorComparison, SquaredL2AddsTheNinthSquareToTheBlockSum) {
  PlacedFloats x({4096, 1, 0, 1, 0, 0, 0, 0, 1}, 0);
  const float zero[9] = {};
  // 1 + 16777218 rounds to even; added into the first lane it would vanish instead.
  EXPECT_EQ(_vl_distance_l2_f(9, x.get(), zero), 16777220.0f);
}

TEST(VectorComparison, TwoLaneSumTakesAnOffPairFirstTermAlone) {
  const std::vector<float> v = {16777216.0f, 1.0f, 1.0f};
  const float zero[3] = {};
  // Aligned: (2^24 + 1) + 1 in the lanes rounds both ones away; off-pair: 2^24 + (1 + 1).
  EXPECT_EQ(_vl_distance_l1_f(3, PlacedFloats(v, 0).get(), zero), 16777216.0f);
  // The temporary lives until the end of the full expression, so its pointer is valid throughout
  // the call.
  EXPECT_EQ(_vl_distance_l1_f(3, PlacedFloats(v, 4).get(), zero), 16777218.0f);
}

// Comparing bits also rules out -0.0, which == would accept. Length 37 is four blocks and a rest
// of five.
TEST(VectorComparison, DistanceToItselfIsPositiveZero) {
  std::vector<float> v = testsupport::randomFloats(37, 3);
  EXPECT_EQ(bitsOf(_vl_distance_l2_f(37, v.data(), v.data())), 0u);
}

TEST(VectorComparison, EveryFunctionGivesPositiveZeroForNoElements) {
  const float x[1] = {2.0f};
  // Type 5 is left out because the selector has no function for it. Mahalanobis is called
  // separately below, since it takes a third vector and has a different signature.
  for (int type : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}) {
    auto f = vl_get_vector_comparison_function_f(static_cast<_VlVectorComparisonType>(type));
    EXPECT_EQ(bitsOf(f(0, x, x)), 0u) << "type " << type;
  }
  EXPECT_EQ(bitsOf(_vl_distance_mahalanobis_sq_f(0, x, x, x)), 0u);
}

TEST(VectorComparison, ChiSquareSkipsElementsWhoseSumIsZero) {
  const float z[2] = {0.0f, 0.0f};
  EXPECT_EQ(bitsOf(_vl_distance_chi2_f(2, z, z)), 0u);
  EXPECT_EQ(bitsOf(_vl_kernel_chi2_f(2, z, z)), 0u);
  // The second pair has difference -4 but sum 0, so without the skip it would divide by zero. The
  // first gives (1 - 3)^2 / (1 + 3) = 1.
  const float x[2] = {1.0f, -2.0f}, y[2] = {3.0f, 2.0f};
  EXPECT_EQ(_vl_distance_chi2_f(2, x, y), 1.0f);  // 4 / 4; the second sum is 0
}

TEST(VectorComparison, JensenShannonSkipsTheHalfOfAZeroElement) {
  const float x[1] = {0.0f}, y[1] = {3.0f};
  // Only the half of y counts: 3 * log2(2 * 3 / 3) = 3. In the kernel the same half is 3 * log2(3
  // / 3) = 0.
  EXPECT_EQ(_vl_distance_js_f(1, x, y), 3.0f);
  EXPECT_EQ(_vl_kernel_js_f(1, x, y), 0.0f);
}

// For non-negative values (x + y - |x - y|) / 2 is the smaller of the two. The reference adds in
// double and in plain order, hence the tolerance.
TEST(VectorComparison, L1KernelOfNonNegativeVectorsIsTheSumOfMinima) {
  std::vector<float> x = testsupport::randomFloats(50, 1, 0.0f, 5.0f);
  std::vector<float> y = testsupport::randomFloats(50, 2, 0.0f, 5.0f);
  double expect = 0;
  for (int i = 0; i < 50; ++i) expect += std::min(x[i], y[i]);
  EXPECT_NEAR(_vl_kernel_l1_f(50, x.data(), y.data()), expect, 1e-4);
}

struct FormulaCase {
  const char* name;
  _VlVectorComparisonType type;
  std::vector<float> x, y;
  float expected;
};

// Named by its text: GoogleTest's default printer would read the struct's padding bytes.
void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.name; }

class ComparisonFormula : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(ComparisonFormula, SmallExample) {
  const FormulaCase& c = GetParam();
  auto f = vl_get_vector_comparison_function_f(c.type);
  EXPECT_FLOAT_EQ(f(static_cast<uint32_t>(c.x.size()), c.x.data(), c.y.data()), c.expected);
}

// More of the sums: l1 is 1 + 4 + 0.5, l2 is 1 + 16 + 0.25, chi2 is 4 / 4 twice, and kernel_l2 is
// 4 - 10 + 18. The names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComparisonFormula,
    ::testing::Values(
        FormulaCase{"l1", VlDistanceL1, {1, -2, 3}, {0, 2, 3.5f}, 5.5f},
        FormulaCase{"l2", VlDistanceL2, {1, -2, 3}, {0, 2, 3.5f}, 17.25f},
        FormulaCase{"chi2", VlDistanceChi2, {1, 3}, {3, 1}, 2.0f},
        FormulaCase{"hellinger", VlDistanceHellinger, {1, 4}, {4, 1}, 2.0f},  // 5 - 2 * 2 each
        FormulaCase{"js_equal", VlDistanceJS, {2, 5}, {2, 5}, 0.0f},
        FormulaCase{"kernel_l1", VlKernelL1, {1, -2}, {3, 5}, 1.0f},  // ((4 - 2) + (7 - 7)) / 2
        FormulaCase{"kernel_l2", VlKernelL2, {1, -2, 3}, {4, 5, 6}, 12.0f},
        FormulaCase{"kernel_chi2", VlKernelChi2, {1, 2}, {1, 2}, 3.0f},
        FormulaCase{"kernel_hellinger", VlKernelHellinger, {1, 4}, {4, 1}, 4.0f},
        FormulaCase{"kernel_js_equal", VlKernelJS, {1}, {1}, 1.0f}),  // log2(2)
    [](const ::testing::TestParamInfo<FormulaCase>& i) { return std::string(i.param.name); });

TEST(VectorComparison, MahalanobisDividesEachSquareByItsVariance) {
  // 2^2 / 2 + 3^2 / 9 = 3, so s holds the divisors themselves and not their square roots or
  // inverses.
  const float x[2] = {3, 1}, mu[2] = {1, 4}, s[2] = {2, 9};
  EXPECT_EQ(_vl_distance_mahalanobis_sq_f(2, x, mu, s), 3.0f);
}

TEST(VectorComparison, SelectorMapsEachTypeToItsFunction) {
  // Indexed by the numeric value of the type, so the order has to follow the enumeration; the null
  // entry keeps the later ones in place.
  const VlFloatVectorComparisonFunction expected[] = {
      _vl_distance_l1_f, _vl_distance_l2_f,  _vl_distance_chi2_f, _vl_distance_hellinger_f,
      _vl_distance_js_f, nullptr,            _vl_kernel_l1_f,     _vl_kernel_l2_f,
      _vl_kernel_chi2_f, _vl_kernel_hellinger_f, _vl_kernel_js_f};
  for (int t = 0; t <= 10; ++t) {
    if (t == 5) continue;
    EXPECT_EQ(vl_get_vector_comparison_function_f(static_cast<_VlVectorComparisonType>(t)),
              expected[t])
        << "type " << t;
  }
}

TEST(VectorComparisonDeathTest, SelectorStopsForNoComparisonAndUnknownTypes) {
  // The call runs in a child process, so its end does not stop the test program.
  EXPECT_DEATH(vl_get_vector_comparison_function_f(VlNoComparison), "");
  EXPECT_DEATH(vl_get_vector_comparison_function_f(static_cast<_VlVectorComparisonType>(11)), "");
}

#if PELLUCOR_HAVE_VECTOR
// The three comparisons with a vector form give the portable form's bits on a and b.
void expectFormsAgree(uint32_t n, const float* a, const float* b, const std::string& shape) {
  using testsupport::resultsAgree;
  // Runs either form on the same pointers, because moving the data could change its alignment and
  // with it the grouping of the sum.
  const auto compare = [&](VlFloatVectorComparisonFunction form) { return form(n, a, b); };
  EXPECT_TRUE(
      resultsAgree(_vl_distance_l2_f_vector, _vl_distance_l2_f_portable, compare, "l2 " + shape));
  EXPECT_TRUE(
      resultsAgree(_vl_distance_l1_f_vector, _vl_distance_l1_f_portable, compare, "l1 " + shape));
  EXPECT_TRUE(resultsAgree(_vl_kernel_l2_f_vector, _vl_kernel_l2_f_portable, compare,
                           "kernel l2 " + shape));
}

TEST(VectorComparison, VectorFormsEqualPortableForms) {
  // Blocks of 8, pairs and a first element off an 8-byte boundary.
  for (uint32_t n :
       testsupport::sizeSweep(0, 9, {15, 16, 17, 23, 31, 32, 33, 63, 64, 65, 128, 129, 1000})) {
    // The two offsets vary independently, which covers all four combinations of alignment.
    for (int offset : {0, 4}) {
      for (int yOffset : {0, 4}) {
        PlacedFloats x(testsupport::randomFloats(n, 3 * n + 1, -50.0f, 50.0f), offset);
        PlacedFloats y(testsupport::randomFloats(n, 7 * n + 2, -50.0f, 50.0f), yOffset);
        expectFormsAgree(n, x.get(), y.get(),
                         testsupport::shapeOf("n", n, "offsets", offset, yOffset));
      }
    }
  }
}

TEST(VectorComparison, VectorFormsAgreeOnSpecialValues) {
  const float inf = INFINITY;
  const std::vector<float> x = {0.0f, -0.0f, inf, 1.0f, -inf, 2.0f, 3.0f, NAN, 1e30f, -1e30f, 5.0f};
  const std::vector<float> y = {-0.0f, 0.0f, 1.0f, inf, 2.0f, -inf, 3.0f, 4.0f, -1e30f, 1e30f, 5.0f};
  // Growing prefixes bring the special values in one by one: the first infinity at n = 3 and the
  // NaN at n = 8, which is also the first full block. From n = 9 the difference 2e30 overflows to
  // infinity when squared.
  for (uint32_t n = 0; n <= x.size(); ++n) {
    for (int offset : {0, 4}) {
      PlacedFloats a(x, offset), b(y, offset);
      expectFormsAgree(n, a.get(), b.get(),
                       testsupport::shapeOf("special values n", n, "offset", offset));
    }
  }
}
#endif

}  // namespace
