/*
 * Checks filters that run down the columns of an image: a general float convolution, triangular
 * filters on 16-bit and float samples, and fixed-size triangular filters that handle four columns
 * per call. Small cases use results worked by hand, the 16-bit triangular filter is also compared
 * with a directly written sum, and vector forms must match portable ones. Destinations start with
 * a marker value or carry a gap column, so missing and stray writes show up. Rounding of negative
 * 16-bit sums depends on whether a column belongs to a group of four, and the expected values
 * follow that split.
 */
#include "phow/imconvcol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/forms_tester.h"
#include "support/random_data.h"

namespace {

// Both limits are inclusive, and the default range covers all 16-bit values, including -32768. The
// same seed gives the same data on each run.
std::vector<int16_t> randomShorts(size_t n, uint32_t seed, int lo = -32768, int hi = 32767) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  std::vector<int16_t> v(n);
  for (int16_t& x : v) x = static_cast<int16_t>(dist(gen));
  return v;
}

// Output count of a column filter and the size of the destination it needs.
unsigned outputRows(unsigned height, unsigned step) { return (height - 1) / step + 1; }

// A destination whose rows are one element wider than the filter writes: nothing may land in
// the gap. Rows are the output rows, or the columns when transposed.
struct GappedDestination {
  unsigned rows, stride;
  GappedDestination(unsigned width, unsigned height, unsigned step, unsigned flags) {
    // Height must be at least 1, because outputRows subtracts 1 from an unsigned value.
    const unsigned n = outputRows(height, step);
    const bool transposed = (flags & VL_TRANSPOSE) != 0;
    // For width 5, height 7 and step 3 there are n = 3 outputs per column. Plain output is 3 rows
    // with stride 6, transposed output 5 rows with stride 4; the last element of each row is the
    // gap.
    rows = transposed ? width : n;
    stride = (transposed ? n : width) + 1;
  }
  size_t size() const { return static_cast<size_t>(rows) * stride; }
  testsupport::LeftAlone gap() const {
    // The stride is copied into the lambda, so the predicate does not depend on this object
    // staying alive.
    const unsigned s = stride;
    // Marks the last element of each row: with stride 6, indices 5, 11, 17 and so on must keep
    // their old value.
    return [s](size_t i) { return i % s == s - 1; };
  }
};

// ------------------------------------------------------------------ vl_imconvcol_vf

std::vector<float> convolveColumns(const std::vector<float>& src, unsigned width, unsigned height,
                                   const std::vector<float>& filter, int begin, int step,
                                   unsigned flags) {
  const unsigned n = outputRows(height, step);
  const bool transpose = (flags & VL_TRANSPOSE) != 0;
  // The marker -7 makes an output the filter skipped differ from the expected result.
  std::vector<float> dst(width * n, -7.0f);
  // The end offset is inclusive: three taps from -1 end at 1.
  const int end = begin + static_cast<int>(filter.size()) - 1;
  // A transposed destination holds one input column per row, so its stride is the number of
  // outputs n instead of the width.
  vl_imconvcol_vf(dst.data(), transpose ? n : width, src.data(), width, height, width,
                  filter.data(), begin, end, step, flags);
  return dst;
}

TEST(ImConvColVf, OneTapMultipliesEverySample) {
  std::vector<float> src = {1.0f, -2.0f, 3.5f, 4.0f, 0.25f, 6.0f};  // 3 wide, 2 high
  std::vector<float> dst = convolveColumns(src, 3, 2, {0.5f}, 0, 1, 0);
  EXPECT_EQ(dst, (std::vector<float>{0.5f, -1.0f, 1.75f, 2.0f, 0.125f, 3.0f}));
}

TEST(ImConvColVf, ThreeTapsPadTheFirstRowByZeroOrContinuity) {
  std::vector<float> src = {4.0f, 16.0f, 64.0f};  // one column, three rows
  std::vector<float> zero = convolveColumns(src, 1, 3, {1.0f, 2.0f, 1.0f}, -1, 1, 0);
  // Flag 0 counts rows outside the image as zero: the first output is 0 + 2 * 4 + 16 = 24. Flag 1
  // below repeats the edge row, which adds 4 at the top and 64 at the bottom.
  EXPECT_EQ(zero, (std::vector<float>{0 + 8 + 16, 4 + 32 + 64, 16 + 128 + 0}));
  std::vector<float> cont = convolveColumns(src, 1, 3, {1.0f, 2.0f, 1.0f}, -1, 1, 1);
  EXPECT_EQ(cont, (std::vector<float>{4 + 8 + 16, 4 + 32 + 64, 16 + 128 + 64}));
}

TEST(ImConvColVf, LastTapMeetsTheTopmostRow) {
  // Taps (1 at offset 0, 10 at offset 1): output y = 10 s(y - 1) + s(y).
  std::vector<float> src = {1.0f, 2.0f, 3.0f};
  // A tap at offset k multiplies the sample k rows above the output: at y = 1, 10 * 1 + 2 = 12.
  // Applying the taps unreversed would give 2 + 10 * 3 = 32.
  EXPECT_EQ(convolveColumns(src, 1, 3, {1.0f, 10.0f}, 0, 1, 0),
            (std::vector<float>{1.0f, 12.0f, 23.0f}));
}

TEST(ImConvColVf, TapsAreAddedFromTheTopRowDown) {
  // Rows 2^24, 1, 1, -2^24: top down each 1 is absorbed and the sum is 0; bottom up it is 2.
  std::vector<float> src = {16777216.0f, 1.0f, 1.0f, -16777216.0f};
  // Offsets -3..0 reach the rows y..y + 3, and step 4 on four rows leaves the single output y = 0.
  // Next to 2^24 a float cannot hold one more unit, so the order of addition decides the result.
  EXPECT_EQ(convolveColumns(src, 1, 4, {1.0f, 1.0f, 1.0f, 1.0f}, -3, 4, 0),
            std::vector<float>{0.0f});
}

TEST(ImConvColVf, StepTwoTransposedPlacesThreeOutputsPerColumn) {
  std::vector<float> src(2 * 5);
  for (int i = 0; i < 10; ++i) src[i] = static_cast<float>(i);  // 2 wide, 5 high
  // Rows 0, 2 and 4 are kept, (5 - 1) / 2 + 1 = 3 outputs. Column 0 reads 0, 4, 8 and becomes the
  // first destination row.
  std::vector<float> dst = convolveColumns(src, 2, 5, {1.0f}, 0, 2, VL_TRANSPOSE);
  EXPECT_EQ(dst, (std::vector<float>{0, 4, 8, 1, 5, 9}));
}

TEST(ImConvColVf, EmptyPlanesWriteNothing) {
  std::vector<float> dst(4, -7.0f);
  const float tap = 1.0f;
  float src = 3.0f;
  // Height 0 here and width 0 in the next call both count as success with nothing to do. The
  // triangular filters differ: they return -1 for height 0.
  EXPECT_EQ(vl_imconvcol_vf(dst.data(), 1, &src, 1, 0, 1, &tap, 0, 0, 1, 5), 0);
  EXPECT_EQ(vl_imconvcol_vf(dst.data(), 1, &src, 0, 1, 1, &tap, 0, 0, 1, 5), 0);
  EXPECT_EQ(dst, std::vector<float>(4, -7.0f));
}

#if PELLUCOR_HAVE_VECTOR
TEST(ImConvColVf, VectorFormEqualsPortableForm) {
  struct Taps {
    int begin, end;
  };
  // Both ends are inclusive. The set mixes symmetric, lopsided and one-sided ranges; with -6..6 on
  // a single row, 12 of the 13 taps fall outside the image and test the padding alone.
  const Taps taps[] = {{0, 0}, {-1, 1}, {-3, 3}, {-6, 6}, {-2, 3}, {-1, 2}, {0, 3}, {-4, 0}};
  for (unsigned width : testsupport::sizeSweep(1, 40)) {
    for (unsigned height : {1u, 2u, 5u, 13u, 26u}) {
      std::vector<float> src = testsupport::randomFloats(width * height, width * 131 + height,
                                                         0.0f, 255.0f);
      for (const Taps& t : taps) {
        std::vector<float> filter =
            testsupport::randomFloats(t.end - t.begin + 1, width + 7 * height, 0.01f, 1.0f);
        for (int step : {1, 3}) {
          for (unsigned flags : {0u, 1u, 4u, 5u}) {
            // Stride and size depend on step and transposition, so a new layout is built for each
            // combination.
            const GappedDestination dst(width, height, step, flags);
            // The callback receives one form at a time with its output buffer, so both forms run
            // with identical arguments. The gap predicate names the elements that must stay
            // untouched.
            ASSERT_TRUE(testsupport::formsAgree<float>(
                dst.size(), vl_imconvcol_vf_vector, vl_imconvcol_vf_portable,
                [&](auto form, float* out) {
                  form(out, dst.stride, src.data(), width, height, width, filter.data(), t.begin,
                       t.end, step, flags);
                },
                testsupport::shapeOf("width", width, "height", height, "taps", t.begin, "to", t.end,
                                     "step", step, "flags", flags),
                dst.gap()));
          }
        }
      }
    }
  }
}
#endif

// ------------------------------------------------------------------ vl_imconvcoltri_short

std::vector<int16_t> triangular(const std::vector<int16_t>& src, unsigned width, unsigned height,
                                unsigned size, unsigned step, unsigned flags) {
  const unsigned n = outputRows(height, step);
  const bool transpose = (flags & VL_TRANSPOSE) != 0;
  std::vector<int16_t> dst(width * n, 12345);
  // EXPECT is used because GoogleTest's ASSERT macros need a function returning void, and this one
  // returns the output.
  EXPECT_EQ(vl_imconvcoltri_short(dst.data(), transpose ? n : width, src.data(), width, height,
                                  width, size, step, flags),
            0);
  return dst;
}

// The triangular sum written directly, reduced the way the filter reduces it.
int16_t directTriangular(const std::vector<int16_t>& src, unsigned width, unsigned height,
                         unsigned x, int y, int size, bool continuity, bool grouped) {
  int64_t t = 0;
  for (int d = -(size - 1); d <= size - 1; ++d) {
    int r = y + d;
    int64_t s;
    // Zero padding drops rows outside the image; continuity replaces them with the nearest edge
    // row.
    if (r < 0 || r >= static_cast<int>(height)) {
      if (!continuity) continue;
      r = r < 0 ? 0 : static_cast<int>(height) - 1;
    }
    s = src[r * width + x];
    // The weights fall linearly from size at the centre to 1 at the ends. For size 4 they are 1,
    // 2, 3, 4, 3, 2, 1, which add up to 16 = size * size.
    t += (size - (d < 0 ? -d : d)) * s;
  }
  const int f = static_cast<int16_t>(size);
  // The scale is 256 / F^2 cut to an integer: F = 3 gives 28 from 28.4, and F = 17 gives 0 from
  // 0.89.
  const int scale = static_cast<int16_t>(static_cast<int>(256.0 / (f * f)));
  // Multiplying as unsigned makes overflow wrap modulo 2^32, where a signed overflow would be
  // undefined behaviour.
  const int32_t p = static_cast<int32_t>(static_cast<uint32_t>(t) * static_cast<uint32_t>(scale));
  // The shift rounds down and the division rounds toward zero, so they part only for negative
  // values that are not multiples of 256: -16 >> 8 is -1, but -16 / 256 is 0.
  const int32_t q = grouped ? (p >> 8) : (p / 256);
  // Keeps the low 16 bits instead of saturating, so 32768 becomes -32768.
  return static_cast<int16_t>(static_cast<uint16_t>(q));
}

TEST(ImConvColTriShort, ScaleFollowsTheFilterSize) {
  // One pixel of 256 with continuity: T = 256 F^2, so the output is scale * F^2.
  const int expected[] = {0, 256, 64, 28, 16, 10, 7, 5, 4, 3, 2, 2, 1, 1, 1, 1, 1, 0, 0};
  for (unsigned f = 1; f <= 18; ++f) {
    std::vector<int16_t> src = {256};
    std::vector<int16_t> out = triangular(src, 1, 1, f, 1, VL_PAD_BY_CONTINUITY);
    EXPECT_EQ(out[0], static_cast<int16_t>(expected[f] * static_cast<int>(f * f))) << "F " << f;
  }
}

TEST(ImConvColTriShort, SingleRowWithContinuityGivesTheValueBack) {
  std::vector<int16_t> src = {100, -100, 7, 1000, -3};  // 5 wide: one group and one single
  // With one repeated row T = 16 v, and the scale for F = 4 is 16, so the product is exactly 256
  // v. Nothing is rounded, and both kinds of column return the input.
  EXPECT_EQ(triangular(src, 5, 1, 4, 1, VL_PAD_BY_CONTINUITY), src);
}

TEST(ImConvColTriShort, SingleRowWithZeroPaddingRoundsByColumnKind) {
  // T = 4 v; grouped columns 0..3 shift (floor of v / 4), column 4 divides (toward zero).
  std::vector<int16_t> src = {-5, 5, -4, -1, -1};
  // The scaled product is 64 v. For v = -5 in a grouped column, -320 >> 8 = -2; for v = -1, the
  // grouped column gives -1 and the single one 0.
  EXPECT_EQ(triangular(src, 5, 1, 4, 1, VL_PAD_BY_ZERO),
            (std::vector<int16_t>{-2, 1, -1, -1, 0}));
}

TEST(ImConvColTriShort, NegativeSumDiffersBetweenGroupedAndSingleColumns) {
  // Every column 1, -1, 0 with zero padding and F = 4: T(1) = 3 * 1 + 4 * -1 = -1, p = -16.
  // Width 8: columns 0..3 grouped, 4..7 single. Width 9: 0..7 grouped, 8 single.
  for (unsigned width : {8u, 9u}) {
    std::vector<int16_t> src(width * 3, 0);
    for (unsigned x = 0; x < width; ++x) {
      src[x] = 1;
      src[width + x] = -1;
    }
    std::vector<int16_t> dst = triangular(src, width, 3, 4, 1, VL_PAD_BY_ZERO);
    // Groups cover (width - 1) / 4 * 4 columns, so at least one column stays single even when the
    // width is a multiple of four.
    const unsigned grouped = width == 8 ? 4 : 8;
    for (unsigned x = 0; x < width; ++x) {
      EXPECT_EQ(dst[width + x], x < grouped ? -1 : 0) << "width " << width << " x " << x;
    }
  }
}

TEST(ImConvColTriShort, QuotientOf32768IsStoredAsMinus32768) {
  // F = 65535 (low 16 bits -1: scale 256): one row, zero padding, T = 65535 * -32768, whose
  // wrapped product by 256 is 2^23: the quotient 32768 keeps only its low 16 bits.
  std::vector<int16_t> src(5, -32768);
  // 2^23 is a multiple of 256, so shifting and dividing agree and the grouped columns match the
  // single one.
  EXPECT_EQ(triangular(src, 5, 1, 65535, 1, VL_PAD_BY_ZERO), std::vector<int16_t>(5, -32768));
}

TEST(ImConvColTriShort, SizesFrom17WriteZeros) {
  std::vector<int16_t> src = randomShorts(6 * 7, 3);
  for (unsigned f : {17u, 20u, 255u}) {
    // For F = 17, 256 / 289 is below 1 and the integer scale becomes 0. The call still reports
    // success and overwrites the marker with zeros.
    EXPECT_EQ(triangular(src, 6, 7, f, 1, VL_PAD_BY_CONTINUITY), std::vector<int16_t>(6 * 7, 0));
  }
}

TEST(ImConvColTriShort, StepTwoTransposedCentresOnRows024) {
  std::vector<int16_t> src(3 * 5);
  for (int i = 0; i < 15; ++i) src[i] = static_cast<int16_t>(100 * i);  // 3 wide, 5 high
  // Size 1 has one tap of weight 1 and scale 256, so it copies samples. Column 0 holds 0, 300,
  // 600, 900, 1200, and step 2 keeps 0, 600, 1200.
  std::vector<int16_t> dst = triangular(src, 3, 5, 1, 2, VL_TRANSPOSE);
  EXPECT_EQ(dst, (std::vector<int16_t>{0, 600, 1200, 100, 700, 1300, 200, 800, 1400}));
}

TEST(ImConvColTriShort, ZeroHeightFailsAndWritesNothing) {
  int16_t dst[4] = {9, 9, 9, 9};
  int16_t src[4] = {1, 2, 3, 4};
  // The function chosen by the library and the portable form must both refuse zero height, and
  // both before touching the destination.
  EXPECT_EQ(vl_imconvcoltri_short(dst, 4, src, 4, 0, 4, 4, 1, 5), -1);
  EXPECT_EQ(vl_imconvcoltri_short_portable(dst, 4, src, 4, 0, 4, 4, 1, 5), -1);
  for (int16_t v : dst) EXPECT_EQ(v, 9);
}

TEST(ImConvColTriShort, RunningSumsEqualTheDirectTriangularSum) {
  for (unsigned width : {3u, 5u, 9u}) {
    for (unsigned height : {1u, 2u, 3u, 6u, 11u, 20u}) {
      std::vector<int16_t> src = randomShorts(width * height, width * 97 + height);
      // Size 18 spans 35 rows, more than the tallest image here, so the padding at the top and the
      // bottom can fall within one sum.
      for (unsigned size = 1; size <= 18; ++size) {
        for (unsigned flags : {0u, 1u}) {
          for (unsigned step : {1u, 2u}) {
            std::vector<int16_t> dst = triangular(src, width, height, size, step, flags);
            for (unsigned x = 0; x < width; ++x) {
              // Widths 3, 5 and 9 have 0, 4 and 8 grouped columns. The split picks the rounding
              // that the direct sum has to imitate.
              const bool grouped = x < (width - 1) / 4 * 4;
              for (unsigned k = 0; k < outputRows(height, step); ++k) {
                ASSERT_EQ(dst[k * width + x],
                          directTriangular(src, width, height, x, k * step, size, flags != 0,
                                           grouped))
                    << "width " << width << " height " << height << " F " << size << " flags "
                    << flags << " step " << step << " x " << x << " k " << k;
              }
            }
          }
        }
      }
    }
  }
}

#if PELLUCOR_HAVE_VECTOR
TEST(ImConvColTriShort, VectorFormEqualsPortableForm) {
  for (unsigned width : testsupport::sizeSweep(1, 40)) {
    for (unsigned height : {1u, 2u, 3u, 7u, 16u, 25u}) {
      std::vector<int16_t> src = randomShorts(width * height, width * 1009 + height);
      // Size 17 has scale 0 and checks that both forms write the zeros instead of skipping the
      // output.
      for (unsigned size : {1u, 3u, 4u, 8u, 10u, 12u, 17u}) {
        for (unsigned step : {1u, 2u}) {
          for (unsigned flags : {0u, 1u, 4u, 5u}) {
            const GappedDestination dst(width, height, step, flags);
            ASSERT_TRUE(testsupport::formsAgree<int16_t>(
                dst.size(), vl_imconvcoltri_short_vector, vl_imconvcoltri_short_portable,
                [&](auto form, int16_t* out) {
                  // A fatal failure inside the lambda leaves only the lambda; the comparison
                  // itself is reported by the assertion around it.
                  ASSERT_EQ(form(out, dst.stride, src.data(), width, height, width, size, step,
                                 flags),
                            0);
                },
                testsupport::shapeOf("width", width, "height", height, "F", size, "step", step,
                                     "flags", flags),
                dst.gap()));
          }
        }
      }
    }
  }
}
#endif

// ------------------------------------------------------------------ fixed-size groups

using SubFilter = int16_t* (*)(int16_t*, int, const int16_t*, int, int, int32_t*, unsigned);

struct SubCase {
  SubFilter fn;
  unsigned size;
};

// Named by its size: GoogleTest's default printer would read the struct's padding bytes.
void PrintTo(const SubCase& c, std::ostream* os) { *os << "F" << c.size; }

class ImConvColTriSub : public ::testing::TestWithParam<SubCase> {};

TEST_P(ImConvColTriSub, EqualsTheGroupedFormForEveryHeight) {
  const SubCase c = GetParam();
  // Nine columns are needed for two full groups: with eight, the general filter would treat
  // columns 4..7 as singles and round negative sums differently.
  const unsigned width = 9;  // columns 0..3 and 4..7 are groups of the general filter
  for (int height = 1; height <= 30; ++height) {
    std::vector<int16_t> src = randomShorts(width * height, 77 + height);
    for (unsigned flags : {0u, 1u, 4u, 5u}) {
      const bool tr = (flags & VL_TRANSPOSE) != 0;
      // The step is 1, so a transposed row holds height outputs.
      const unsigned ds = tr ? height : width;
      std::vector<int16_t> general(width * height);
      ASSERT_EQ(vl_imconvcoltri_short(general.data(), ds, src.data(), width, height, width,
                                      c.size, 1, flags),
                0);
      for (unsigned x0 : {0u, 4u}) {
        std::vector<int16_t> out(width * height, 12345);
        // Room for four 32-bit values per row, for height rows plus c.size rows in front of them.
        // The call below passes a pointer 4 * c.size elements in, so the filter can also index
        // backwards from it.
        std::vector<int32_t> work(4 * (height + c.size));
        // Column x0 starts at row x0 of a transposed destination and at element x0 of a plain one.
        int16_t* dst = tr ? out.data() + x0 * ds : out.data() + x0;
        int16_t* end = c.fn(dst, ds, src.data() + x0, height, width, work.data() + 4 * c.size,
                            flags);
        // The returned pointer is one past the last element written: after height values in the
        // fourth row when transposed, otherwise after the fourth value of the last row.
        EXPECT_EQ(end, tr ? dst + 3 * ds + height : dst + (height - 1) * ds + 4);
        for (unsigned l = 0; l < 4; ++l) {
          for (int y = 0; y < height; ++y) {
            const size_t at = tr ? (x0 + l) * ds + y : y * ds + x0 + l;
            ASSERT_EQ(out[at], general[at]) << "F " << c.size << " height " << height
                                            << " flags " << flags << " column " << x0 + l
                                            << " row " << y;
          }
        }
      }
    }
  }
}

TEST_P(ImConvColTriSub, HeightZeroWritesNothing) {
  const SubCase c = GetParam();
  int16_t dst[4] = {9, 9, 9, 9};
  int16_t src[4] = {1, 2, 3, 4};
  int32_t work[64];
  // With no rows, the returned end is the start itself. The offset 32 = 4 * 8 gives the larger
  // filter its space in front of the pointer.
  EXPECT_EQ(c.fn(dst, 4, src, 0, 4, work + 32, 5), dst);
  for (int16_t v : dst) EXPECT_EQ(v, 9);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImConvColTriSub,
                         ::testing::Values(SubCase{vl_imconvcoltri_short_4_sub, 4},
                                           SubCase{vl_imconvcoltri_short_8_sub, 8}),
                         [](const auto& info) { return "F" + std::to_string(info.param.size); });

// ------------------------------------------------------------------ vl_imconvcoltri_f

TEST(ImConvColTriF, MatchesTheDirectTriangularSumForSmallIntegers) {
  // Sums of small integers are exact in single precision; F = 4 gives the scale 1/16 exactly.
  const unsigned width = 3, height = 7;
  // The limit of 50 bounds a weighted sum by 16 * 50 = 800, far below 2^24, where floats stop
  // holding all integers.
  std::vector<int16_t> ints = randomShorts(width * height, 5, -50, 50);
  std::vector<float> src(ints.begin(), ints.end());
  for (unsigned flags : {0u, 1u}) {
    std::vector<float> dst(width * height, -7.0f);
    ASSERT_EQ(vl_imconvcoltri_f(dst.data(), width, src.data(), width, height, width, 4, 1, flags),
              0);
    for (unsigned x = 0; x < width; ++x) {
      for (int y = 0; y < static_cast<int>(height); ++y) {
        int64_t t = 0;
        for (int d = -3; d <= 3; ++d) {
          int r = y + d;
          if (r < 0 || r >= static_cast<int>(height)) {
            if (flags == 0) continue;
            r = r < 0 ? 0 : height - 1;
          }
          t += (4 - (d < 0 ? -d : d)) * ints[r * width + x];
        }
        // Dividing by 16 changes only the exponent, so exact equality is required and no grouped
        // or single rounding has to be told apart.
        EXPECT_EQ(dst[y * width + x], static_cast<float>(t) / 16.0f) << x << "," << y;
      }
    }
  }
}

TEST(ImConvColTriF, TransposesAndFailsOnZeroHeight) {
  std::vector<float> src = {16.0f, 32.0f};  // 2 wide, 1 high
  std::vector<float> dst(2, -7.0f);
  // Flags 5 combine continuity with transposition, and the destination stride 1 is the single
  // output per column. Size 2 weights the one repeated row by 1 + 2 + 1 = 4 and scales by 1/4,
  // which returns the input.
  ASSERT_EQ(vl_imconvcoltri_f(dst.data(), 1, src.data(), 2, 1, 2, 2, 1, 5), 0);
  EXPECT_EQ(dst, (std::vector<float>{16.0f, 32.0f}));
  EXPECT_EQ(vl_imconvcoltri_f(dst.data(), 1, src.data(), 2, 0, 2, 2, 1, 5), -1);
}

}  // namespace
