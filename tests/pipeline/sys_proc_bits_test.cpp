// The whole pipeline's numbers are the same in every build: scores, ranks and the face count of
// one photo-like image with a detectable face, through stage 2, against the values the portable
// build gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "classifiers.h"
#include "fixture/classifier_designs.h"
#include "fixture/face_designs.h"
#include "support/fixture_store.h"
#include "support/photo_like_image.h"
#include "sys_proc.h"

namespace {

// Produced by the portable build (no vector code); printed by this test when they differ.
const uint32_t kExpectedScoreBits[kClassCount] = {
    0x3e08bf10, 0xbd16d38d, 0x3e66b9f6, 0xbe1d0a2e, 0xbe6dad52, 0xbdb071a6, 0x3e3b4b52, 0xbe06ce9a,
    0x3d9a2ac3, 0x3e4df928, 0x3e76c7bf, 0x3e2a2e77, 0x3e21abc6, 0x3d886ddb, 0xbdff104b, 0x3d2ece77,
    0xbdcea5ec, 0x3d4a5a7d, 0x3e0b6077, 0x3c8871e0, 0x3e6d842b, 0xbe51a25e, 0xbdcbfd89, 0x3e67b543,
    0x3e383c3a, 0xbe096eb2, 0x3e15c0a6, 0x3d84042f, 0xbe596427, 0xbd914d5c, 0xbdd109be, 0xbe566fc1,
    0x3e01d174, 0xbbec7310, 0xbd1dfb6f, 0xbe24b7e6, 0xbd82fa96, 0xbe6d2f7d, 0xbccefeea};
const int kExpectedRanks[kClassCount] = {
    10, 20, 23, 2, 9, 6, 24, 11, 12, 26, 18, 0, 32, 8, 13, 27, 17, 15, 19, 33, 38, 1, 34, 36, 29, 5,
    22, 16, 30, 14, 7, 25, 3, 35, 21, 31, 28, 37, 4};
const int kExpectedFaces = 6;

std::string cInitialisers(const float* scores, const int* ranks, int faces) {
  std::string s = "const uint32_t kExpectedScoreBits[kClassCount] = {";
  char buf[32];
  for (int i = 0; i < kClassCount; ++i) {
    uint32_t u;
    std::memcpy(&u, &scores[i], sizeof u);
    std::snprintf(buf, sizeof buf, "%s0x%08x", i ? ", " : "", u);
    s += buf;
  }
  s += "};\nconst int kExpectedRanks[kClassCount] = {";
  for (int i = 0; i < kClassCount; ++i) {
    std::snprintf(buf, sizeof buf, "%s%d", i ? ", " : "", ranks[i]);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "};\nconst int kExpectedFaces = %d;\n", faces);
  return s + buf;
}

TEST(SysProcBits, AStage2ImageGivesThePortableBuildsNumbers) {
  fixture::ModelOptions options;
  options.seed = 5;
  options.K = 16;
  options.D = 32;
  fixture::forcePreClassifier(options, fixture::PreDecision::Stage2);
  fixture::useDetectableFaces(options);
  testsupport::ScopedFixtureStore store(options);
  ASSERT_TRUE(store.ok());
  cv::Mat image = testsupport::photoLikeImage(480, 640, 21);
  cv::Mat plane(480, 640, CV_8UC1, cv::Scalar(0));
  fixture::drawFacePattern(plane.data, 640, 480, 400, 200, 45);
  cv::Mat bgr[3];
  cv::split(image, bgr);
  for (cv::Mat& channel : bgr) plane.copyTo(channel, plane);  // the pattern, grey, over the photo
  cv::merge(bgr, 3, image);
  float scores[kClassCount];
  int ranks[kClassCount];
  int faces = -5;
  ASSERT_EQ(sysProc(image.data, image.cols, image.rows, 3, scores, ranks, &faces), 0);
  bool same = faces == kExpectedFaces;
  for (int i = 0; i < kClassCount; ++i) {
    uint32_t u;
    std::memcpy(&u, &scores[i], sizeof u);
    same = same && u == kExpectedScoreBits[i] && ranks[i] == kExpectedRanks[i];
  }
  EXPECT_TRUE(same) << "this build gives:\n" << cInitialisers(scores, ranks, faces);
}

}  // namespace
