/*
 * Writes JPEG files into a temporary directory, decodes them with QuramDecodeFile and reads size
 * and pixels out of the opaque record it returns. The first tests check the scale, the grey values
 * and the inputs that give no record. The later ones encode a picture in four ways, then cut,
 * extend or rebuild its bytes: a file that stops before its own end marker must give nothing,
 * while extra bytes must leave the pixels unchanged. Records go back through
 * QuramDestroyDecResult, so pixels that are needed later are copied out first.
 */
#include "host/quram_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// Reads the fields with memcpy at the published offsets, so the record needs no struct type here.
// Only the pixel pointer is copied, not the pixels: use it before the record is destroyed.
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
  // The expected sizes are the smallest number of eighths that keeps both sides at 320 or more.
  // 4000x3000 can go down to 1/8, 500x375; 640x480 stops at 6/8, 480x360, because 5/8 would give a
  // height of 300. Pictures with a side already below 320, such as 1000x200, keep their size.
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

// At 64x48 the picture is under the 320 minimum and stays unscaled, so decoded and source pixels
// can be compared one to one. JPEG is lossy, hence the tolerance of 3 grey levels.
TEST_F(QuramDecoderTest, UnscaledGreyKeepsItsPixels) {
  const int w = 64, h = 48;
  std::vector<unsigned char> px = patternImage(w, h, 1);
  const std::string path = dir.file("grey.jpg");
  writeFile(path, encodeJpeg(px, w, h, 1, 100));
  void* r = QuramDecodeFile(path.c_str(), 1, 320, 320);
  ASSERT_NE(r, nullptr);
  Decoded d = fieldsOf(r);
  // The size must match before the loop below, which reads w * h pixels through the record's
  // pointer.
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
  // Pure red has luma 0.299 * 255, about 76. The index 32 * 16 / 2 = 256 is the first pixel of row
  // 8.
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
  // The file itself is a proper JPEG, so the refusal comes from the second argument being 3
  // instead of 1.
  EXPECT_EQ(QuramDecodeFile(good.c_str(), 3, 320, 320), nullptr);
  EXPECT_EQ(QuramDecodeFile(nullptr, 1, 320, 320), nullptr);
  QuramDestroyDecResult(nullptr);
}

// What a decode gives: pixels copied out of the record, empty when there was no record.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  // Success is told by the pixels alone: width and height stay 0 when there was no record.
  bool decoded() const { return !pixels.empty(); }
};

// Each call overwrites the same decode.jpg, so the returned Picture must not depend on the file or
// the record; the pixels are copied before the record is destroyed.
Picture decodeBytes(const TempDir& dir, const std::vector<unsigned char>& jpeg) {
  const std::string path = dir.file("decode.jpg");
  writeFile(path, jpeg);
  Picture p;
  void* r = QuramDecodeFile(path.c_str(), 1, 320, 320);
  if (r != nullptr) {
    const Decoded d = fieldsOf(r);
    p.width = d.width;
    p.height = d.height;
    p.pixels.assign(d.pixels, d.pixels + static_cast<size_t>(d.width) * d.height);
  }
  // Also reached with a null record, which the destroy call has to accept.
  QuramDestroyDecResult(r);
  return p;
}

// n must not exceed jpeg.size(), or the end iterator would lie outside the vector.
std::vector<unsigned char> firstBytes(const std::vector<unsigned char>& jpeg, size_t n) {
  return std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + static_cast<long>(n));
}

std::vector<unsigned char> joined(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Offset of the first entropy-coded byte, right after the first scan header (TurboJPEG writes
// no fill bytes between segments).
size_t scanDataOffset(const std::vector<unsigned char>& jpeg) {
  // Skips the two-byte start marker, which has no length field.
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
    const int code = jpeg[pos + 1];
    // The big-endian length counts its own two bytes but not the marker, so 2 is added: length
    // bytes 00 10 move pos on by 18.
    pos += 2 + (static_cast<size_t>(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    // Tested after pos has moved, so the result lies behind the scan header and not at its marker.
    if (code == 0xDA) return pos;
  }
  ADD_FAILURE() << "no scan header";
  return 0;
}

// Offset of the last scan marker: entropy-coded data stuffs every 0xFF, so 0xFF 0xDA is a marker.
size_t lastScanMarkerOffset(const std::vector<unsigned char>& jpeg) {
  // Searches backwards, starting where pos + 1 is still the last valid index. In a progressive
  // file this finds the final scan, with the earlier ones before it.
  for (size_t pos = jpeg.size() - 2; pos > 0; --pos)
    if (jpeg[pos] == 0xFF && jpeg[pos + 1] == 0xDA) return pos;
  ADD_FAILURE() << "no scan marker";
  return 0;
}

struct Encoding {
  const char* name;
  int channels;
  int flags;
};

// Progressive files spread the image over several scans, so a cut one can still hold a complete
// coarse picture; baseline files lose whole rows instead.
const Encoding kEncodings[] = {
    {"baseline grey", 1, 0},
    {"baseline colour", 3, 0},
    {"progressive grey", 1, TJFLAG_PROGRESSIVE},
    {"progressive colour", 3, TJFLAG_PROGRESSIVE},
};

// The default 320x240 has a side below 320, so these pictures decode unscaled.
std::vector<unsigned char> encoded(const Encoding& e, int width = 320, int height = 240) {
  return encodeJpeg(patternImage(width, height, e.channels, 3), width, height, e.channels, 90,
                    e.flags);
}

TEST_F(QuramDecoderTest, FilesCutBeforeTheirEndAreNotDecoded) {
  for (const Encoding& e : kEncodings) {
    const std::vector<unsigned char> jpeg = encoded(e);
    ASSERT_FALSE(jpeg.empty()) << e.name;
    // The whole file has to decode first; otherwise a refusal below would say nothing about the
    // cut.
    ASSERT_TRUE(decodeBytes(dir, jpeg).decoded()) << e.name;
    const size_t scan = scanDataOffset(jpeg);
    // The lengths run from the headers to one byte short of the full file. A scan header ends in
    // three parameter bytes, so scan - 3 drops just those. Taking off the last two bytes removes
    // only the end marker: all the image data is there, and the file must still be refused.
    const struct {
      const char* where;
      size_t length;
    } cuts[] = {
        {"inside the headers", scan / 2},
        {"inside the scan header", scan - 3},
        {"early in the scan", scan + 16},
        {"at 700 bytes", 700},
        {"at 40 %", jpeg.size() * 4 / 10},
        {"before the last scan", lastScanMarkerOffset(jpeg)},
        {"a few bytes before the end", jpeg.size() - 6},
        {"without the end marker", jpeg.size() - 2},
        {"inside the end marker", jpeg.size() - 1},
    };
    for (const auto& cut : cuts) {
      // Guards the fixed lengths: 700 bytes is a cut only if the encoded file is longer.
      ASSERT_LT(cut.length, jpeg.size()) << e.name << ", " << cut.where;
      EXPECT_FALSE(decodeBytes(dir, firstBytes(jpeg, cut.length)).decoded())
          << e.name << ", cut " << cut.where << " (" << cut.length << " of " << jpeg.size() << ")";
    }
  }
}

TEST_F(QuramDecoderTest, BytesAfterTheEndMarkerLeaveTheImageAsItIs) {
  for (const Encoding& e : kEncodings) {
    const std::vector<unsigned char> jpeg = encoded(e);
    const Picture intact = decodeBytes(dir, jpeg);
    ASSERT_TRUE(intact.decoded()) << e.name;
    const std::string text = "trailing text";
    // The last tail is the beginning of the same JPEG, so a second start marker and headers follow
    // the finished image; the one before it is a lone 0xFF, half a marker.
    const std::vector<std::vector<unsigned char>> tails = {
        std::vector<unsigned char>(64, 0), std::vector<unsigned char>(text.begin(), text.end()),
        {0xFF}, firstBytes(jpeg, 300)};
    for (size_t t = 0; t < tails.size(); ++t) {
      const Picture p = decodeBytes(dir, joined(jpeg, tails[t]));
      ASSERT_TRUE(p.decoded()) << e.name << ", tail " << t;
      EXPECT_EQ(p.width, intact.width) << e.name << ", tail " << t;
      EXPECT_EQ(p.height, intact.height) << e.name << ", tail " << t;
      EXPECT_EQ(p.pixels, intact.pixels) << e.name << ", tail " << t;
    }
  }
}

// Stray bytes before the end marker: libjpeg skips them with a warning, and the whole image is
// there.
TEST_F(QuramDecoderTest, AWarningOverACompleteFileStillDecodes) {
  for (const Encoding& e : kEncodings) {
    const std::vector<unsigned char> jpeg = encoded(e);
    // Takes off the end marker, adds the bytes 1 to 16 and puts the marker back. None of them is
    // 0xFF, so they cannot form a marker of their own.
    std::vector<unsigned char> stray = firstBytes(jpeg, jpeg.size() - 2);
    for (unsigned char b = 1; b <= 16; ++b) stray.push_back(b);
    stray.insert(stray.end(), {0xFF, 0xD9});

    // The case is one that TurboJPEG reports as a warning.
    tjhandle tj = tjInitDecompress();
    ASSERT_NE(tj, nullptr);
    std::vector<unsigned char> out(320 * 240);
    // tjDecompress2 returns non-zero for warnings as well as for fatal errors; the error code
    // checked next tells the two apart.
    EXPECT_NE(tjDecompress2(tj, stray.data(), stray.size(), out.data(), 320, 320, 240, TJPF_GRAY,
                            0),
              0)
        << e.name;
    EXPECT_EQ(tjGetErrorCode(tj), TJERR_WARNING) << e.name;
    tjDestroy(tj);

    const Picture p = decodeBytes(dir, stray);
    ASSERT_TRUE(p.decoded()) << e.name;
    EXPECT_EQ(p.pixels, decodeBytes(dir, jpeg).pixels) << e.name;
  }
}

// An EXIF thumbnail is a whole JPEG, end marker included, inside a length-delimited APP1
// segment: its markers say nothing of the main image.
TEST_F(QuramDecoderTest, AThumbnailsEndMarkerDoesNotCompleteTheImage) {
  for (const Encoding& e : kEncodings) {
    const std::vector<unsigned char> jpeg = encoded(e);
    const std::vector<unsigned char> thumbnail = encoded(e, 80, 60);
    // The APP1 length covers its own two bytes, the six bytes "Exif", 0, 0 and the thumbnail, but
    // not the FF E1 marker. It has to fit in 16 bits, hence the check below.
    const size_t segment = 2 + 6 + thumbnail.size();
    ASSERT_LT(segment, 65536u);
    std::vector<unsigned char> withThumbnail = {0xFF, 0xD8, 0xFF, 0xE1,
                                                static_cast<unsigned char>(segment >> 8),
                                                static_cast<unsigned char>(segment & 0xFF),
                                                'E', 'x', 'i', 'f', 0, 0};
    withThumbnail = joined(withThumbnail, thumbnail);
    const size_t mainStart = withThumbnail.size();
    // The main image's own start marker is left out, since withThumbnail already opens with one.
    withThumbnail.insert(withThumbnail.end(), jpeg.begin() + 2, jpeg.end());

    const Picture p = decodeBytes(dir, withThumbnail);
    ASSERT_TRUE(p.decoded()) << e.name;
    EXPECT_EQ(p.pixels, decodeBytes(dir, jpeg).pixels) << e.name;
    // Cutting at mainStart is the telling case: the file then ends in FF D9, but that marker
    // belongs to the thumbnail. The others stop inside that marker, 40 % into the main image, and
    // just before the main end marker.
    const size_t cuts[] = {mainStart - 1, mainStart, mainStart + (jpeg.size() - 2) * 4 / 10,
                           withThumbnail.size() - 2};
    for (size_t cut : cuts)
      EXPECT_FALSE(decodeBytes(dir, firstBytes(withThumbnail, cut)).decoded()) << e.name << ", " << cut;
  }
}

}  // namespace
