/*
 * Runs the two ARGB conversions through their JNI entry points against a fake environment. Source
 * pixels go in as packed ints, results are read back from Java byte arrays, and the fake's counter
 * of outstanding items must return to zero. Both entry points return 0 even when they refuse their
 * input, so the tests tell success from refusal by the destination bytes.
 */
#include <gtest/gtest.h>

#include <climits>

#include "fake_jni.h"
#include "host/ternavox_jni.h"

namespace {

using hosttest::FakeJni;

// Components must lie in 0 to 255, as nothing masks them. They are unsigned because shifting 255
// left by 24 would not fit a signed int.
int32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return static_cast<int32_t>((a << 24) | (r << 16) | (g << 8) | b);
}

jint toBgr(FakeJni& j, jbyteArray d, jintArray s, int w, int h) {
  return Java_com_tarvane_android_vision_imageclassification_Ternavox_VQconvertARGBToBGR(
      j.env(), nullptr, d, s, w, h);
}
jint toGray(FakeJni& j, jbyteArray d, jintArray s, int w, int h) {
  return Java_com_tarvane_android_vision_imageclassification_Ternavox_VQconvertARGBToGray(
      j.env(), nullptr, d, s, w, h);
}

TEST(TernavoxConvert, WritesTheBytesBack) {
  FakeJni j;
  jintArray src = j.ints({argb(255, 18, 52, 86), argb(0, 255, 0, 0)});
  jbyteArray bgr = j.bytes(6);
  jbyteArray grey = j.bytes(2);
  EXPECT_EQ(toBgr(j, bgr, src, 2, 1), 0);
  EXPECT_EQ(toGray(j, grey, src, 1, 2), 0);
  // Blue comes first and alpha is ignored: the second pixel has alpha 0 and still gives full red.
  EXPECT_EQ(j.bytesOf(bgr), (std::vector<unsigned char>{86, 52, 18, 0, 0, 255}));
  // These match the usual luma weights, rounded to nearest: 0.299 * 18 + 0.587 * 52 + 0.114 * 86
  // is 45.7, giving 46, and pure red gives 76.2, so 76.
  EXPECT_EQ(j.bytesOf(grey), (std::vector<unsigned char>{46, 76}));
  EXPECT_EQ(j.outstanding(), 0);
}

TEST(TernavoxConvert, ShortNullOrUnavailableArraysWriteNothing) {
  FakeJni j;
  jintArray src = j.ints(std::vector<int32_t>(6, argb(255, 1, 2, 3)));
  // A 3 x 2 image needs 18 BGR bytes or 6 grey ones, so the short arrays miss by one. The fill of
  // 9 differs from any byte these pixels convert to, so a stray write would show.
  jbyteArray bgr = j.bytes(18, 9);
  jbyteArray shortBgr = j.bytes(17, 9);
  jbyteArray shortGrey = j.bytes(5, 9);
  struct Case {
    const char* name;
    jbyteArray bgrDst, greyDst;
    jintArray src;
    int w, h;
  };
  const Case cases[] = {
      {"short destination", shortBgr, shortGrey, src, 3, 2},
      {"short source", bgr, bgr, src, 7, 1},
      {"null destination", nullptr, nullptr, src, 3, 2},
      {"null source", bgr, bgr, nullptr, 3, 2},
      {"zero width", bgr, bgr, src, 0, 2},
      {"negative height", bgr, bgr, src, 3, -2},
      // Sizes whose byte count does not fit in 64 bits must not wrap into a small one.
      {"sides of 2^31 - 1", bgr, bgr, src, INT_MAX, INT_MAX},
      {"width 2^31 - 1", bgr, bgr, src, INT_MAX, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toBgr(j, c.bgrDst, c.src, c.w, c.h), 0) << c.name;
    EXPECT_EQ(toGray(j, c.greyDst, c.src, c.w, c.h), 0) << c.name;
    EXPECT_EQ(j.outstanding(), 0) << c.name;
  }
  // The cases share these arrays, so one look after the loop covers them all.
  EXPECT_EQ(j.bytesOf(bgr), std::vector<unsigned char>(18, 9));
  EXPECT_EQ(j.bytesOf(shortBgr), std::vector<unsigned char>(17, 9));
  EXPECT_EQ(j.bytesOf(shortGrey), std::vector<unsigned char>(5, 9));
  // The grey conversion needs only width x height bytes.
  EXPECT_EQ(toGray(j, shortBgr, src, 3, 2), 0);
  // The last of the six grey bytes: the pixel 1, 2, 3 weighs in at 1.8 and rounds to 2.
  EXPECT_EQ(j.bytesOf(shortBgr)[5], 2);

  j.failNextElements();
  EXPECT_EQ(toBgr(j, bgr, src, 3, 2), 0);
  // The failed array request must not leave its exception pending for the Java caller.
  EXPECT_FALSE(j.exceptionPending());
  EXPECT_EQ(j.outstanding(), 0);
  EXPECT_EQ(j.bytesOf(bgr), std::vector<unsigned char>(18, 9));
}

}  // namespace
