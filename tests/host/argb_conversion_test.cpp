#include "host/argb_conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <vector>

namespace {

int32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return static_cast<int32_t>((a << 24) | (r << 16) | (g << 8) | b);
}

TEST(ArgbConversion, BgrBytesIgnoreAlpha) {
  const int32_t src[2] = {argb(255, 18, 52, 86), argb(0, 18, 52, 86)};
  unsigned char dst[6] = {};
  convertARGBToBGR(dst, src, 2, 1);
  const unsigned char expect[6] = {86, 52, 18, 86, 52, 18};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], expect[i]) << i;
}

TEST(ArgbConversion, BgrRowsArePacked) {
  std::vector<int32_t> src(6);
  for (int i = 0; i < 6; ++i) src[i] = argb(7, i, 10 + i, 20 + i);
  std::vector<unsigned char> dst(18);
  convertARGBToBGR(dst.data(), src.data(), 3, 2);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(dst[3 * i], 20 + i);
    EXPECT_EQ(dst[3 * i + 1], 10 + i);
    EXPECT_EQ(dst[3 * i + 2], i);
  }
}

struct GreyCase {
  unsigned r, g, b;
  unsigned char grey;
};

TEST(ArgbConversion, GreyOfKnownPixels) {
  const GreyCase cases[] = {
      {255, 0, 0, 76},   {0, 255, 0, 150},     {0, 0, 255, 29},
      {255, 255, 255, 255}, {100, 150, 200, 141}, {128, 128, 128, 128},
      // Sums rounded to single precision; in double precision the first gives 22 (with the
      // decimal weights), the second 5 (with the single-precision weights).
      {0, 36, 12, 23},   {2, 0, 43, 6},
  };
  for (const GreyCase& c : cases) {
    const int32_t src = argb(200, c.r, c.g, c.b);
    unsigned char dst = 0;
    convertARGBToGray(&dst, &src, 1, 1);
    EXPECT_EQ(dst, c.grey) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(ArgbConversion, NothingWrittenWithoutPixels) {
  const int32_t src[4] = {argb(1, 2, 3, 4), 0, 0, 0};
  unsigned char dst[12];
  for (auto& d : dst) d = 0xAB;
  const int sizes[][2] = {{0, 4}, {4, 0}, {-1, 3}, {3, -2}, {-2, -2}};
  for (const auto& s : sizes) {
    convertARGBToBGR(dst, src, s[0], s[1]);
    convertARGBToGray(dst, src, s[0], s[1]);
  }
  for (unsigned char d : dst) EXPECT_EQ(d, 0xAB);
}

// Where size_t has 32 bits, a byte count beyond it would wrap the indices: nothing is written
// (with a wrapped count the grey case would write 65536 bytes).
TEST(ArgbConversion, NothingWrittenWhenTheByteCountDoesNotFit) {
  if (sizeof(size_t) > 4) GTEST_SKIP() << "every int size fits a 64-bit size_t";
  const int32_t src[4] = {argb(1, 2, 3, 4), 0, 0, 0};
  unsigned char dst[12];
  for (auto& d : dst) d = 0xAB;
  convertARGBToBGR(dst, src, 65536, 32768);
  convertARGBToBGR(dst, src, INT_MAX, INT_MAX);
  convertARGBToGray(dst, src, 65536, 65537);
  convertARGBToGray(dst, src, INT_MAX, INT_MAX);
  for (unsigned char d : dst) EXPECT_EQ(d, 0xAB);
}

}  // namespace
