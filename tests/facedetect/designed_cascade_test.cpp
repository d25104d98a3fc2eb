// End-to-end detection with the fixture generator's designed cascade (fixture/face_designs.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "face_test_blobs.h"
#include "face_test_images.h"
#include "facedetect/face_model_blob.h"
#include "facedetect/multi_face_detect_model.h"
#include "fixture/face_designs.h"

namespace {

using Face = MultiFace_detection_data_struct;

constexpr int kW = 427, kH = 320;

// Centre and radius in pixels. The pattern spans 2 * radius + 1 pixels each way, so radius 24
// gives 49.
struct Pattern {
  int cx, cy, radius;
};

fixture::Bytes designedBlob() {
  fixture::ModelOptions options;
  fixture::useDetectableFaces(options);
  return fixture::encodeFaceBlob(fixture::makeFaceModelFor(options));
}

// The detector as the pipeline configures it, over the designed cascade.
class DesignedCascade : public ::testing::Test {
 protected:
  DesignedCascade() : stored_(designedBlob()) {}
  void SetUp() override {
    ASSERT_EQ(stored_.loaded(), 1);
    ASSERT_EQ(detector_.SetModel(), 1);
    // All three views get the same parameters.
    const multi_face_detect_view_parameters p = {0, 24, 4, 25, 10, 2, 2};
    const multi_face_detect_parameters params = {{p, p, p}};
    detector_.SetParam(&params);
    ASSERT_EQ(detector_.InitMemory(kW, kH), 1);
  }
  std::vector<Face> detect(const std::vector<uint8_t>& image) {
    std::vector<Face> out(500);
    const int n = detector_.Detect(image.data(), out.data());
    EXPECT_GE(n, 0);
    // A negative result is recorded as a failure above and becomes an empty list here, so the
    // caller's size checks still run.
    out.resize(n > 0 ? n : 0);
    return out;
  }
  std::vector<Face> detectOneView(const std::vector<uint8_t>& image, int view) {
    std::vector<Face> out(500);
    const int n = detector_.Detect_OneView(image.data(), out.data(), view);
    EXPECT_GE(n, 0);
    out.resize(n > 0 ? n : 0);
    return out;
  }
  // The image is taken by value, so the patterns are drawn on a copy and the caller's background
  // stays as it was.
  static std::vector<uint8_t> withPatterns(std::vector<uint8_t> image, std::vector<Pattern> patterns) {
    for (const Pattern& p : patterns)
      fixture::drawFacePattern(image.data(), kW, kH, p.cx, p.cy, p.radius);
    return image;
  }
  static std::vector<uint8_t> flat(uint8_t v = 128) { return std::vector<uint8_t>(kW * kH, v); }

  // Declared before detector_, so the blob is stored before the detector is constructed and
  // outlives it; SetUp checks that it loaded before calling SetModel.
  facetest::StoredBlob stored_;
  CMultiFaceDetectModel detector_;
};

// The box covers the pattern, each side up to one window step (a sixteenth of the box) short:
// windows at a scale S stand S pixels apart.
void expectCovers(const Face& f, const Pattern& p) {
  // Rounded up: a box 64 wide allows 4 pixels, one 65 wide allows 5.
  const int step = (f.right - f.left + 15) / 16;
  EXPECT_LE(f.left, p.cx - p.radius + step);
  EXPECT_LE(f.top, p.cy - p.radius + step);
  EXPECT_GE(f.right, p.cx + p.radius + 1 - step);
  EXPECT_GE(f.bottom, p.cy + p.radius + 1 - step);
  // For radius 24 the box may be at most 4 * 49 = 196 pixels wide.
  EXPECT_LE(f.right - f.left, 4 * (2 * p.radius + 1));  // and is not much larger
  EXPECT_GE(f.count, 4);
  EXPECT_GE(f.score, 25);
}

TEST_F(DesignedCascade, DesignedViewsKeepTheDefaultRecordCounts) {
  // Views packed back to back: view 0 ends where view 1 begins, view 1 where view 2 begins.
  for (int v = 0; v < 2; ++v) {
    // Only views 0 and 1 are checked, as each comparison needs the offset of the view that
    // follows.
    const CMultiFaceOneModel& view = detector_.m_views[v];
    int records = 0;
    for (int t = 0; t < view.m_nStageCount; ++t) records += view.m_pStages[t].nFeatureCount;
    EXPECT_EQ(records, fixture::kFaceDefaultRecords[v]);
    const CMultiFaceOneModel::Stage& last = view.m_pStages[view.m_nStageCount - 1];
    // One past the last stage's last feature record must be exactly the first byte of the next
    // view in the model buffer. A record too many or too few would shift it.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(last.pFeatures + last.nFeatureCount),
              ZQM_MulitFaceModel_Buffer + kFaceViewOffset[v + 1]);
  }
}

TEST_F(DesignedCascade, PatternIsFoundWhereItIsDrawn) {
  const Pattern cases[] = {{150, 120, 24}, {213, 160, 12}, {300, 190, 40}, {90, 230, 8},
                           {330, 110, 30}, {60, 60, 50},   {160, 170, 16}};
  for (const Pattern& p : cases) {
    const std::vector<Face> faces = detect(withPatterns(flat(), {p}));
    // An assertion, not an expectation: faces[0] is read next and must exist.
    ASSERT_EQ(faces.size(), 1u) << p.cx << " " << p.cy << " " << p.radius;
    expectCovers(faces[0], p);
    if (p.radius >= 12) {
      EXPECT_GT(faces[0].right - faces[0].left, 20) << p.radius;
    }
  }
  // Found at a scale well above 1, covering the pattern exactly.
  const Pattern p = {150, 120, 24};
  // Indexing without a size check is possible because this same pattern is the first case above,
  // where anything but one face would have ended the test.
  const Face f = detect(withPatterns(flat(), {p}))[0];
  EXPECT_EQ(f.right - f.left, 64);
  // Unlike expectCovers, these bounds give no step of slack: the box must contain columns 126 to
  // 174 and rows 96 to 144 completely.
  EXPECT_LE(f.left, p.cx - p.radius);
  EXPECT_LE(f.top, p.cy - p.radius);
  EXPECT_GE(f.right, p.cx + p.radius + 1);
  EXPECT_GE(f.bottom, p.cy + p.radius + 1);
}

TEST_F(DesignedCascade, PatternIsFoundOnAPhotoLikeBackground) {
  const Pattern p = {180, 140, 30};
  const std::vector<Face> faces = detect(withPatterns(facetest::photoLike(kW, kH, 1), {p}));
  ASSERT_EQ(faces.size(), 1u);
  expectCovers(faces[0], p);
}

TEST_F(DesignedCascade, BlankAndNoiseImagesHaveNoFace) {
  EXPECT_TRUE(detect(flat(128)).empty());
  EXPECT_TRUE(detect(flat(0)).empty());
  EXPECT_TRUE(detect(flat(255)).empty());
  for (uint32_t seed : {1u, 2u, 3u}) EXPECT_TRUE(detect(facetest::randomBytes(kW * kH, seed)).empty());
  // The same background as in PatternIsFoundOnAPhotoLikeBackground, so the face found there comes
  // from the drawn pattern and not from the picture.
  EXPECT_TRUE(detect(facetest::photoLike(kW, kH, 1)).empty());
}

TEST_F(DesignedCascade, TwoPatternsFarApartAreTwoFaces) {
  const Pattern a = {100, 100, 20}, b = {320, 220, 26};
  const std::vector<Face> faces = detect(withPatterns(flat(), {a, b}));
  ASSERT_EQ(faces.size(), 2u);
  // The order of the results is not relied on; the box further left is matched with a, whose
  // centre is at column 100 against 320 for b.
  const bool aFirst = faces[0].left < faces[1].left;
  expectCovers(faces[aFirst ? 0 : 1], a);
  expectCovers(faces[aFirst ? 1 : 0], b);
}

// Runs views 0 and 1 alone first, then derives from their two boxes what the full detection must
// return for the same image.
TEST_F(DesignedCascade, BothViewsFaceMergesSquaredToTheLargerWidth) {
  const std::vector<uint8_t> image = withPatterns(flat(), {{153, 126, 36}});
  const std::vector<Face> v0 = detectOneView(image, 0);
  const std::vector<Face> v1 = detectOneView(image, 1);
  ASSERT_EQ(v0.size(), 1u);
  ASSERT_EQ(v1.size(), 1u);
  const int w0 = v0[0].right - v0[0].left, w1 = v1[0].right - v1[0].left;
  // With equal widths, view 0's box would come out of the merge unchanged and the checks on right
  // and bottom would prove nothing about the widening.
  ASSERT_GT(w1, w0);  // view 1 keeps the larger window: the squaring shows
  const std::vector<Face> faces = detect(image);
  ASSERT_EQ(faces.size(), 1u);
  const Face& f = faces[0];
  // View 0's face survives, its box made w1 wide and high from its top-left corner.
  EXPECT_EQ(f.view, 0);
  EXPECT_EQ(f.left, v0[0].left);
  EXPECT_EQ(f.top, v0[0].top);
  // The widened box is cut at the last column, 426, and below at the last row, 319.
  EXPECT_EQ(f.right, std::min(v0[0].left + w1, kW - 1));
  EXPECT_EQ(f.bottom, std::min(v0[0].top + w1, kH - 1));
  EXPECT_EQ(f.score, v0[0].score);
  // The counts of the two views add up, while the score stays that of view 0 alone.
  EXPECT_EQ(f.count, v0[0].count + v1[0].count);
}

}  // namespace
