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
const uint32_t kExpectedScoreBits[kClassCount] = {0};
const int kExpectedRanks[kClassCount] = {0};
const int kExpectedFaces = 0;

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
