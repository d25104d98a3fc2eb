// The whole pipeline's numbers are the same in every build: scores, ranks and the face count of
// one photo-like image with a detectable face, through stage 2, and the bits of every step's
// result on the way, against the values the portable build gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "classifiers.h"
#include "fixture/classifier_designs.h"
#include "fixture/face_designs.h"
#include "kernels/gemm_float.h"
#include "model_store.h"
#include "support/fixture_store.h"
#include "support/float_bits.h"
#include "support/photo_like_image.h"
#include "sys_proc.h"
#include "sys_proc_steps.h"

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
  char buf[64];
  for (int i = 0; i < kClassCount; ++i) {
    std::snprintf(buf, sizeof buf, "%s0x%08x", i ? ", " : "", testsupport::bitsOf(scores[i]));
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

fixture::ModelOptions bitsModelOptions() {
  fixture::ModelOptions options;
  options.seed = 5;
  options.K = 16;
  options.D = 32;
  fixture::useDetectableFaces(options);
  return options;
}

// The photo-like image with a detectable face pattern drawn in grey over it.
cv::Mat bitsImage() {
  cv::Mat image = testsupport::photoLikeImage(480, 640, 21);
  cv::Mat plane(480, 640, CV_8UC1, cv::Scalar(0));
  fixture::drawFacePattern(plane.data, 640, 480, 400, 200, 45);
  cv::Mat bgr[3];
  cv::split(image, bgr);
  for (cv::Mat& channel : bgr) plane.copyTo(channel, plane);  // the pattern, grey, over the photo
  cv::merge(bgr, 3, image);
  return image;
}

TEST(SysProcBits, AStage2ImageGivesThePortableBuildsNumbers) {
  fixture::ModelOptions options = bitsModelOptions();
  fixture::forcePreClassifier(options, fixture::PreDecision::Stage2);
  testsupport::ScopedFixtureStore store(options);
  ASSERT_TRUE(store.ok());
  const cv::Mat image = bitsImage();
  float scores[kClassCount];
  int ranks[kClassCount];
  int faces = -5;
  ASSERT_EQ(sysProc(image.data, image.cols, image.rows, 3, scores, ranks, &faces), 0);
  bool same = faces == kExpectedFaces;
  for (int i = 0; i < kClassCount; ++i) {
    same = same && testsupport::bitsOf(scores[i]) == kExpectedScoreBits[i] &&
           ranks[i] == kExpectedRanks[i];
  }
  EXPECT_TRUE(same) << "this build gives:\n" << cInitialisers(scores, ranks, faces);
}

// FNV-1a over the bytes of every row: any changed bit of any element changes it.
uint64_t bitsHash(const cv::Mat& m) {
  uint64_t h = 0xcbf29ce484222325u;
  for (int r = 0; r < m.rows; ++r) {
    const unsigned char* p = m.ptr(r);
    for (size_t i = 0; i < m.cols * m.elemSize(); ++i) h = (h ^ p[i]) * 0x100000001b3u;
  }
  return h;
}

// The same steps as sysProc, every intermediate result kept: the stage-2 scores do not show
// every bit of the codes, and the pre-classifier's outputs (through generated weights) only
// show in an early exit's score after adding 20 or 40.
TEST(SysProcBits, EveryStepsResultGivesThePortableBuildsBits) {
  testsupport::ScopedFixtureStore store(bitsModelOptions());
  ASSERT_TRUE(store.ok());
  const sysproctest::SysProcSteps s(bitsImage());
  cv::Mat pre;
  ASSERT_EQ(gemmFloat(s.wholeCode, ZQM_w_pre, 1.0, ZQM_b_pre, 1.0, pre), 0);

  struct Step {
    const char* name;
    const cv::Mat& result;
    uint64_t expected;
  };
  // Produced by the portable build; printed by this test when they differ.
  const Step steps[] = {
      {"320-row grey image", s.grey, 0x85b549f970bbf00fu},
      {"bin-8 descriptors", s.descriptors8, 0xb44302518f8151f4u},
      {"bin-4 descriptors", s.descriptors4, 0x241800029e2fbea2u},
      {"bin-8 sub-code", s.subCodeA, 0xdb37ad20d0ff7ea3u},
      {"whole-image code", s.wholeCode, 0x35c51ba4d05cfd04u},
      {"pre-classifier outputs", pre, 0x8479eafb00340ee3u},
      {"bin-4 sub-code", s.subCodeB, 0x9cac0a58b185c343u},
      {"window codes", s.windowCodes, 0x75a1fba979c8db56u},
  };
  std::string given;
  bool same = true;
  for (const Step& step : steps) {
    ASSERT_FALSE(step.result.empty()) << step.name;
    char line[96];
    std::snprintf(line, sizeof line, "%s: 0x%016llxu\n", step.name,
                  static_cast<unsigned long long>(bitsHash(step.result)));
    given += line;
    same = same && bitsHash(step.result) == step.expected;
  }
  EXPECT_TRUE(same) << "this build gives:\n" << given;
}

}  // namespace
