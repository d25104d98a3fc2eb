// The whole pipeline's numbers are the same in every build: scores, ranks and the face count of
// photo-like images with a detectable face (a 640 x 480 landscape one, and a 481 x 640 portrait
// one whose halving makes a column from the repeated last one), through stage 2, and the bits of
// every step's result on the way, against the values the portable build gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
struct ExpectedNumbers {
  uint32_t scoreBits[kClassCount];
  int ranks[kClassCount];
  int faces;
};

const ExpectedNumbers kLandscapeNumbers = {
    {0x3e08bf10, 0xbd16d38d, 0x3e66b9f6, 0xbe1d0a2e, 0xbe6dad52, 0xbdb071a6, 0x3e3b4b52, 0xbe06ce9a,
     0x3d9a2ac3, 0x3e4df928, 0x3e76c7bf, 0x3e2a2e77, 0x3e21abc6, 0x3d886ddb, 0xbdff104b, 0x3d2ece77,
     0xbdcea5ec, 0x3d4a5a7d, 0x3e0b6077, 0x3c8871e0, 0x3e6d842b, 0xbe51a25e, 0xbdcbfd89, 0x3e67b543,
     0x3e383c3a, 0xbe096eb2, 0x3e15c0a6, 0x3d84042f, 0xbe596427, 0xbd914d5c, 0xbdd109be, 0xbe566fc1,
     0x3e01d174, 0xbbec7310, 0xbd1dfb6f, 0xbe24b7e6, 0xbd82fa96, 0xbe6d2f7d, 0xbccefeea},
    {10, 20, 23, 2, 9, 6, 24, 11, 12, 26, 18, 0, 32, 8, 13, 27, 17, 15, 19, 33, 38, 1, 34, 36, 29, 5,
     22, 16, 30, 14, 7, 25, 3, 35, 21, 31, 28, 37, 4},
    6};

const ExpectedNumbers kPortraitNumbers = {
    {0x3e0afcfe, 0xbd2b3bbc, 0x3e640994, 0xbe2062e5, 0xbe6ba5e4, 0xbdb682d5, 0x3e3aee82, 0xbe044a9c,
     0x3d902205, 0x3e457733, 0x3e7729b9, 0x3e2d5a9e, 0x3e24afb2, 0x3d9e935c, 0xbe0267b1, 0x3d2c54ee,
     0xbdbcb016, 0x3d45b828, 0x3e0b7cf8, 0x3cbeb6b3, 0x3e6ec46d, 0xbe5b0303, 0xbdd14a96, 0x3e73d678,
     0x3e3c8503, 0xbe06183b, 0x3e189a22, 0x3d8729ae, 0xbe50e560, 0xbd847d12, 0xbdbed536, 0xbe50540c,
     0x3e05073c, 0xba0275b0, 0xbd1017bd, 0xbe2304ee, 0xbd883d33, 0xbe67065d, 0xbcf1a613},
    {10, 23, 20, 2, 9, 24, 6, 11, 12, 26, 18, 0, 32, 13, 8, 27, 17, 15, 19, 33, 38, 34, 1, 29, 36, 5,
     16, 30, 22, 14, 7, 25, 3, 35, 31, 28, 21, 37, 4},
    5};

std::string cInitialiser(const float* scores, const int* ranks, int faces) {
  std::string s = "{\n    {";
  char buf[64];
  for (int i = 0; i < kClassCount; ++i) {
    std::snprintf(buf, sizeof buf, "%s0x%08x", i ? ", " : "", testsupport::bitsOf(scores[i]));
    s += buf;
  }
  s += "},\n    {";
  for (int i = 0; i < kClassCount; ++i) {
    std::snprintf(buf, sizeof buf, "%s%d", i ? ", " : "", ranks[i]);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "},\n    %d};\n", faces);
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

// A photo-like image with a detectable face pattern drawn in grey over it.
cv::Mat bitsImage(int rows, int cols, uint32_t seed, int faceX, int faceY, int radius) {
  cv::Mat image = testsupport::photoLikeImage(rows, cols, seed);
  cv::Mat plane(rows, cols, CV_8UC1, cv::Scalar(0));
  fixture::drawFacePattern(plane.data, cols, rows, faceX, faceY, radius);
  cv::Mat bgr[3];
  cv::split(image, bgr);
  for (cv::Mat& channel : bgr) plane.copyTo(channel, plane);  // the pattern, grey, over the photo
  cv::merge(bgr, 3, image);
  return image;
}

struct BitsCase {
  const char* name;
  cv::Mat image;
  const ExpectedNumbers& numbers;
};

std::vector<BitsCase> bitsCases() {
  return {{"640 x 480", bitsImage(480, 640, 21, 400, 200, 45), kLandscapeNumbers},
          {"481 x 640", bitsImage(640, 481, 23, 380, 260, 60), kPortraitNumbers}};
}

TEST(SysProcBits, Stage2ImagesGiveThePortableBuildsNumbers) {
  fixture::ModelOptions options = bitsModelOptions();
  fixture::forcePreClassifier(options, fixture::PreDecision::Stage2);
  testsupport::ScopedFixtureStore store(options);
  ASSERT_TRUE(store.ok());
  for (const BitsCase& c : bitsCases()) {
    float scores[kClassCount];
    int ranks[kClassCount];
    int faces = -5;
    ASSERT_EQ(sysProc(c.image.data, c.image.cols, c.image.rows, 3, scores, ranks, &faces), 0);
    bool same = faces == c.numbers.faces;
    for (int i = 0; i < kClassCount; ++i) {
      same = same && testsupport::bitsOf(scores[i]) == c.numbers.scoreBits[i] &&
             ranks[i] == c.numbers.ranks[i];
    }
    EXPECT_TRUE(same) << c.name << ": this build gives:\n" << cInitialiser(scores, ranks, faces);
  }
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
  // Produced by the portable build; printed by this test when they differ.
  const uint64_t expected[][8] = {
      {0x85b549f970bbf00fu, 0xb44302518f8151f4u, 0x241800029e2fbea2u, 0xdb37ad20d0ff7ea3u,
       0x35c51ba4d05cfd04u, 0x8479eafb00340ee3u, 0x9cac0a58b185c343u, 0x75a1fba979c8db56u},
      {0x95806a39f00e6eddu, 0x41c04359ad91d224u, 0xd2cdf2a5bc78dc48u, 0xe1fc6bf937c2cd1cu,
       0x471b23b7dc104abeu, 0x36b2f9a180a5dfbeu, 0x7f9f74a1808799bcu, 0xcbbd6a6f78b8b251u},
  };
  const char* const names[8] = {"320-row grey image", "bin-8 descriptors", "bin-4 descriptors",
                                "bin-8 sub-code",     "whole-image code",  "pre-classifier outputs",
                                "bin-4 sub-code",     "window codes"};
  const std::vector<BitsCase> cases = bitsCases();
  for (size_t k = 0; k < cases.size(); ++k) {
    const sysproctest::SysProcSteps s(cases[k].image);
    cv::Mat pre;
    ASSERT_EQ(gemmFloat(s.wholeCode, ZQM_w_pre, 1.0, ZQM_b_pre, 1.0, pre), 0);
    const cv::Mat* results[8] = {&s.grey,      &s.descriptors8, &s.descriptors4, &s.subCodeA,
                                 &s.wholeCode, &pre,            &s.subCodeB,     &s.windowCodes};
    std::string given = "{";
    bool same = true;
    for (int i = 0; i < 8; ++i) {
      ASSERT_FALSE(results[i]->empty()) << cases[k].name << ": " << names[i];
      char hex[32];
      std::snprintf(hex, sizeof hex, "%s0x%016llxu", i ? ", " : "",
                    static_cast<unsigned long long>(bitsHash(*results[i])));
      given += hex;
      same = same && bitsHash(*results[i]) == expected[k][i];
    }
    EXPECT_TRUE(same) << cases[k].name << ": this build gives (" << names[0] << ", ..., "
                      << names[7] << "):\n" << given << "}";
  }
}

}  // namespace
