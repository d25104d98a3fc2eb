#include "facedetect/multi_face_detect_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "face_test_blobs.h"
#include "face_test_images.h"
#include "facedetect/face_kernels.h"

namespace {

using fixture::faceBlockCodeRecord;
using facetest::StoredBlob;
using fixture::FaceView;

using Face = MultiFace_detection_data_struct;

multi_face_detect_parameters sameForEachView(multi_face_detect_view_parameters p) {
  return {{p, p, p}};
}

const multi_face_detect_view_parameters kPipeline = {0, 24, 4, 25, 10, 2, 2};

// Accepts a window whose block at row 0, column 0 or 1 of plane 0 has code 28: a right
// column brighter than the centre column, which is brighter than the left one. Only blocks on
// a vertical dark-to-bright edge have it.
FaceView edgeView() {
  FaceView v = fixture::passingFaceView();
  v.stages[0] = {1, {faceBlockCodeRecord(0, 0, 0, {28}, 1, 0), faceBlockCodeRecord(0, 0, 1, {28}, 1, 0)}};
  return v;
}

// 427 x 320, dark left of column 100 and bright from it on.
std::vector<uint8_t> edgeImage(int w = 427, int h = 320) {
  std::vector<uint8_t> image(w * h, 230);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 100; ++x) image[y * w + x] = 20;
  return image;
}

struct Detector {
  explicit Detector(const std::vector<unsigned char>& blob) : stored(blob) {}
  int init(const multi_face_detect_parameters& p, int w, int h) {
    if (!stored.loaded() || !d.SetModel()) return 0;
    d.SetParam(&p);
    return d.InitMemory(w, h);
  }
  std::set<int> widths(int view) const {
    std::set<int> s;
    const CMultiFaceOneModel& m = d.m_views[view];
    for (int k = 0; k < m.m_nCandidateCount; ++k)
      s.insert(m.m_pCandidates[k].right - m.m_pCandidates[k].left);
    return s;
  }
  StoredBlob stored;
  CMultiFaceDetectModel d;
};

std::set<int> windowWidths(int from, int to) {
  static const int kWidth[] = {16, 20, 25, 32, 40, 51, 64, 81, 102, 128, 161, 203, 256};
  return std::set<int>(kWidth + from, kWidth + to);
}

// ---------------------------------------------------------------- set-up

TEST(MultiFaceDetector, ScaleTableHoldsEightOctavesOfThreeSteps) {
  Detector t(facetest::blobOf(fixture::rejectingFaceView(), fixture::rejectingFaceView(),
                                 fixture::rejectingFaceView()));
  ASSERT_EQ(t.init(sameForEachView(kPipeline), 32, 32), 1);
  const MultiFace_deflate_sample_data* e = t.d.m_pScaleTable;
  const double expect[] = {1, 1.2599200010299683, 1.5873984098434448, 2, 2.5198400020599365,
                           3.1747968196868896, 4};
  for (int s = 0; s < 7; ++s) EXPECT_EQ(static_cast<double>(e[s].fScale), expect[s]) << s;
  EXPECT_EQ(static_cast<double>(e[23].fScale), 203.18699645996094);
  EXPECT_EQ(static_cast<double>(e[22].fStepFactor), 1.2599200010299683);
  EXPECT_EQ(static_cast<double>(e[23].fStepFactor), 1.5873984098434448);
  EXPECT_EQ(e[21].fStepFactor, 1.0f);
  EXPECT_EQ(e[21].nOctave, 7);
  EXPECT_EQ(e[21].nScaleFactor, 128);
}

TEST(MultiFaceDetector, SetModelNeedsALoadedBlob) {
  ZQM_MultiFaceReleaseAllModel();
  CMultiFaceDetectModel d;
  EXPECT_EQ(d.SetModel(), 0);
  EXPECT_EQ(d.InitMemory(32, 32), 0);  // no scale table without a model
  std::vector<Face> out(1);
  EXPECT_EQ(d.Detect(std::vector<uint8_t>(32 * 32).data(), out.data()), -1);
}

TEST(MultiFaceDetector, InitMemoryRejectsSizesItCannotAddress) {
  Detector t(facetest::blobOf(fixture::rejectingFaceView(), fixture::rejectingFaceView(),
                                 fixture::rejectingFaceView()));
  ASSERT_EQ(t.init(sameForEachView(kPipeline), 32, 32), 1);
  EXPECT_EQ(t.d.InitMemory(0, 10), 0);
  EXPECT_EQ(t.d.InitMemory(10, -1), 0);
  EXPECT_EQ(t.d.InitMemory(40000, 40000), 0);
  EXPECT_EQ(t.d.InitMemory(48, 40), 1);
}

TEST(MultiFaceDetector, SettingsGivenBeforeTheModelKeepTheirCoarseCount) {
  // The coarse count is clamped against the view's stage counts, which only the model gives.
  struct Case {
    int coarse, view0, view1;  // views 1 and 2 have 7 LAB-plane stages, view 0 has 9
  } cases[] = {{10, 10, 10}, {30, 18, 18}, {2, 9, 7}};
  for (const Case& c : cases) {
    StoredBlob stored(facetest::blobOf(fixture::rejectingFaceView(), fixture::rejectingFaceView(),
                                       fixture::rejectingFaceView()));
    ASSERT_EQ(stored.loaded(), 1);
    CMultiFaceDetectModel d;
    multi_face_detect_view_parameters p = kPipeline;
    p.coarseStages = c.coarse;
    const multi_face_detect_parameters params = sameForEachView(p);
    d.SetParam(&params);
    ASSERT_EQ(d.SetModel(), 1);
    EXPECT_EQ(d.m_views[0].m_nCoarseStages, c.view0) << c.coarse;
    EXPECT_EQ(d.m_views[1].m_nCoarseStages, c.view1) << c.coarse;
  }
}

TEST(MultiFaceDetector, ScaleRangeSpansTheViewsAndIsClamped) {
  Detector t(facetest::blobOf(edgeView(), edgeView(), edgeView()));
  multi_face_detect_parameters p = sameForEachView(kPipeline);
  p.view[0].startScale = 2;
  p.view[0].endScale = 10;
  p.view[1].endScale = 5;
  p.view[2].startScale = 4;
  ASSERT_EQ(t.init(p, 427, 320), 1);
  EXPECT_EQ(t.d.m_nStartScale, 0);
  EXPECT_EQ(t.d.m_nEndScale, 24);
  for (auto& v : p.view) {
    v.startScale = 30;
    v.endScale = 99;
  }
  t.d.SetParam(&p);
  EXPECT_EQ(t.d.m_nStartScale, 24);
  EXPECT_EQ(t.d.m_nEndScale, 24);
  std::vector<Face> out(500);
  EXPECT_EQ(t.d.Detect(edgeImage().data(), out.data()), 0);  // no scale runs
}

// ---------------------------------------------------------------- the pyramid

TEST(MultiFacePyramid, A427By320InputRunsScalesZeroToTwelve) {
  Detector t(facetest::blobOf(edgeView(), edgeView(), edgeView()));
  multi_face_detect_parameters p = sameForEachView({0, 24, 1, 0, 18, 2, 2});
  ASSERT_EQ(t.init(p, 427, 320), 1);
  for (CMultiFaceOneModel& v : t.d.m_views) v.Start();
  ASSERT_EQ(t.d.DetectFaceRect(edgeImage().data(), nullptr, 0), 1);
  // One window width per scale: 16, 20, 25, 32, 40, 51, 64, 81, 102, 128, ... 256 at scale 12.
  EXPECT_EQ(t.widths(0), windowWidths(0, 13));
  EXPECT_EQ(t.d.m_views[1].m_nCandidateCount, 0);  // only view 0 was asked to scan
}

// The scaled image of scale s of a W x H input: the input halved once per octave, and at the
// two later steps of an octave a bilinear step from that octave image.
std::vector<uint8_t> scaledImageOf(std::vector<uint8_t> octave, int W, int H, int s, float scale) {
  int ow = W, oh = H;
  for (int o = 0; o < s / 3; ++o) {
    DownSampleImage2_HalfScale_arm_neon_portable(octave.data(), ow >> 1, oh >> 1, ow, oh, 1);
    ow >>= 1;
    oh >>= 1;
  }
  if (s % 3 == 0) return std::vector<uint8_t>(octave.begin(), octave.begin() + ow * oh);
  const int sw = static_cast<int>(static_cast<float>(W) / scale);
  const int sh = static_cast<int>(static_cast<float>(H) / scale);
  std::vector<uint8_t> out(sw * sh);
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_portable(octave.data(), out.data(), ow, oh, sw, sh);
  return out;
}

TEST(MultiFacePyramid, BuffersHoldTheLastScaleBeforeTheFirstBelowTheWindow) {
  // The buffers keep the last scale that ran: 427 x 320 stops after scale 12 (26 x 20; scale 13
  // would be 21 x 15), 32 x 40 still runs scale 3 at a width of exactly 16, and an end index
  // of 5 or 9 ends on a bilinear step of octave 1 or 2.
  struct Case {
    int W, H, end, last;
  } cases[] = {{427, 320, 24, 12}, {32, 40, 24, 3}, {427, 320, 5, 4}, {427, 320, 9, 8}};
  for (const Case& c : cases) {
    Detector t(facetest::blobOf(fixture::rejectingFaceView(), fixture::rejectingFaceView(),
                                fixture::rejectingFaceView()));
    ASSERT_EQ(t.init(sameForEachView({0, c.end, 4, 25, 10, 2, 2}), c.W, c.H), 1);
    const std::vector<uint8_t> image = facetest::randomBytes(c.W * c.H, 31);
    for (CMultiFaceOneModel& v : t.d.m_views) v.Start();
    ASSERT_EQ(t.d.DetectFaceRect(image.data(), nullptr, -1), 1);
    const std::vector<uint8_t> expect =
        scaledImageOf(image, c.W, c.H, c.last, t.d.m_pScaleTable[c.last].fScale);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), t.d.m_pScaledImage)) << c.W << " " << c.last;
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), t.d.m_pFeaturePlanes)) << c.W << " " << c.last;
  }
}

TEST(MultiFacePyramid, EachViewScansOnlyItsOwnScales) {
  Detector t(facetest::blobOf(edgeView(), edgeView(), edgeView()));
  multi_face_detect_parameters p = sameForEachView({0, 24, 1, 0, 18, 2, 2});
  p.view[0].startScale = 2;
  p.view[0].endScale = 10;
  p.view[1].endScale = 5;
  p.view[2].startScale = 4;
  ASSERT_EQ(t.init(p, 427, 320), 1);
  for (CMultiFaceOneModel& v : t.d.m_views) v.Start();
  ASSERT_EQ(t.d.DetectFaceRect(edgeImage().data(), nullptr, -1), 1);
  EXPECT_EQ(t.widths(0), windowWidths(2, 10));
  EXPECT_EQ(t.widths(1), windowWidths(0, 5));
  EXPECT_EQ(t.widths(2), windowWidths(4, 13));  // scales 4 to 12
}

TEST(MultiFacePyramid, ALaterFirstScaleBuildsItsOctaveFromTheInput) {
  // Starting at scale 4 (octave 1, step 1), the octave image comes from the box means of the
  // input, which equal the halving of scale 3: the candidates of scales 4 on are the same.
  const std::vector<uint8_t> image = facetest::randomBytes(200 * 150, 9);
  std::vector<uint8_t> edge = edgeImage(200, 150);
  for (size_t k = 0; k < edge.size(); ++k) edge[k] = static_cast<uint8_t>(edge[k] / 2 + image[k] / 8);
  std::vector<Face> all, later;
  for (int start : {0, 4}) {
    Detector t(facetest::blobOf(edgeView(), edgeView(), edgeView()));
    ASSERT_EQ(t.init(sameForEachView({start, 24, 1, 0, 18, 2, 2}), 200, 150), 1);
    for (CMultiFaceOneModel& v : t.d.m_views) v.Start();
    ASSERT_EQ(t.d.DetectFaceRect(edge.data(), nullptr, 0), 1);
    const CMultiFaceOneModel& m = t.d.m_views[0];
    for (int k = 0; k < m.m_nCandidateCount; ++k)
      if (m.m_pCandidates[k].right - m.m_pCandidates[k].left >= 40)
        (start == 0 ? all : later).push_back(m.m_pCandidates[k]);
  }
  ASSERT_FALSE(all.empty());
  ASSERT_EQ(all.size(), later.size());
  for (size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(all[k].left, later[k].left) << k;
    EXPECT_EQ(all[k].top, later[k].top) << k;
    EXPECT_EQ(all[k].right, later[k].right) << k;
  }
}

TEST(MultiFacePyramid, CodesThatDoNotExistAreZeroAtEveryScale) {
  // Scales 0 to 3 of a noise image: scale 0 wrote codes where scale 3 has its last two rows
  // and columns; those hold 0 after scale 3, and the other codes are scale 3's own.
  const int W = 120, H = 90;
  Detector t(facetest::blobOf(fixture::rejectingFaceView(), fixture::rejectingFaceView(),
                              fixture::rejectingFaceView()));
  ASSERT_EQ(t.init(sameForEachView({0, 4, 4, 25, 10, 2, 2}), W, H), 1);
  const std::vector<uint8_t> image = facetest::randomBytes(W * H, 21);
  for (CMultiFaceOneModel& v : t.d.m_views) v.Start();
  ASSERT_EQ(t.d.DetectFaceRect(image.data(), nullptr, -1), 1);
  const int sw = W / 2, sh = H / 2;  // scale 3: S = 2
  std::vector<uint8_t> codes(3 * sw * sh, 0);
  FDZQM16_GetLABData_All_arm_neon(t.d.m_pFeaturePlanes, codes.data(), sw, sh);
  EXPECT_TRUE(std::equal(codes.begin(), codes.end(), t.d.m_pCodePlanes));
  int nonZeroBefore = 0;
  std::vector<uint16_t> planes(3 * W * H);
  std::vector<uint8_t> scale0(3 * W * H);
  FDZQM16_GetBlockSumHaarData_All_arm_neon(planes.data(), image.data(), W, H);
  FDZQM16_GetLABData_All_arm_neon(planes.data(), scale0.data(), W, H);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < sh; ++y)
      for (int x = sw - 2; x < sw; ++x) nonZeroBefore += scale0[p * sw * sh + y * sw + x] != 0;
  EXPECT_GT(nonZeroBefore, 0);  // scale 0 left codes there
}

TEST(MultiFacePyramid, SixteenBySixteenHasNoWindow) {
  Detector t(facetest::blobOf(fixture::passingFaceView(), fixture::passingFaceView(),
                                 fixture::passingFaceView()));
  ASSERT_EQ(t.init(sameForEachView({0, 24, 1, -100, 10, 2, 2}), 16, 16), 1);
  std::vector<Face> out(500);
  EXPECT_EQ(t.d.Detect(std::vector<uint8_t>(256, 7).data(), out.data()), 0);
}

TEST(MultiFacePyramid, KernelMethodsReportSuccess) {
  CMultiFaceDetectModel d;
  std::vector<uint8_t> image(32 * 32, 5), small(16 * 16), codes(3 * 32 * 32);
  std::vector<uint16_t> planes(3 * 32 * 32);
  EXPECT_EQ(d.GetBlockSumHaarData_All(planes.data(), image.data(), 32, 32), 1);
  EXPECT_EQ(d.GetLABData_All(planes.data(), codes.data(), 32, 32), 1);
  EXPECT_EQ(d.DownSampleImage2_FirstScale(small.data(), 16, 16, 1, image.data(), 32, 32), 1);
  EXPECT_EQ(d.DownSampleImage2_HalfScale(image.data(), 16, 16, 32, 32, 1), 1);
  EXPECT_EQ(d.BilinearResize_8u_1D_1R(image.data(), small.data(), 20, 20, 16, 16), 1);
  EXPECT_EQ(small[0], 5);
}

// ---------------------------------------------------------------- merging across views

class CrossViewMerge : public ::testing::Test {
 protected:
  CrossViewMerge()
      : t(facetest::blobOf(fixture::rejectingFaceView(), fixture::rejectingFaceView(),
                              fixture::rejectingFaceView())) {}
  void SetUp() override { ASSERT_EQ(t.init(sameForEachView(kPipeline), 100, 80), 1); }
  Face* buf() { return t.d.m_pMergedFaces; }
  Detector t;
};

TEST_F(CrossViewMerge, OverlapNeedsAQuarterOfTheSmallerArea) {
  const multiFace_myRect a = {10, 10, 30, 30};
  EXPECT_EQ(t.d.IsCoverObject(a, {12, 10, 36, 34}), 1);  // 360 >= 400 >> 2
  EXPECT_EQ(t.d.IsCoverObject(a, {25, 10, 45, 30}), 1);  // 100 >= 100
  EXPECT_EQ(t.d.IsCoverObject(a, {26, 10, 46, 30}), 0);  // 80
  EXPECT_EQ(t.d.IsCoverObject(a, {30, 10, 50, 30}), 0);  // touching
}

TEST_F(CrossViewMerge, LowerViewSurvivesSquaredToTheLargerWidth) {
  struct Case {
    int otherView;
    Face expect;
  } cases[] = {{1, {10, 10, 34, 34, 5, 3, 0}}, {2, {6, 10, 30, 34, 5, 3, 0}}};
  for (const Case& c : cases) {
    buf()[0] = {10, 10, 30, 30, 5, 1, 0};
    buf()[1] = {12, 10, 36, 34, 50, 2, c.otherView};
    ASSERT_EQ(t.d.CombineDetectedFaces(2), 1);
    const Face& f = buf()[0];
    EXPECT_EQ(f.left, c.expect.left);
    EXPECT_EQ(f.top, c.expect.top);
    EXPECT_EQ(f.right, c.expect.right);
    EXPECT_EQ(f.bottom, c.expect.bottom);
    EXPECT_EQ(f.score, 5);
    EXPECT_EQ(f.count, 3);
    EXPECT_EQ(f.view, 0);
  }
  // The surviving record may come second: view 1 before view 2 whatever the order.
  buf()[0] = {12, 10, 36, 34, 50, 2, 2};
  buf()[1] = {10, 10, 30, 30, 5, 1, 1};
  ASSERT_EQ(t.d.CombineDetectedFaces(2), 1);
  EXPECT_EQ(buf()[0].view, 1);
  EXPECT_EQ(buf()[0].left, 6);
  EXPECT_EQ(buf()[0].right, 30);
  EXPECT_EQ(buf()[0].bottom, 34);
}

TEST_F(CrossViewMerge, SurvivorIsClippedInsideTheImage) {
  // 100 x 80 image: bottom 90 becomes 79, right 110 becomes 99; a left of -4 becomes 0.
  buf()[0] = {70, 50, 100, 80, 5, 1, 0};
  buf()[1] = {70, 50, 110, 90, 9, 1, 1};
  ASSERT_EQ(t.d.CombineDetectedFaces(2), 1);
  EXPECT_EQ(buf()[0].right, 99);
  EXPECT_EQ(buf()[0].bottom, 79);
  // Squared to end exactly at the image's size: still clipped to one less.
  buf()[0] = {80, 60, 90, 70, 5, 1, 0};
  buf()[1] = {80, 60, 100, 80, 9, 1, 1};
  ASSERT_EQ(t.d.CombineDetectedFaces(2), 1);
  EXPECT_EQ(buf()[0].right, 99);
  EXPECT_EQ(buf()[0].bottom, 79);
  buf()[0] = {0, 0, 20, 20, 5, 1, 1};
  buf()[1] = {0, 0, 24, 24, 9, 1, 2};
  ASSERT_EQ(t.d.CombineDetectedFaces(2), 1);
  EXPECT_EQ(buf()[0].left, 0);  // 20 - 24
  EXPECT_EQ(buf()[0].right, 20);
  EXPECT_EQ(buf()[0].bottom, 24);
}

TEST_F(CrossViewMerge, SameViewFollowsTheScoreRuleUnsquared) {
  buf()[0] = {10, 10, 30, 30, 5, 1, 1};
  buf()[1] = {12, 10, 36, 34, 50, 2, 1};
  buf()[2] = {60, 10, 70, 20, 1, 1, 2};
  ASSERT_EQ(t.d.CombineDetectedFaces(3), 2);
  EXPECT_EQ(buf()[0].left, 12);
  EXPECT_EQ(buf()[0].right, 36);
  EXPECT_EQ(buf()[0].bottom, 34);
  EXPECT_EQ(buf()[0].count, 3);
  EXPECT_EQ(buf()[1].left, 60);  // no score or count filter here
  EXPECT_EQ(t.d.CombineDetectedFaces(0), 0);
}

// ---------------------------------------------------------------- detection

TEST(MultiFaceDetect, NoCandidatesWritesNothing) {
  Detector t(facetest::blobOf(fixture::rejectingFaceView(), fixture::rejectingFaceView(),
                                 fixture::rejectingFaceView()));
  ASSERT_EQ(t.init(sameForEachView(kPipeline), 427, 320), 1);
  std::vector<Face> out(500, {7, 7, 7, 7, 7, 7, 7});
  EXPECT_EQ(t.d.Detect(facetest::randomBytes(427 * 320, 1).data(), out.data()), 0);
  EXPECT_EQ(out[0].left, 7);
}

TEST(MultiFaceDetect, OneViewDetectionMarksViewZero) {
  Detector t(facetest::blobOf(fixture::rejectingFaceView(), fixture::rejectingFaceView(), edgeView()));
  ASSERT_EQ(t.init(sameForEachView({0, 24, 4, 0, 10, 2, 2}), 427, 320), 1);
  std::vector<Face> out(500, {7, 7, 7, 7, 7, 7, 7});
  const int n = t.d.Detect_OneView(edgeImage().data(), out.data(), 2);
  ASSERT_GT(n, 0);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(out[k].view, 0) << k;
    EXPECT_GE(out[k].count, 4) << k;
  }
  EXPECT_EQ(t.d.Detect_OneView(edgeImage().data(), out.data(), 3), -1);
  // Detect sees the same faces from view 2.
  std::vector<Face> all(500);
  ASSERT_EQ(t.d.Detect(edgeImage().data(), all.data()), n);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(all[k].view, 2);
    EXPECT_EQ(all[k].left, out[k].left);
  }
}

// One dark pixel every 20 pixels of a flat 1024 x 1024 image, each found once at scale 0 as
// a 16 x 16 box that overlaps no other: 2500 faces per view.
TEST(MultiFaceDetect, MoreThan500FacesWrites500) {
  const int w = 1024, h = 1024;
  std::vector<uint8_t> image(w * h, 200);
  for (int y = 20; y <= 1000; y += 20)
    for (int x = 20; x <= 1000; x += 20) image[y * w + x] = 0;
  FaceView dots = fixture::passingFaceView();
  dots.stages[0] = {1, {faceBlockCodeRecord(0, 6, 6, {255}, 1, 0)}};  // the dot at window (7, 7)
  Detector t(facetest::blobOf(dots, dots, dots));
  // Scale 0 only, no refinement: 3 x 2500 faces, of which gathering keeps the first 4096.
  ASSERT_EQ(t.init(sameForEachView({0, 1, 1, 0, 18, 2, 2}), w, h), 1);
  std::vector<Face> out(501, {7, 7, 7, 7, 7, 7, 7});
  EXPECT_EQ(t.d.Detect(image.data(), out.data()), 500);
  EXPECT_EQ(out[500].left, 7);
  // The dot at (20, 20) is found by the window at (13, 13); view 1's face at the same box
  // merges into it.
  EXPECT_EQ(out[0].left, 13);
  EXPECT_EQ(out[0].top, 13);
  EXPECT_EQ(out[0].right, 29);
  EXPECT_EQ(out[0].bottom, 29);
  EXPECT_EQ(out[0].count, 2);
  EXPECT_EQ(out[0].view, 0);
  EXPECT_EQ(t.d.Detect_OneView(image.data(), out.data(), 1), 500);
}

}  // namespace
