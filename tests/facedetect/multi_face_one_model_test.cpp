#include "facedetect/multi_face_one_model.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "face_test_blobs.h"
#include "face_test_images.h"
#include "facedetect/face_kernels.h"
#include "facedetect/face_model_blob.h"

namespace {

using fixture::faceConstantRecord;
using fixture::FaceRecord;
using fixture::faceBlockCodeRecord;
using fixture::facePoint;
using fixture::FaceView;

constexpr float kScale1 = 1.2599200010299683f;

// Every entry scale 1 except entry 1 (the first step of octave 0) and entry 3 (octave 1).
std::array<MultiFace_deflate_sample_data, 24> testScales() {
  std::array<MultiFace_deflate_sample_data, 24> t{};
  for (auto& e : t) e = {1, 0, 1.0f, 1.0f};
  t[1] = {1, 0, kScale1, kScale1};
  t[3] = {2, 1, 1.0f, 2.0f};
  return t;
}

// Planes and codes of a w x h image, as the detector computes them for one scale.
struct ScanInput {
  ScanInput(const std::vector<uint8_t>& image, int w, int h)
      : width(w), height(h), planes(3 * w * h, 0), codes(3 * w * h, 0) {
    FDZQM16_GetBlockSumHaarData_All_arm_neon(planes.data(), image.data(), w, h);
    FDZQM16_GetLABData_All_arm_neon(planes.data(), codes.data(), w, h);
  }
  int width, height;
  std::vector<uint16_t> planes;
  std::vector<uint8_t> codes;
};

// A view model over the first `stages` stages of a hand-made view, read from view 1 of a blob
// (byte 671718: its 32-bit fields are not 4-byte aligned).
class ViewUnderTest {
 public:
  ViewUnderTest(const FaceView& view, int stages, int labStages, multi_face_detect_view_parameters p)
      : blob_(facetest::blobOf(fixture::rejectingFaceView(), view, fixture::rejectingFaceView())) {
    ok_ = model.InitModel(stages, labStages, 16, 16, blob_.data() + kFaceViewOffset[1]);
    model.ApplyParam(p);
  }
  // Scans scale s of an input whose scaled size is that of `in`.
  void scan(const ScanInput& in, int s, int inputW, int inputH) {
    ASSERT_EQ(model.SetSize(inputW, inputH, scales.data()), 1);
    model.DetectOneSize(in.planes.data(), in.codes.data(), s, scales.data(), in.width, in.height);
  }
  void scan(const ScanInput& in) { scan(in, 0, in.width, in.height); }
  std::vector<MultiFace_detection_data_struct> candidates() const {
    return {model.m_pCandidates, model.m_pCandidates + model.m_nCandidateCount};
  }

  CMultiFaceOneModel model;
  std::array<MultiFace_deflate_sample_data, 24> scales = testScales();
  bool ok_ = false;

 private:
  fixture::Bytes blob_;
};

multi_face_detect_view_parameters params(int coarse, int step = 2, int start = 0, int end = 24,
                                         int minMerge = 1, int minScore = -1000) {
  return {start, end, minMerge, minScore, coarse, step, step};
}

std::vector<uint8_t> noise(int w, int h, uint32_t seed) { return facetest::randomBytes(w * h, seed); }

// ---------------------------------------------------------------- model set-up

TEST(OneViewModel, StagesPointIntoTheBlobAtAnUnalignedOffset) {
  FaceView view = fixture::passingFaceView();
  view.stages[0].threshold = -7;
  view.stages[0].records = {faceConstantRecord(1), faceConstantRecord(2)};
  view.stages[1].threshold = 3;
  view.stages[1].records = {faceConstantRecord(4)};
  ViewUnderTest t(view, 2, 1, params(2));
  ASSERT_TRUE(t.ok_);
  const CMultiFaceOneModel& m = t.model;
  EXPECT_EQ(m.m_nStageCount, 2);
  EXPECT_EQ(m.m_nLabStageCount, 1);
  EXPECT_EQ(m.m_pStages[0].nFeatureCount, 2);
  EXPECT_EQ(m.m_pStages[0].nThreshold, -7);
  EXPECT_EQ(m.m_pStages[1].nFeatureCount, 1);
  EXPECT_EQ(m.m_pStages[1].nThreshold, 3);
  EXPECT_EQ(m.m_pStages[0].pFeatures[1].nScore[0], 2);
  EXPECT_EQ(m.m_pStages[1].pFeatures[0].nScore[255], 4);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(m.m_pStages[1].pFeatures) -
                reinterpret_cast<const unsigned char*>(m.m_pStages[0].pFeatures),
            2 * 274 + 8);
}

TEST(OneViewModel, ConstructionDefaultsAndCountChecks) {
  CMultiFaceOneModel m;
  EXPECT_EQ(m.m_nCoarseStages, 15);
  EXPECT_EQ(m.m_nMinMergeCount, 2);
  EXPECT_EQ(m.m_nMinScore, 0);
  EXPECT_EQ(m.m_nStageCount, 0);
  const unsigned char none[8] = {};
  EXPECT_EQ(m.InitModel(2, 3, 16, 16, none), 0);  // more LAB-plane stages than stages
  EXPECT_EQ(m.InitModel(1, 0, 16, 16, nullptr), 0);
  int count = -1;
  m.GetResult(nullptr, count, 0);
  EXPECT_EQ(count, 0);
}

TEST(OneViewModel, SettingsAreClampedIntoRange) {
  ViewUnderTest t(fixture::passingFaceView(), 18, 9, params(10));
  CMultiFaceOneModel& m = t.model;
  struct Case {
    multi_face_detect_view_parameters in;
    int start, end, coarse, stepX, stepY;
  } cases[] = {
      {{0, 24, 4, 25, 10, 2, 2}, 0, 24, 10, 2, 2},
      {{-3, 40, 4, 25, 30, 5, 0}, 0, 24, 18, 2, 1},
      {{30, -1, 4, 25, 3, -2, 1}, 24, 0, 9, 1, 1},
  };
  for (const Case& c : cases) {
    m.ApplyParam(c.in);
    EXPECT_EQ(m.m_nStartScale, c.start);
    EXPECT_EQ(m.m_nEndScale, c.end);
    EXPECT_EQ(m.m_nCoarseStages, c.coarse);
    EXPECT_EQ(m.m_nStepX, c.stepX);
    EXPECT_EQ(m.m_nStepY, c.stepY);
    EXPECT_EQ(m.m_nMinMergeCount, 4);
    EXPECT_EQ(m.m_nMinScore, 25);
  }
}

TEST(OneViewModel, OffsetTablesMapPointZeroIntoEachScale) {
  FaceView view = fixture::passingFaceView();
  view.stages[0].records = {fixture::faceCodeRecord({facePoint(0, 0, 0)}, {}, 0, 0),
                            fixture::faceCodeRecord({facePoint(2, 15, 3)}, {}, 0, 0)};
  view.stages[1].records = {fixture::faceCodeRecord({facePoint(1, 4, 15)}, {}, 0, 0)};
  ViewUnderTest t(view, 3, 2, params(2));
  const int W = 40, H = 30;
  ASSERT_EQ(t.model.SetSize(W, H, t.scales.data()), 1);
  for (int s : {0, 1, 3}) {
    const int sw = static_cast<int>(W / t.scales[s].fScale);
    const int sh = static_cast<int>(H / t.scales[s].fScale);
    const int* o = t.model.m_pScaleOffsets[s];
    EXPECT_EQ(o[0], 0) << s;
    EXPECT_EQ(o[1], 2 * sw * sh + 15 * sw + 3) << s;
    EXPECT_EQ(o[2], sw * sh + 4 * sw + 15) << s;  // stage 1 follows stage 0
  }
  EXPECT_EQ(static_cast<int>(W / kScale1), 31);
  t.model.ReleaseArrayModel();
  EXPECT_EQ(t.model.m_pScaleOffsets, nullptr);
  t.model.ReleaseArrayModel();  // nothing left to release
}

TEST(OneViewModel, WindowCodeComparesEachPointWithPointZero) {
  std::vector<uint16_t> window(768, 100);
  FaceRecord f;
  for (int m = 0; m < 9; ++m) f.points[m] = static_cast<uint16_t>(10 * m + 300);
  FaceView view = fixture::passingFaceView();
  view.stages[0].records = {f};
  ViewUnderTest t(view, 1, 0, params(1));
  const CMultiFaceOneModel::Feature* rec = t.model.m_pStages[0].pFeatures;
  EXPECT_EQ(t.model.FastCalOneLabFeat_Single_opt(rec, window.data()), 0);  // equal is not greater
  for (int m = 1; m <= 8; ++m) {
    std::vector<uint16_t> w = window;
    w[f.points[m]] = 101;
    EXPECT_EQ(t.model.FastCalOneLabFeat_Single_opt(rec, w.data()), 1 << (m - 1)) << m;
    EXPECT_EQ(t.model.FastCalOneLabFeat_Single(rec, w.data()), 1 << (m - 1)) << m;
  }
  window[f.points[0]] = 0x7FFF;
  window[f.points[3]] = 0x8000;  // greater only as an unsigned value
  EXPECT_EQ(t.model.FastCalOneLabFeat_Single_opt(rec, window.data()), 4);
}

// ---------------------------------------------------------------- the scan

TEST(OneViewScan, ScaledSizeOfSeventeenHasNoWindows) {
  for (auto [w, expect] : {std::pair<int, int>{17, 0}, {18, 1}, {19, 1}, {20, 2}}) {
    ViewUnderTest t(fixture::passingFaceView(), 2, 1, params(2));
    ScanInput in(noise(w, 18, 1), w, 18);
    t.scan(in);
    EXPECT_EQ(t.model.m_nCandidateCount, expect) << w;
  }
}

TEST(OneViewScan, ScalesOutsideTheViewsRangeAppendNothing) {
  ViewUnderTest t(fixture::passingFaceView(), 2, 1, params(2, 2, 2, 4));
  ScanInput in(noise(20, 20, 2), 20, 20);
  for (int s : {0, 1, 4, 5}) t.scan(in, s, 20, 20);
  EXPECT_EQ(t.model.m_nCandidateCount, 0);
  t.scan(in, 2, 20, 20);
  EXPECT_EQ(t.model.m_nCandidateCount, 4);
}

TEST(OneViewScan, LabStagesCompareTheRunningTotal) {
  struct Case {
    int score0, threshold0, score1, threshold1;
    bool found;
  } cases[] = {
      {-5, -4, 100, 0, false},  // rejected at stage 0 though stage 1 scores high
      {-5, -5, 100, 0, true},
      {10, 10, -5, 6, false},  // total 5 < 6
      {10, 10, -5, 5, true},   // total 5, although stage 1 alone scores -5
  };
  for (const Case& c : cases) {
    FaceView view = fixture::passingFaceView();
    view.stages[0] = {c.threshold0, {faceConstantRecord(c.score0)}};
    view.stages[1] = {c.threshold1, {faceConstantRecord(c.score1)}};
    ViewUnderTest t(view, 2, 2, params(2));
    ScanInput in(noise(18, 18, 3), 18, 18);
    t.scan(in);
    ASSERT_EQ(t.model.m_nCandidateCount, c.found ? 1 : 0) << c.score0 << " " << c.threshold1;
    if (c.found) {
      EXPECT_EQ(t.candidates()[0].score, c.score0 + c.score1);
    }
  }
}

TEST(OneViewScan, WindowStagesCompareTheirOwnSum) {
  FaceView view = fixture::passingFaceView();
  view.stages[0] = {0, {faceConstantRecord(100)}};
  view.stages[1] = {0, {faceConstantRecord(-1)}};  // running total 99, own sum -1
  ViewUnderTest t(view, 2, 1, params(2));
  ScanInput in(noise(18, 18, 4), 18, 18);
  t.scan(in);
  EXPECT_EQ(t.model.m_nCandidateCount, 0);
  view.stages[1] = {-1, {faceConstantRecord(-1)}};
  ViewUnderTest u(view, 2, 1, params(2));
  u.scan(in);
  ASSERT_EQ(u.model.m_nCandidateCount, 1);
  EXPECT_EQ(u.candidates()[0].score, 99);
}

TEST(OneViewScan, LabStagesReadTheCodeAtPointZero) {
  // A flat image with one darker pixel: its block (top-left one up and one left) has code 255.
  const int w = 24, h = 24;
  std::vector<uint8_t> image(w * h, 90);
  image[12 * w + 13] = 20;
  ScanInput in(image, w, h);
  FaceView view = fixture::passingFaceView();
  view.stages[0] = {1, {faceBlockCodeRecord(0, 4, 5, {255}, 1, 0)}};  // block (5, 4) of the window
  ViewUnderTest t(view, 1, 1, params(1, 1));
  t.scan(in);
  // Block top-left (12, 11) = window origin + (5, 4): origin (7, 7).
  ASSERT_EQ(t.model.m_nCandidateCount, 1);
  EXPECT_EQ(t.candidates()[0].left, 7);
  EXPECT_EQ(t.candidates()[0].top, 7);
}

TEST(OneViewScan, CoarseGridPositionsAreRefinedAtEverySubPosition) {
  // Nine LAB-plane stages and stage 9 on the grid of step 2; stages 10 to 17 at the four
  // sub-positions of each grid position that passed.
  FaceView view = fixture::passingFaceView();
  view.stages[0] = {0, {faceConstantRecord(4)}};
  view.stages[9] = {0, {faceConstantRecord(2)}};
  view.stages[13] = {0, {faceConstantRecord(1)}};
  ViewUnderTest t(view, 18, 9, params(10));
  ScanInput in(noise(20, 19, 5), 20, 19);  // grid x = 1, 3; y = 1
  t.scan(in);
  const int expect[][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {4, 1}, {3, 2}, {4, 2}};
  const auto c = t.candidates();
  ASSERT_EQ(c.size(), 8u);
  for (size_t k = 0; k < c.size(); ++k) {
    EXPECT_EQ(c[k].left, expect[k][0]) << k;
    EXPECT_EQ(c[k].top, expect[k][1]) << k;
    EXPECT_EQ(c[k].right - c[k].left, 16);
    EXPECT_EQ(c[k].score, 7);
    EXPECT_EQ(c[k].count, 1);
  }
}

TEST(OneViewScan, SubPositionsRunOnlyTheStagesAfterTheCoarseOnes) {
  // Stage 1 (a window stage before the coarse count) rejects windows whose plane-0 value at
  // (0, 0) is below the one at (0, 1); sub-positions do not repeat it, stage 2 runs on each.
  const int w = 19, h = 18;
  std::vector<uint8_t> image(w * h, 50);
  image[1 * w + 2] = 60;  // grid origin (1, 1): its (0, 1) is brighter
  FaceView view = fixture::passingFaceView();
  view.stages[1] = {0, {fixture::faceCodeRecord({facePoint(0, 0, 0), facePoint(0, 0, 1)}, {1}, -1, 0)}};
  view.stages[2] = {0, {fixture::faceCodeRecord({facePoint(0, 0, 0), facePoint(0, 0, 1)}, {1}, -1, 0)}};
  ViewUnderTest t(view, 3, 1, params(2));
  ScanInput in(image, w, h);
  t.scan(in);
  EXPECT_EQ(t.model.m_nCandidateCount, 0);  // the grid position fails stage 1
  image[1 * w + 2] = 50;
  image[1 * w + 3] = 60;  // now only sub-position (2, 1) sees a brighter (0, 1)
  ScanInput in2(image, w, h);
  t.model.Start();
  t.scan(in2);
  const auto c = t.candidates();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].left, 1);
  EXPECT_EQ(c[1].left, 1);
  EXPECT_EQ(c[1].top, 2);
  EXPECT_EQ(c[2].left, 2);
  EXPECT_EQ(c[2].top, 2);
}

TEST(OneViewScan, BoxesAreScaledWithTheirOwnRounding) {
  // Scale 1: window at x = 5 gets left = (int)(5 * 1.25992 + 0.5) = 6 and width 20.
  ViewUnderTest t(fixture::passingFaceView(), 1, 0, params(1, 1));
  ScanInput in(noise(22, 18, 6), 22, 18);  // (int)(28 / S) = 22, (int)(23 / S) = 18
  t.scan(in, 1, 28, 23);
  const auto c = t.candidates();
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[4].left, 6);
  EXPECT_EQ(c[4].top, 1);
  EXPECT_EQ(c[4].right, 26);
  EXPECT_EQ(c[4].bottom, 21);
  EXPECT_EQ(c[3].left, 5);  // 4 * S = 5.04
}

TEST(OneViewScan, CandidatesStopAt4095) {
  ViewUnderTest t(fixture::passingFaceView(), 1, 0, params(1, 1));
  ScanInput in(noise(100, 100, 7), 100, 100);  // 83 x 83 windows
  t.scan(in);
  EXPECT_EQ(t.model.m_nCandidateCount, 4095);
  const auto c = t.candidates();
  EXPECT_EQ(c[4094].left, 1 + 4094 % 83);
  EXPECT_EQ(c[4094].top, 1 + 4094 / 83);
  t.scan(in);
  EXPECT_EQ(t.model.m_nCandidateCount, 4095);
  t.model.Start();
  EXPECT_EQ(t.model.m_nCandidateCount, 0);
}

// ---------------------------------------------------------------- the one-window stage tests

TEST(OneViewJudge, StageTestsJudgeOneWindowAsTheScanDoes) {
  FaceView view = fixture::passingFaceView();
  view.stages[0] = {3, {faceBlockCodeRecord(0, 0, 0, {0}, 2, -9), faceBlockCodeRecord(1, 0, 0, {0}, 2, -9)}};
  view.stages[1] = {6, {faceBlockCodeRecord(0, 1, 1, {0}, 3, -9)}};
  view.stages[2] = {1, {faceConstantRecord(5)}};
  ViewUnderTest t(view, 3, 2, params(3));
  const std::vector<uint8_t> flat(20 * 20, 80);  // every code 0
  ScanInput in(flat, 20, 20);
  ASSERT_EQ(t.model.SetSize(20, 20, t.scales.data()), 1);
  const int pos = 1 * 20 + 1;
  int sum = 0;
  EXPECT_EQ(t.model.JudgeCandidateRectImage_LAB(&t.model.m_pStages[0], t.model.m_pScaleOffsets[0],
                                                in.codes.data(), pos, &sum, 10),
            1);
  EXPECT_EQ(sum, 14);
  std::vector<uint16_t> window(768, 0);
  EXPECT_EQ(t.model.JudgeCandidateRectImage_Single(&t.model.m_pStages[2], window.data(), &sum), 1);
  EXPECT_EQ(sum, 5);

  // The whole cascade: 2 + 2 = 4 >= 3, 4 + 3 = 7 >= 6, then the window stage's own 5 >= 1.
  std::fill(t.model.m_pWindow, t.model.m_pWindow + 768, 0);
  struct Case {
    int from, to, totalBefore, result, reached, total;
  } cases[] = {
      {0, 3, -1, 1, 3, 12},
      {2, 3, 100, 1, 3, 105},  // from > 0 keeps the caller's total
      {1, 3, 0, 0, 1, 3},      // the LAB-plane running sum starts at 0 at stage 1: 3 < 6
      {2, 2, 50, 1, 2, 50},    // nothing to run
      {0, 40, -1, 1, 3, 12},   // cut to the stages that exist
  };
  for (const Case& c : cases) {
    int reached = -1, total = c.totalBefore;
    EXPECT_EQ(t.model.JudgeCandidateRectImage(in.planes.data(), in.codes.data(), 0, c.from, c.to,
                                              pos, &reached, &total),
              c.result)
        << c.from << " " << c.to;
    EXPECT_EQ(reached, c.reached) << c.from << " " << c.to;
    EXPECT_EQ(total, c.total) << c.from << " " << c.to;
  }
}

}  // namespace
