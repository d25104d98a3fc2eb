#include "host/quram_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fixture_dir.h"
#include "test_files.h"
#include "test_jpeg.h"

namespace {

using hosttest::encodeJpeg;
using hosttest::patternImage;
using testsupport::TempDir;
using hosttest::writeFile;

struct Decoded {
  int width = 0, height = 0;
  const unsigned char* pixels = nullptr;
};

Decoded fieldsOf(const void* record) {
  Decoded d;
  const unsigned char* r = static_cast<const unsigned char*>(record);
  std::memcpy(&d.width, r + kQuramWidthOffset, sizeof d.width);
  std::memcpy(&d.height, r + kQuramHeightOffset, sizeof d.height);
  std::memcpy(&d.pixels, r + kQuramPixelsOffset, sizeof d.pixels);
  return d;
}

class QuramDecoderTest : public ::testing::Test {
 protected:
  std::string jpegOf(int width, int height, int channels, const char* name) {
    const std::string path = dir.file(name);
    writeFile(path, encodeJpeg(patternImage(width, height, channels), width, height, channels));
    return path;
  }
  TempDir dir;
};

struct ScaleCase {
  int width, height, decodedWidth, decodedHeight;
};

TEST_F(QuramDecoderTest, ScalesDownKeepingBothSidesAtLeast320) {
  const ScaleCase cases[] = {
      {4000, 3000, 500, 375}, {3000, 4000, 375, 500}, {640, 480, 480, 360},
      {2560, 1920, 640, 480}, {320, 320, 320, 320},   {200, 100, 200, 100},
      {1000, 200, 1000, 200}, {2600, 640, 1300, 320},
  };
  for (const ScaleCase& c : cases) {
    void* r = QuramDecodeFile(jpegOf(c.width, c.height, 1, "scale.jpg").c_str(), 1, 320, 320);
    ASSERT_NE(r, nullptr) << c.width << "x" << c.height;
    Decoded d = fieldsOf(r);
    EXPECT_EQ(d.width, c.decodedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(d.height, c.decodedHeight) << c.width << "x" << c.height;
    EXPECT_NE(d.pixels, nullptr);
    QuramDestroyDecResult(r);
  }
}

TEST_F(QuramDecoderTest, UnscaledGreyKeepsItsPixels) {
  const int w = 64, h = 48;
  std::vector<unsigned char> px = patternImage(w, h, 1);
  const std::string path = dir.file("grey.jpg");
  writeFile(path, encodeJpeg(px, w, h, 1, 100));
  void* r = QuramDecodeFile(path.c_str(), 1, 320, 320);
  ASSERT_NE(r, nullptr);
  Decoded d = fieldsOf(r);
  ASSERT_EQ(d.width, w);
  ASSERT_EQ(d.height, h);
  int worst = 0;
  for (int i = 0; i < w * h; ++i) worst = std::max(worst, std::abs(d.pixels[i] - px[i]));
  EXPECT_LE(worst, 3);
  QuramDestroyDecResult(r);
}

TEST_F(QuramDecoderTest, ColourDecodesToItsLuma) {
  const int w = 32, h = 16;
  std::vector<unsigned char> bgr(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < bgr.size(); i += 3) bgr[i] = 0, bgr[i + 1] = 0, bgr[i + 2] = 255;  // red
  const std::string path = dir.file("red.jpg");
  writeFile(path, encodeJpeg(bgr, w, h, 3, 100));
  void* r = QuramDecodeFile(path.c_str(), 1, 320, 320);
  ASSERT_NE(r, nullptr);
  Decoded d = fieldsOf(r);
  EXPECT_NEAR(d.pixels[w * h / 2], 76, 2);
  QuramDestroyDecResult(r);
}

TEST_F(QuramDecoderTest, NoResultForWhatCannotBeDecoded) {
  EXPECT_EQ(QuramDecodeFile(dir.file("missing.jpg").c_str(), 1, 320, 320), nullptr);
  EXPECT_EQ(QuramDecodeFile(dir.path().c_str(), 1, 320, 320), nullptr);
  writeFile(dir.file("text.jpg"), std::string("not a jpeg at all"));
  EXPECT_EQ(QuramDecodeFile(dir.file("text.jpg").c_str(), 1, 320, 320), nullptr);
  writeFile(dir.file("empty.jpg"), std::string());
  EXPECT_EQ(QuramDecodeFile(dir.file("empty.jpg").c_str(), 1, 320, 320), nullptr);
  const std::string good = jpegOf(40, 30, 1, "good.jpg");
  EXPECT_EQ(QuramDecodeFile(good.c_str(), 3, 320, 320), nullptr);
  EXPECT_EQ(QuramDecodeFile(nullptr, 1, 320, 320), nullptr);
  QuramDestroyDecResult(nullptr);
}

TEST_F(QuramDecoderTest, TruncatedFileStillDecodes) {
  std::vector<unsigned char> jpeg = encodeJpeg(patternImage(200, 200, 1), 200, 200, 1);
  jpeg.resize(jpeg.size() * 2 / 3);
  writeFile(dir.file("cut.jpg"), jpeg);
  void* r = QuramDecodeFile(dir.file("cut.jpg").c_str(), 1, 320, 320);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fieldsOf(r).width, 200);
  QuramDestroyDecResult(r);
}

}  // namespace
