#include "facedetect/face_kernels.h"

#include <gtest/gtest.h>

#include <vector>

#include "face_test_images.h"
#include "support/forms_tester.h"

namespace {

using facetest::randomBytes;
using facetest::randomWords;

constexpr uint16_t kUnwritten16 = 0xBEEF;
constexpr uint8_t kUnwritten8 = 0xA5;

std::vector<uint16_t> planesOf(const std::vector<uint8_t>& image, int w, int h) {
  std::vector<uint16_t> planes(3 * w * h, kUnwritten16);
  FDZQM16_GetBlockSumHaarData_All_arm_neon(planes.data(), image.data(), w, h);
  return planes;
}

std::vector<uint8_t> codesOf(const std::vector<uint16_t>& planes, int w, int h) {
  std::vector<uint8_t> codes(3 * w * h, kUnwritten8);
  FDZQM16_GetLABData_All_arm_neon(planes.data(), codes.data(), w, h);
  return codes;
}

// ---------------------------------------------------------------- feature planes

TEST(FeaturePlanes, BlockDifferencesAtTheBottomRightPixel) {
  const int w = 16, h = 16;
  std::vector<uint8_t> image(w * h, 0);
  image[4 * w + 6] = 10;  // a
  image[4 * w + 7] = 20;  // b
  image[5 * w + 6] = 30;  // c
  image[5 * w + 7] = 40;  // d
  const std::vector<uint16_t> planes = planesOf(image, w, h);
  EXPECT_EQ(planes[5 * w + 7], 40);               // plane 0 is the image
  EXPECT_EQ(planes[w * h + 5 * w + 7], 40);       // right column minus left column, doubled
  EXPECT_EQ(planes[2 * w * h + 5 * w + 7], 80);   // bottom row minus top row, doubled
}

TEST(FeaturePlanes, FlatImageHasNoGradientAndRowZeroColumnZeroStayUnwritten) {
  const int w = 19, h = 17;
  const std::vector<uint8_t> image(w * h, 77);
  const std::vector<uint16_t> planes = planesOf(image, w, h);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint16_t v = planes[p * w * h + y * w + x];
        if (p == 0) {
          EXPECT_EQ(v, 77);
        } else if (x == 0 || y == 0) {
          EXPECT_EQ(v, kUnwritten16) << p << " " << x << " " << y;
        } else {
          EXPECT_EQ(v, 0);
        }
      }
}

TEST(FeaturePlanes, ExtremeBlocksReach1020) {
  const int w = 16, h = 16;
  std::vector<uint8_t> image(w * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image[y * w + x] = ((x + y) % 2) ? 255 : 0;
  const std::vector<uint16_t> planes = planesOf(image, w, h);
  // a checkerboard: columns and rows alternate, so b + d and a + c differ by 510 or cancel.
  for (int y = 1; y < h; ++y)
    for (int x = 1; x < w; ++x) {
      EXPECT_EQ(planes[w * h + y * w + x], 0);
      EXPECT_EQ(planes[2 * w * h + y * w + x], 0);
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image[y * w + x] = (x % 2) ? 255 : 0;
  const std::vector<uint16_t> stripes = planesOf(image, w, h);
  EXPECT_EQ(stripes[w * h + 3 * w + 1], 1020);
  EXPECT_EQ(stripes[w * h + 3 * w + 2], 1020);
  EXPECT_EQ(stripes[2 * w * h + 3 * w + 2], 0);
}

// ---------------------------------------------------------------- LAB codes

TEST(LabCodes, NeighboursGreaterThanTheCentreSetTheirBits) {
  const int w = 16, h = 16;
  std::vector<uint16_t> planes(3 * w * h, 0);
  // The block at top-left (3, 2) of plane 1.
  uint16_t* p = planes.data() + w * h + 2 * w + 3;
  const uint16_t block[3][3] = {{6, 5, 4}, {5, 5, 9}, {7, 0, 5}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p[r * w + c] = block[r][c];
  const std::vector<uint8_t> codes = codesOf(planes, w, h);
  EXPECT_EQ(codes[w * h + 2 * w + 3], 73);  // upper left, right, lower left
  EXPECT_EQ(codes[0], 0);                   // flat block
}

TEST(LabCodes, EachNeighbourHasItsBitClockwiseFromTheUpperLeft) {
  const int w = 16, h = 16;
  const int dy[8] = {0, 0, 0, 1, 2, 2, 2, 1};
  const int dx[8] = {0, 1, 2, 2, 2, 1, 0, 0};
  for (int bit = 0; bit < 8; ++bit) {
    std::vector<uint16_t> planes(3 * w * h, 1000);
    planes[2 * w * h + (5 + dy[bit]) * w + 5 + dx[bit]] = 1001;  // plane 2, block at (5, 5)
    const std::vector<uint8_t> codes = codesOf(planes, w, h);
    EXPECT_EQ(codes[2 * w * h + 5 * w + 5], 1 << bit) << "bit " << bit;
  }
}

TEST(LabCodes, ComparisonIsUnsignedAndStrict) {
  const int w = 16, h = 16;
  std::vector<uint16_t> planes(3 * w * h, 0x7FFF);
  planes[1 * w + 1] = 0x7FFF;  // centre of block (0, 0): all equal gives 0
  planes[0] = 0x8000;          // above 0x7FFF only when compared unsigned
  const std::vector<uint8_t> codes = codesOf(planes, w, h);
  EXPECT_EQ(codes[0], 1);
}

TEST(LabCodes, SixteenBySixteenFillsRowsAndColumnsZeroToThirteen) {
  const int w = 16, h = 16;
  const std::vector<uint16_t> planes = randomWords(3 * w * h, 5);
  const std::vector<uint8_t> codes = codesOf(planes, w, h);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool written = x <= 13 && y <= 13;
        if (!written) {
          EXPECT_EQ(codes[p * w * h + y * w + x], kUnwritten8) << x << " " << y;
        }
      }
  std::vector<uint8_t> expect(3 * w * h, kUnwritten8);
  FDZQM16_GetLABData_All_arm_neon_portable(planes.data(), expect.data(), w, h);
  EXPECT_EQ(codes, expect);
}

// ---------------------------------------------------------------- octave images

TEST(FirstScale, OctaveTwoTruncatesTheBlockMean) {
  std::vector<uint8_t> src(4 * 4, 15);
  src[9] = 16;  // sum 241
  uint8_t dst = 0;
  DownSampleImage2_FirstScale_arm_neon(&dst, 1, 1, 2, src.data(), 4, 4);
  EXPECT_EQ(dst, 15);
}

TEST(FirstScale, OctaveZeroCopiesAWindowAndOctaveOneAveragesPairs) {
  const int srcW = 21, srcH = 18;
  const std::vector<uint8_t> src = randomBytes(srcW * srcH, 3);
  std::vector<uint8_t> copy(10 * 7);
  DownSampleImage2_FirstScale_arm_neon(copy.data(), 10, 7, 0, src.data(), srcW, srcH);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(copy[y * 10 + x], src[y * srcW + x]);
  std::vector<uint8_t> half((srcW >> 1) * (srcH >> 1));
  DownSampleImage2_FirstScale_arm_neon(half.data(), srcW >> 1, srcH >> 1, 1, src.data(), srcW, srcH);
  const int x = 9, y = 8;  // the last whole block; column 20 and nothing below row 17 is read
  const int sum = src[16 * srcW + 18] + src[16 * srcW + 19] + src[17 * srcW + 18] + src[17 * srcW + 19];
  EXPECT_EQ(half[y * (srcW >> 1) + x], sum >> 2);
}

TEST(HalfScale, TruncatesTheBlockMean) {
  std::vector<uint8_t> image = {1, 2, 2, 2};
  DownSampleImage2_HalfScale_arm_neon(image.data(), 1, 1, 2, 2, 1);
  EXPECT_EQ(image[0], 1);
}

TEST(HalfScale, SevenByFiveGivesThreeByTwoInPlace) {
  const int srcW = 7, srcH = 5;
  const std::vector<uint8_t> src = randomBytes(srcW * srcH, 11);
  std::vector<uint8_t> image = src;
  DownSampleImage2_HalfScale_arm_neon(image.data(), 3, 2, srcW, srcH, 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const int sum = src[2 * y * srcW + 2 * x] + src[2 * y * srcW + 2 * x + 1] +
                      src[(2 * y + 1) * srcW + 2 * x] + src[(2 * y + 1) * srcW + 2 * x + 1];
      EXPECT_EQ(image[y * 3 + x], sum >> 2) << x << " " << y;
    }
  // Past the packed 3 x 2 output the buffer keeps the source.
  for (size_t i = 6; i < image.size(); ++i) EXPECT_EQ(image[i], src[i]);
}

TEST(HalfScale, RepeatedHalvingEqualsTheFirstScaleOfTheOctave) {
  // Four octave-1 halvings of a 160 x 96 image, against box means of octave 1 at each step.
  int w = 160, h = 96;
  std::vector<uint8_t> image = randomBytes(w * h, 12);
  for (int step = 0; step < 4; ++step) {
    std::vector<uint8_t> expect((w >> 1) * (h >> 1));
    DownSampleImage2_FirstScale_arm_neon_portable(expect.data(), w >> 1, h >> 1, 1, image.data(), w, h);
    DownSampleImage2_HalfScale_arm_neon(image.data(), w >> 1, h >> 1, w, h, 1);
    w >>= 1;
    h >>= 1;
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + w * h), expect) << step;
  }
}

// ---------------------------------------------------------------- bilinear resampling

TEST(BilinearResize, StepOf427To338Is323) {
  const int srcW = 427, srcH = 4, dstW = 338, dstH = 2;
  std::vector<uint8_t> src(srcW * srcH, 0);
  src[2] = 255;  // column 2 of row 0
  std::vector<uint8_t> dst(dstW * dstH, 1);
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(src.data(), dst.data(), srcW, srcH, dstW, dstH);
  // Output column 1 reads columns 1 and 2 with fx = 67 (row 0, fy = 0): w01 = 67.
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[1], (67 * 255) >> 8);
  // Output column 2 starts at 646 >> 8 = 2 with fx = 134: w00 = 122.
  EXPECT_EQ(dst[2], (122 * 255) >> 8);
  EXPECT_EQ(dst[3], 0);
}

TEST(BilinearResize, WeightsAreTruncatedSeparately) {
  // 427 x 89 to 338 x 64: xStep 323, yStep 356, so output (1, 1) has fx = 67 and fy = 100.
  const int srcW = 427, srcH = 89, dstW = 338, dstH = 64;
  struct Case {
    int sy, sx, expect;
  } cases[] = {{1, 1, (115 * 255) >> 8}, {1, 2, (40 * 255) >> 8}, {2, 1, (73 * 255) >> 8},
               {2, 2, (26 * 255) >> 8}};
  for (const Case& c : cases) {
    std::vector<uint8_t> src(srcW * srcH, 0);
    src[c.sy * srcW + c.sx] = 255;
    std::vector<uint8_t> dst(dstW * dstH);
    FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(src.data(), dst.data(), srcW, srcH, dstW, dstH);
    EXPECT_EQ(dst[dstW + 1], c.expect) << c.sy << " " << c.sx;
  }
  // The weights sum to 254: flat 200 comes out as 198.
  std::vector<uint8_t> flat(srcW * srcH, 200);
  std::vector<uint8_t> dst(dstW * dstH);
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(flat.data(), dst.data(), srcW, srcH, dstW, dstH);
  EXPECT_EQ(dst[dstW + 1], 198);
  EXPECT_EQ(dst[0], 200);  // fx = fy = 0: w00 = 256
}

TEST(BilinearResize, SmallFractionsDarkenAFlatArea) {
  // 257 to 256 in both directions: output (1, 1) has fx = fy = 1, weights 254, 0, 0, 0.
  std::vector<uint8_t> src(257 * 257, 255);
  std::vector<uint8_t> dst(256 * 256);
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(src.data(), dst.data(), 257, 257, 256, 256);
  EXPECT_EQ(dst[256 + 1], 253);
  // 24 x 24 to 16 x 16: output (1, 1) has fx = fy = 128, four weights of 64.
  std::vector<uint8_t> s2(24 * 24, 0);
  s2[1 * 24 + 1] = 10;
  s2[1 * 24 + 2] = 20;
  s2[2 * 24 + 1] = 30;
  s2[2 * 24 + 2] = 41;
  std::vector<uint8_t> d2(16 * 16);
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(s2.data(), d2.data(), 24, 24, 16, 16);
  EXPECT_EQ(d2[16 + 1], (64 * 101) >> 8);
}

TEST(BilinearResize, LastRowsKeepTheirFractionOnTheClampedSourceRows) {
  // 32 x 4 to 16 x 6: xStep 512 (fx = 0), yStep 170. Row 4 has Y >> 8 = 2 = srcH - 2 and
  // fy = 168; row 5 has Y >> 8 = 3, clamped to 2, and fy = 82.
  const int srcW = 32, srcH = 4, dstW = 16, dstH = 6;
  std::vector<uint8_t> src(srcW * srcH, 0);
  for (int x = 0; x < srcW; ++x) src[3 * srcW + x] = 200;
  std::vector<uint8_t> dst(dstW * dstH);
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(src.data(), dst.data(), srcW, srcH, dstW, dstH);
  for (int x = 0; x < dstW; ++x) {
    EXPECT_EQ(dst[4 * dstW + x], (168 * 200) >> 8);
    EXPECT_EQ(dst[5 * dstW + x], (82 * 200) >> 8);
  }
}

TEST(BilinearResize, TooSmallSourceWritesNothing) {
  std::vector<uint8_t> src(8, 9);
  std::vector<uint8_t> dst(4, 1);
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(src.data(), dst.data(), 8, 1, 4, 1);
  EXPECT_EQ(dst, std::vector<uint8_t>(4, 1));
}

// ---------------------------------------------------------------- vector against portable

#if PELLUCOR_HAVE_VECTOR
using testsupport::formsAgree;
using testsupport::shapeOf;
using testsupport::sizeSweep;

// Sizes 16 to 80 in both directions (and a few below 16, which the vector forms also cover).
std::vector<std::pair<int, int>> sweepSizes() {
  std::vector<std::pair<int, int>> sizes;
  for (int w : sizeSweep(16, 80))
    for (int h : {16, 17, 31, 80}) sizes.push_back({w, h});
  for (int h : sizeSweep(16, 80))
    for (int w : {16, 23, 40, 79}) sizes.push_back({w, h});
  for (int s : sizeSweep(3, 15)) sizes.push_back({s, s + 1});
  return sizes;
}

// The one element past a destination of n: never written.
testsupport::LeftAlone pastTheEnd(size_t n) {
  return [n](size_t i) { return i >= n; };
}

TEST(FaceKernelsVector, FeaturePlanesEqualPortable) {
  uint32_t seed = 100;
  for (const std::pair<int, int>& size : sweepSizes()) {
    const int w = size.first, h = size.second;
    // Any bytes, then only 0 and 255, which give the largest differences of either sign.
    for (bool extremes : {false, true}) {
      std::vector<uint8_t> image = randomBytes(w * h, ++seed);
      if (extremes)
        for (uint8_t& v : image) v = (v & 1) ? 255 : 0;
      // Row 0 and column 0 of the two difference planes are not written.
      const auto rowOrColumnZero = [w, h](size_t i) {
        const size_t plane = static_cast<size_t>(w) * h;
        const size_t at = i % plane;
        return i >= plane && (at < static_cast<size_t>(w) || at % w == 0);
      };
      ASSERT_TRUE(formsAgree<uint16_t>(
          3 * w * h, FDZQM16_GetBlockSumHaarData_All_arm_neon_vector,
          FDZQM16_GetBlockSumHaarData_All_arm_neon_portable,
          [&](auto form, uint16_t* planes) { form(planes, image.data(), w, h); },
          shapeOf(w, "x", h, extremes ? "extremes" : "any bytes"), rowOrColumnZero));
    }
  }
}

TEST(FaceKernelsVector, LabCodesEqualPortable) {
  uint32_t seed = 200;
  for (const std::pair<int, int>& size : sweepSizes()) {
    const int w = size.first, h = size.second;
    // Full 16-bit range, then few levels so that many neighbours equal their centre.
    for (int hi : {65535, 3}) {
      const std::vector<uint16_t> planes = randomWords(3 * w * h, ++seed, 0, hi);
      // The last two rows and columns of each code plane are not written.
      const auto lastTwoRowsOrColumns = [w, h](size_t i) {
        const size_t at = i % (static_cast<size_t>(w) * h);
        return static_cast<int>(at % w) > w - 3 || static_cast<int>(at / w) > h - 3;
      };
      ASSERT_TRUE(formsAgree<uint8_t>(
          3 * w * h, FDZQM16_GetLABData_All_arm_neon_vector,
          FDZQM16_GetLABData_All_arm_neon_portable,
          [&](auto form, uint8_t* codes) { form(planes.data(), codes, w, h); },
          shapeOf(w, "x", h, "levels", hi), lastTwoRowsOrColumns));
    }
  }
}

TEST(FaceKernelsVector, FirstScaleEqualsPortable) {
  uint32_t seed = 300;
  for (const std::pair<int, int>& size : sweepSizes()) {
    const int w = size.first, h = size.second;
    const std::vector<uint8_t> src = randomBytes(w * h, ++seed);
    for (int octave = 0; octave <= 3; ++octave) {
      const int dw = w >> octave, dh = h >> octave;
      ASSERT_TRUE(formsAgree<uint8_t>(
          dw * dh + 1, DownSampleImage2_FirstScale_arm_neon_vector,
          DownSampleImage2_FirstScale_arm_neon_portable,
          [&](auto form, uint8_t* dst) { form(dst, dw, dh, octave, src.data(), w, h); },
          shapeOf(w, "x", h, "octave", octave), pastTheEnd(dw * dh)));
    }
  }
}

TEST(FaceKernelsVector, HalfScaleEqualsPortable) {
  uint32_t seed = 400;
  for (const std::pair<int, int>& size : sweepSizes()) {
    const int w = size.first, h = size.second;
    const std::vector<uint8_t> src = randomBytes(w * h, ++seed);
    for (int power : {1, 0, 2}) {
      // In place: the halved image is packed over the start of the source.
      ASSERT_TRUE(testsupport::formsAgreeFrom(
          src, DownSampleImage2_HalfScale_arm_neon_vector,
          DownSampleImage2_HalfScale_arm_neon_portable,
          [&](auto form, uint8_t* image) { form(image, w >> 1, h >> 1, w, h, power); },
          shapeOf(w, "x", h, "power", power)));
    }
  }
}

// Both forms of the bilinear step from a w x h source to dw x dh, into dw * dh + extra bytes.
::testing::AssertionResult bilinearFormsAgree(const std::vector<uint8_t>& src, int w, int h, int dw,
                                              int dh, int extra, const std::string& shape) {
  return formsAgree<uint8_t>(
      dw * dh + extra, FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_vector,
      FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_portable,
      [&](auto form, uint8_t* dst) { form(src.data(), dst, w, h, dw, dh); }, shape,
      pastTheEnd(dw * dh));
}

TEST(FaceKernelsVector, BilinearResizeEqualsPortable) {
  uint32_t seed = 500;
  const float factors[] = {1.2599200010299683f, 1.5873984098434448f, 1.05f, 1.9f, 3.3f};
  for (auto [w, h] : sweepSizes()) {
    const std::vector<uint8_t> src = randomBytes(w * h, ++seed);
    for (float f : factors) {
      const int dw = static_cast<int>(static_cast<float>(w) / f);
      const int dh = static_cast<int>(static_cast<float>(h) / f);
      if (dw < 1 || dh < 1) continue;
      ASSERT_TRUE(bilinearFormsAgree(src, w, h, dw, dh, 1, shapeOf(w, "x", h, "/", f)));
    }
  }
  // Columns are done in chunks of 256: widths around one and two chunks, and a last chunk
  // narrower than a group of 8.
  for (int dw : {255, 256, 257, 260, 263, 264, 511, 512, 513}) {
    const int w = dw * 13 / 10 + 1, h = 20, dh = 15;
    const std::vector<uint8_t> src = randomBytes(w * h, ++seed);
    ASSERT_TRUE(bilinearFormsAgree(src, w, h, dw, dh, 0, shapeOf(w, "to", dw)));
  }
  // The detector's largest steps: 427 x 320 and its octave images.
  for (auto [w, h] : {std::pair<int, int>{427, 320}, {213, 160}, {106, 80}}) {
    const std::vector<uint8_t> src = randomBytes(w * h, ++seed);
    for (float f : {1.2599200010299683f, 1.5873984098434448f}) {
      const int dw = static_cast<int>(static_cast<float>(w) / f);
      const int dh = static_cast<int>(static_cast<float>(h) / f);
      ASSERT_TRUE(bilinearFormsAgree(src, w, h, dw, dh, 0, shapeOf(w, "x", h, "/", f)));
    }
  }
}
#endif

}  // namespace
