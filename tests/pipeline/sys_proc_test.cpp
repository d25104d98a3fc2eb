/*
 * Runs sysProc as a whole against generated models held in a process-wide store, and checks its
 * status, scores, aux values and face count. Outputs are preset to values the tests recognise,
 * which shows how far a failing call got before it stopped. The fixture loads models that lead to
 * the second stage; tests that need other behaviour load another set over it, and the store is
 * cleared after each test. Expected second-stage scores come from running the same public steps
 * one by one and passing their window codes to postPredict.
 */
#include "sys_proc.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "classifiers.h"
#include "fixture/classifier_designs.h"
#include "fixture/face_designs.h"
#include "facedetect/face_model_buffer.h"
#include "model_store.h"
#include "support/fixture_store.h"
#include "support/photo_like_image.h"
#include "sys_proc_image.h"
#include "sys_proc_setup.h"
#include "sys_proc_steps.h"

namespace {

// Presets for outputs not yet written; the tests rely on sysProc never producing them as real
// results.
constexpr float kUnwritten = 12345.0f;
constexpr int kUnwrittenIndex = -7;

struct Result {
  int status = -99;
  std::array<float, kClassCount> scores;
  std::array<int, kClassCount> aux;
  int faces = kUnwrittenIndex;
  // The arrays have no initialisers of their own, so without this constructor their content would
  // be indeterminate and the untouched checks would mean nothing.
  Result() {
    scores.fill(kUnwritten);
    aux.fill(kUnwrittenIndex);
  }
};

// Only pointer, width, height and channels are passed, no row stride, so image must be continuous.
// A region of a larger matrix has to be cloned first.
Result classify(const cv::Mat& image) {
  Result r;
  r.status = sysProc(image.data, image.cols, image.rows, image.channels(), r.scores.data(),
                     r.aux.data(), &r.faces);
  return r;
}

// One changed score or aux value is enough for false. The face count is left out because it can be
// written by a call that then fails with status 3.
bool scoresUnwritten(const Result& r) {
  for (int i = 0; i < kClassCount; ++i)
    if (r.scores[i] != kUnwritten || r.aux[i] != kUnwrittenIndex) return false;
  return true;
}

// Scores are compared by their bytes, which is stricter than ==: 0.0 and -0.0 count as different,
// and equal NaN bits count as the same.
bool sameResult(const Result& a, const Result& b) {
  return a.status == b.status && a.faces == b.faces &&
         std::memcmp(a.scores.data(), b.scores.data(), sizeof a.scores) == 0 && a.aux == b.aux;
}

// A failed ASSERT returns from this helper only. Called from SetUp it also keeps the test body
// from running, but a test that calls it directly goes on.
void loadModels(const fixture::ModelOptions& options) {
  ASSERT_TRUE(testsupport::loadFixtureStore(fixture::makeModelFiles(options)));
}

fixture::ModelOptions optionsWith(fixture::PreDecision decision) {
  fixture::ModelOptions o;
  fixture::forcePreClassifier(o, decision);
  return o;
}

class SysProc : public ::testing::Test {
 protected:
  void SetUp() override { loadModels(optionsWith(fixture::PreDecision::Stage2)); }
  void TearDown() override { testsupport::clearModelStore(); }
  // 240 rows by 320 columns, so the pipeline enlarges it to 427 x 320.
  const cv::Mat grey = testsupport::photoLikeGreyImage(240, 320, 1);
};

// Each case spoils one argument and keeps the rest valid. Widths shrink along with the channel
// count, so that 160 * 240 * 2 and 80 * 240 * 4 still equal the 76800 bytes behind px.
TEST_F(SysProc, BadArgumentsGive1AndWriteNothing) {
  float scores[kClassCount];
  int aux[kClassCount];
  int faces = kUnwrittenIndex;
  const unsigned char* px = grey.data;
  struct Case {
    const char* what;
    const unsigned char* pixels;
    int width, height, channels;
    float* scores;
    int* aux;
    int* faces;
  };
  const Case cases[] = {
      {"null pixels", nullptr, 320, 240, 1, scores, aux, &faces},
      {"width 0", px, 0, 240, 1, scores, aux, &faces},
      {"height -1", px, 320, -1, 1, scores, aux, &faces},
      {"channels 2", px, 160, 240, 2, scores, aux, &faces},
      {"channels 4", px, 80, 240, 4, scores, aux, &faces},
      {"null scores", px, 320, 240, 1, nullptr, aux, &faces},
      {"null aux", px, 320, 240, 1, scores, nullptr, &faces},
      {"null faces", px, 320, 240, 1, scores, aux, nullptr},
  };
  for (const Case& c : cases) {
    // Refilled for each case, so that a write made in one case cannot be mistaken for, or hidden
    // by, another.
    std::fill(std::begin(scores), std::end(scores), kUnwritten);
    std::fill(std::begin(aux), std::end(aux), kUnwrittenIndex);
    faces = kUnwrittenIndex;
    EXPECT_EQ(sysProc(c.pixels, c.width, c.height, c.channels, c.scores, c.aux, c.faces), 1) << c.what;
    for (int i = 0; i < kClassCount; ++i) {
      EXPECT_EQ(scores[i], kUnwritten) << c.what;
      EXPECT_EQ(aux[i], kUnwrittenIndex) << c.what;
    }
    EXPECT_EQ(faces, kUnwrittenIndex) << c.what;
  }
}

TEST_F(SysProc, TheEarlyExitScoresOnlyWhatThePreClassifierWrote) {
  struct Case {
    fixture::PreDecision decision;
    float score5;  // -100 when nothing is written
  };
  const Case cases[] = {{fixture::PreDecision::Document, 2.0f + 20.0f},
                        {fixture::PreDecision::LiftedDocument, 3.0f + 40.0f},
                        {fixture::PreDecision::SignageNameCard, kScoreSentinel}};
  for (const Case& c : cases) {
    loadModels(optionsWith(c.decision));
    const Result r = classify(grey);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.faces, 0);  // the generated face model finds nothing
    for (int i = 0; i < kClassCount; ++i) {
      EXPECT_EQ(r.scores[i], i == 5 ? c.score5 : kScoreSentinel) << i;
      // aux[0] is 5 when class 5 received a score; the remaining entries are 0, and so is aux[0]
      // when nothing was scored.
      EXPECT_EQ(r.aux[i], (i == 0 && c.score5 != kScoreSentinel) ? 5 : 0) << i;
    }
  }
}

// The classifier is built from a code of the very image under test, so the winning window is known
// beforehand. Class 7 takes its best window and class 9 only window 0, although both are given the
// same weights.
TEST_F(SysProc, Stage2ScoresAreTheMainClassifierOnTheWindowCodes) {
  // Computed under the models from SetUp. The reloads below change only the main classifier, so
  // these codes still describe what sysProc sees.
  const cv::Mat codes = sysproctest::SysProcSteps(grey).windowCodes;
  ASSERT_EQ(codes.rows, 16);
  // Class 7 (window-sorted) matches window 10, class 9 (whole image only) the same window.
  const std::vector<float> code10(codes.ptr<float>(10), codes.ptr<float>(10) + codes.cols);
  for (int cls : {7, 9}) {
    fixture::ModelOptions o = optionsWith(fixture::PreDecision::Stage2);
    o.classifier = fixture::windowMatchingClassifier(code10, cls);
    loadModels(o);
    const Result r = classify(grey);
    ASSERT_EQ(r.status, 0);
    // The reference reads ZQM_w and ZQM_b from the store, so it has to come after loadModels.
    // Using the same codes and weights is what allows exact comparison of the scores.
    cv::Mat scores = makeWindowScores(), ranks = makeWindowRanks();
    ASSERT_EQ(postPredict(codes, ZQM_w, ZQM_b, scores, ranks), 0);
    for (int i = 0; i < kClassCount; ++i) {
      EXPECT_EQ(r.scores[i], scores.at<float>(0, i)) << i;
      EXPECT_EQ(r.aux[i], ranks.at<int>(0, i)) << i;
    }
    // The score of window 10 under weights equal to its own code.
    const double self = codes.row(10).dot(codes.row(10));
    if (cls == 7) {
      EXPECT_NEAR(r.scores[7], self, 1e-5);  // the best window, window 10, reaches row 0
      EXPECT_EQ(r.aux[0], 7);
    } else {
      EXPECT_NEAR(r.scores[9], codes.row(0).dot(codes.row(10)), 1e-5);  // window 0's score
      // Makes sure window 0 scores clearly lower than window 10; otherwise the two classes could
      // not be told apart by their results.
      EXPECT_LT(r.scores[9], self - 1e-4);
    }
    EXPECT_EQ(r.scores[1], -1.0f);  // every other class: its bias
  }
}

TEST_F(SysProc, TheDesignedCascadeGivesTheFaceCountOfThe320RowImage) {
  fixture::ModelOptions o = optionsWith(fixture::PreDecision::Document);
  // Changes the options only, so it must precede loadModels.
  fixture::useDetectableFaces(o);
  loadModels(o);
  // Drawn at twice the size on a 640-row image: the detector sees them at 320 rows.
  cv::Mat image(640, 854, CV_8UC1, cv::Scalar(128));
  // The plain background has to give no face, so that the two found later can only come from the
  // drawn patterns.
  EXPECT_EQ(classify(image).faces, 0);
  fixture::drawFacePattern(image.data, image.cols, image.rows, 200, 200, 40);
  fixture::drawFacePattern(image.data, image.cols, image.rows, 640, 440, 52);
  const Result r = classify(image);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.faces, 2);
  EXPECT_EQ(r.scores[5], 2.0f + 20.0f);  // the faces leave the scores alone
}

TEST_F(SysProc, ThreeEqualChannelsScoreAsTheirGreyImage) {
  cv::Mat bgr;
  cv::merge(std::vector<cv::Mat>{grey, grey, grey}, bgr);
  const Result fromGrey = classify(grey);
  const Result fromBgr = classify(bgr);
  ASSERT_EQ(fromGrey.status, 0);
  EXPECT_TRUE(sameResult(fromGrey, fromBgr));
}

// The three outputs lie one after another at the start of the pixel buffer: faces at byte 0,
// scores from byte 4, and aux behind the scores. An early write to any of them would alter pixels
// still to be read and so change the result.
TEST_F(SysProc, OutputsOverlappingThePixelsGiveTheSameResults) {
  // The pixels are read before any output is written, as if they had been copied first.
  const size_t pixelBytes = grey.total();
  // Rounded up to whole 32-bit words. The pixels are a copy, so grey stays intact for the separate
  // run below.
  std::vector<uint32_t> storage((pixelBytes + 3) / 4);  // int and float aligned
  unsigned char* px = reinterpret_cast<unsigned char*>(storage.data());
  std::memcpy(px, grey.data, pixelBytes);
  int* faces = reinterpret_cast<int*>(px);
  float* scores = reinterpret_cast<float*>(px + sizeof(int));
  int* aux = reinterpret_cast<int*>(px + sizeof(int) + sizeof(float) * kClassCount);
  Result overlapping;
  overlapping.status = sysProc(px, grey.cols, grey.rows, 1, scores, aux, faces);
  std::memcpy(&overlapping.faces, faces, sizeof(int));
  std::memcpy(overlapping.scores.data(), scores, sizeof overlapping.scores);
  std::memcpy(overlapping.aux.data(), aux, sizeof overlapping.aux);
  const Result apart = classify(grey);
  ASSERT_EQ(apart.status, 0);
  EXPECT_TRUE(sameResult(overlapping, apart));
}

// Covers the three routes to 320 rows: 100 rows are enlarged by 3.2, 640 are halved, and 2048 go
// through 1024.
TEST_F(SysProc, SmallAndLargeImagesAreBroughtTo320Rows) {
  for (const cv::Size size : {cv::Size(150, 100), cv::Size(480, 640), cv::Size(1001, 2048)}) {
    const cv::Mat image = testsupport::photoLikeGreyImage(size.height, size.width, 3);
    const Result r = classify(image);
    EXPECT_EQ(r.status, 0) << size;
    EXPECT_EQ(r.faces, 0) << size;
  }
}

// 1 * 0.32 rounds to no column. checkImageBounds accepts this shape, so the failure comes from
// making the working image.
TEST_F(SysProc, AnImageWhoseWidthRoundsToZeroGives3) {
  const cv::Mat image(1000, 1, CV_8UC1, cv::Scalar(128));
  const Result r = classify(image);
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(scoresUnwritten(r));
}

TEST_F(SysProc, AWorkingImageOneColumnWideGives3AndTwoColumnsAreScored) {
  // Dense SIFT needs at least 2 pixels each way: 320 x 1 and 640 x 2 keep a single column
  // (640 x 2 halves to 1), 320 x 2 keeps two.
  struct Case {
    int rows, cols, status;
  };
  for (const Case& c : {Case{320, 1, 3}, Case{640, 2, 3}, Case{320, 2, 0}}) {
    // Cloned because the region shares the wide rows of grey. Stretching with nearest neighbour
    // then only repeats existing pixel values.
    const cv::Mat image = grey(cv::Rect(0, 0, c.cols, 240)).clone();
    cv::Mat tall;
    cv::resize(image, tall, cv::Size(c.cols, c.rows), 0, 0, cv::INTER_NEAREST);
    const Result r = classify(tall);
    EXPECT_EQ(r.status, c.status) << c.rows << " x " << c.cols;
    // The face count is 0 and not the preset even where the status is 3, so faces are counted
    // before the descriptor step refuses the single column.
    EXPECT_EQ(r.faces, 0) << c.rows << " x " << c.cols;
    EXPECT_EQ(scoresUnwritten(r), c.status != 0) << c.rows << " x " << c.cols;
  }
}

TEST_F(SysProc, SidesBeyondTheBoundsGive3WithoutReadingThePixels) {
  // One pixel behind the pointer: reading any other is an overrun the sanitizers report.
  struct Case {
    int cols, rows, channels;
  };
  for (const Case& c : {Case{40000, 30000, 3}, Case{INT_MAX, INT_MAX, 3}, Case{INT_MAX, INT_MAX, 1},
                        Case{INT_MAX, 1, 1}, Case{1, INT_MAX, 3}, Case{2561, 320, 1},
                        Case{10000, 5001, 1}}) {
    unsigned char pixel = 0;
    Result r;
    r.status = sysProc(&pixel, c.cols, c.rows, c.channels, r.scores.data(), r.aux.data(), &r.faces);
    EXPECT_EQ(r.status, 3) << c.cols << " x " << c.rows << " x " << c.channels;
    // Still the preset: the bounds are checked before the face detector is reached.
    EXPECT_EQ(r.faces, kUnwrittenIndex);
    EXPECT_TRUE(scoresUnwritten(r));
  }
}

// On status 3 the face count tells how far the call came: the preset means it was refused earlier,
// -1 that the detector could not start, and 0 or more that faces were counted and a later step
// failed.
TEST_F(SysProc, AFaceDetectorThatCannotStartGives3AndFacesMinus1) {
  ZQM_MultiFaceReleaseAllModel();
  const Result r = classify(grey);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.faces, -1);
  EXPECT_TRUE(scoresUnwritten(r));
}

TEST_F(SysProc, ModelShapesThatDoNotFitGive3BeforeAnyWork) {
  struct Case {
    // Each spoil function installs a hook that replaces one generated table with one of the wrong
    // shape. The lambdas capture nothing, which is what lets them convert to plain function
    // pointers.
    const char* what;
    void (*spoil)(fixture::ModelOptions&);
  };
  const Case cases[] = {
      {"projection narrower than the codebook",
       [](fixture::ModelOptions& o) {
         o.reduction = [](fixture::Matrix& m, const fixture::ModelOptions&) {
           m = fixture::Matrix(128, m.cols - 1, 0.01f);
         };
       }},
      {"main classifier rows", [](fixture::ModelOptions& o) {
         o.classifier = [](fixture::Classifier& c, const fixture::ModelOptions&) {
           c.weights = fixture::Matrix(c.weights.rows - 1, c.weights.cols, 0.0f);
         };
       }},
      {"main classifier of 38 classes", [](fixture::ModelOptions& o) {
         // Weights and bias are resized together, so they agree with each other and only the
         // number of classes is wrong.
         o.classifier = [](fixture::Classifier& c, const fixture::ModelOptions&) {
           c.weights = fixture::Matrix(c.weights.rows, 38, 0.0f);
           c.bias.resize(38);
         };
       }},
      {"pre-classifier rows", [](fixture::ModelOptions& o) {
         o.preClassifier = [](fixture::Classifier& c, const fixture::ModelOptions&) {
           c.weights = fixture::Matrix(c.weights.rows + 1, c.weights.cols, 0.0f);
         };
       }},
      {"two pre-classifier thresholds", [](fixture::ModelOptions& o) {
         o.thresholdPre = [](fixture::ThresholdText& t, const fixture::ModelOptions&) { t.resize(2); };
       }},
  };
  for (const Case& c : cases) {
    fixture::ModelOptions o;
    c.spoil(o);
    loadModels(o);
    const Result r = classify(grey);
    EXPECT_EQ(r.status, 3) << c.what;
    EXPECT_EQ(r.faces, kUnwrittenIndex) << c.what;
    EXPECT_TRUE(scoresUnwritten(r)) << c.what;
  }
}

TEST_F(SysProc, FourThreadsGiveTheSequentialResultsHostOnly) {
  std::vector<cv::Mat> images;
  // The first size argument runs through 400, 420, 440 and 460, so the threads handle images of
  // different sizes at the same time. Buffers shared between calls would show up as changed
  // results.
  for (uint32_t seed = 10; seed < 14; ++seed) images.push_back(testsupport::photoLikeImage(200 + 20 * seed, 300, seed));
  std::vector<Result> sequential;
  for (const cv::Mat& image : images) sequential.push_back(classify(image));
  // The second round starts from whatever state the first one left behind.
  for (int round = 0; round < 2; ++round) {
    // Sized before the threads start, so the vector never reallocates while they run. Each thread
    // writes only its own element, which needs no lock.
    std::vector<Result> parallel(images.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < images.size(); ++i)
      threads.emplace_back([&, i] { parallel[i] = classify(images[i]); });
    // All threads are joined before any result is read.
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < images.size(); ++i) {
      EXPECT_EQ(sequential[i].status, 0);
      EXPECT_TRUE(sameResult(parallel[i], sequential[i])) << "image " << i << " round " << round;
    }
  }
}

}  // namespace
