/*
 * Exercises the loaders that fill the process-wide model globals, the sysExit call that releases
 * part of them, and the class name tables. A test builds a small ramp with iota, passes it to a
 * loader and reads the matching global back through expectMatrix, so copying, storage reuse and
 * refusal show in the stored data as well as in the return value, 1 for loaded and 0 for refused.
 * The ModelStore fixture empties the store around its tests, and loadWholeStore fills it for the
 * sysExit ones. The ClassTables tests need no fixture, as they only read the tables.
 */
#include "model_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "class_tables.h"
#include "facedetect/face_model_buffer.h"
#include "fixture/face_blob.h"
#include "host/label_tables.h"
#include "support/fixture_store.h"

namespace {

// Counts up from start in steps of one, so neighbouring elements differ and a swapped row or a
// wrong offset shows: iota(6, 1.0f) is 1, 2, 3, 4, 5, 6.
std::vector<float> iota(size_t n, float start) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = start + static_cast<float>(i);
  return v;
}

// Shape, type and continuity are fatal checks because the last line reads total() floats in one
// run from the first row, which is valid only for a gapless float matrix. A fatal failure returns
// from this helper alone; the calling test goes on.
void expectMatrix(const cv::Mat& m, int rows, int cols, const std::vector<float>& values) {
  ASSERT_EQ(m.rows, rows);
  ASSERT_EQ(m.cols, cols);
  ASSERT_EQ(m.type(), CV_32FC1);
  ASSERT_TRUE(m.isContinuous());
  EXPECT_EQ(std::vector<float>(m.ptr<float>(), m.ptr<float>() + m.total()), values);
}

// The store is process-wide: every test starts and ends with it empty.
class ModelStore : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::clearModelStore(); }
  void TearDown() override { testsupport::clearModelStore(); }
};

TEST_F(ModelStore, CodebookTwoByThreeIsCopiedRowZeroFirst) {
  std::vector<float> data = iota(6, 1.0f);
  EXPECT_EQ(loadCodebook(2, 3, data.data()), 1);
  data[0] = 99.0f;  // the loader copied: the caller's buffer is its own again
  expectMatrix(ZQM_codebook, 2, 3, {1, 2, 3, 4, 5, 6});
  // With three columns, row 1 starts at the fourth value of the ramp, which is 4.
  EXPECT_FLOAT_EQ(ZQM_codebook.at<float>(1, 0), 4.0f);
}

TEST_F(ModelStore, SameShapeKeepsStorageAndOverwritesIt) {
  const std::vector<float> first = iota(6, 1.0f), second = iota(6, 10.0f);
  ASSERT_EQ(loadReducerMatrix(2, 3, first.data()), 1);
  const cv::Mat shared = ZQM_lowProj;  // a request's header on the same storage
  const uchar* storage = ZQM_lowProj.data;
  // A reload with the same shape writes into the existing block, so any header that shares it sees
  // the new values as well.
  ASSERT_EQ(loadReducerMatrix(2, 3, second.data()), 1);
  EXPECT_EQ(ZQM_lowProj.data, storage);
  expectMatrix(ZQM_lowProj, 2, 3, second);
  expectMatrix(shared, 2, 3, second);
}

TEST_F(ModelStore, OtherShapeTakesNewStorageAndLeavesSharersTheOld) {
  const std::vector<float> first = iota(6, 1.0f), second = iota(6, 10.0f);
  ASSERT_EQ(loadCodebook(2, 3, first.data()), 1);
  // The second header keeps the old block alive, so its address cannot be handed out again and
  // comparing the pointers below is meaningful. Both shapes hold six floats: it is the changed
  // shape, not the amount of memory, that brings new storage.
  const cv::Mat shared = ZQM_codebook;
  ASSERT_EQ(loadCodebook(3, 2, second.data()), 1);
  EXPECT_NE(ZQM_codebook.data, shared.data);
  expectMatrix(ZQM_codebook, 3, 2, second);
  expectMatrix(shared, 2, 3, first);
}

struct EmptyShape {
  int rows, cols;
};

// WithParamInterface adds only the parameter, because the ModelStore base already is a
// ::testing::Test.
class MatrixLoaderEmptyShape : public ModelStore, public ::testing::WithParamInterface<EmptyShape> {};

TEST_P(MatrixLoaderEmptyShape, FailsAndLeavesTheMatrixEmpty) {
  const std::vector<float> data = iota(6, 1.0f);
  // Both matrices are filled first, so finding them empty later proves that the refused load
  // dropped the earlier contents.
  ASSERT_EQ(loadCodebook(2, 3, data.data()), 1);
  ASSERT_EQ(loadReducerMatrix(2, 3, data.data()), 1);
  const EmptyShape s = GetParam();
  EXPECT_EQ(loadCodebook(s.rows, s.cols, data.data()), 0);
  EXPECT_TRUE(ZQM_codebook.empty());
  EXPECT_EQ(loadReducerMatrix(s.rows, s.cols, data.data()), 0);
  EXPECT_TRUE(ZQM_lowProj.empty());
}

// A zero row or column count gives a matrix without elements, which the loaders refuse;
// negative counts, on which the matrix library would raise, are refused the same way.
INSTANTIATE_TEST_SUITE_P(Shapes, MatrixLoaderEmptyShape,
                         ::testing::Values(EmptyShape{0, 5}, EmptyShape{5, 0}, EmptyShape{0, 0},
                                           EmptyShape{-1, 3}, EmptyShape{3, -1},
                                           EmptyShape{-2, -2}));

TEST_F(ModelStore, StorageThatCannotBeHadFailsWithoutRaising) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer aborts on an impossible allocation";
#endif
  // One float is enough as a source: the shape asks for 2^60 elements, or 2^62 bytes, so the call
  // has to fail at the allocation, before any element is copied.
  const float one = 1.0f;
  EXPECT_EQ(loadCodebook(1 << 30, 1 << 30, &one), 0);
  EXPECT_TRUE(ZQM_codebook.empty());
}

TEST_F(ModelStore, ClassifierLoadsWeightsThenBias) {
  const std::vector<float> w = iota(6, 1.0f), b = iota(3, -1.0f);
  EXPECT_EQ(loadClassifierFile(2, 3, w.data(), 3, b.data()), 1);
  expectMatrix(ZQM_w, 2, 3, w);
  // A bias is stored as a single row, its count becoming the number of columns.
  expectMatrix(ZQM_b, 1, 3, b);
  EXPECT_EQ(loadPreClassifierFile(3, 2, w.data(), 2, b.data()), 1);
  expectMatrix(ZQM_w_pre, 3, 2, w);
  // The count decides how much is read: of the three values in b, only the first two, -1 and 0,
  // are taken.
  expectMatrix(ZQM_b_pre, 1, 2, {-1, 0});
}

TEST_F(ModelStore, BiasCountZeroFailsButKeepsTheNewWeights) {
  const std::vector<float> old = iota(6, 50.0f), w = iota(6, 1.0f), b = iota(3, 0.0f);
  ASSERT_EQ(loadClassifierFile(3, 2, old.data(), 3, b.data()), 1);
  // The weights go in before the bias is looked at, so a result of 0 does not mean an unchanged
  // store: the 3 x 2 weights have become 2 x 3 and the three bias values are gone.
  EXPECT_EQ(loadClassifierFile(2, 3, w.data(), 0, b.data()), 0);
  expectMatrix(ZQM_w, 2, 3, w);
  EXPECT_TRUE(ZQM_b.empty());

  ASSERT_EQ(loadPreClassifierFile(3, 2, old.data(), 3, b.data()), 1);
  EXPECT_EQ(loadPreClassifierFile(2, 3, w.data(), 0, b.data()), 0);
  expectMatrix(ZQM_w_pre, 2, 3, w);
  EXPECT_TRUE(ZQM_b_pre.empty());
}

TEST_F(ModelStore, EmptyWeightsFailBeforeTheBiasIsTouched) {
  const std::vector<float> w = iota(6, 1.0f), b = iota(3, 0.0f), b2 = iota(3, 7.0f);
  ASSERT_EQ(loadClassifierFile(2, 3, w.data(), 3, b.data()), 1);
  // Refused weights end the call early. b starts at 0 and b2 at 7, which tells a kept bias from a
  // reloaded one; the store is left with a bias but no weights.
  EXPECT_EQ(loadClassifierFile(0, 3, w.data(), 3, b2.data()), 0);
  EXPECT_TRUE(ZQM_w.empty());
  expectMatrix(ZQM_b, 1, 3, b);
}

TEST_F(ModelStore, PreClassifierThresholdIsReplacedByACopy) {
  // Four old values against three new ones: a leftover would show up as a fourth element.
  m_fThresholds_preclasses = {9.0f, 9.0f, 9.0f, 9.0f};
  std::vector<float> values = {0.5f, -1.0f, 2.0f};
  EXPECT_EQ(loadPreClassifierThreshold(values), 1);
  values[0] = 7.0f;
  EXPECT_EQ(m_fThresholds_preclasses, (std::vector<float>{0.5f, -1.0f, 2.0f}));
  // An empty list is a success here, unlike an empty matrix, and it clears the thresholds.
  EXPECT_EQ(loadPreClassifierThreshold({}), 1);
  EXPECT_TRUE(m_fThresholds_preclasses.empty());
}

// A generated face model followed by the terminating zero; returns its length L.
long faceModelBytes(fixture::Bytes& blob) {
  blob = fixture::encodeFaceBlob(fixture::makeFaceModel(1));
  blob.push_back(0);
  // The length leaves out the appended zero, so the buffer holds L + 1 bytes while callers pass L
  // to the loader.
  return static_cast<long>(blob.size()) - 1;
}

TEST_F(ModelStore, FaceModelIsForwardedWithItsTerminatingZero) {
  fixture::Bytes blob;
  const long length = faceModelBytes(blob);
  EXPECT_EQ(loadFaceModel(length, blob.data()), 1);
  ASSERT_NE(ZQM_MulitFaceModel_Buffer, nullptr);
  EXPECT_NE(ZQM_MulitFaceModel_Buffer, blob.data());
  // blob.size() is one more than the length passed in, so the comparison takes in the terminating
  // zero.
  EXPECT_EQ(std::memcmp(ZQM_MulitFaceModel_Buffer, blob.data(), blob.size()), 0);
  // A refused load does not keep the model from the call before; the buffer becomes null.
  EXPECT_EQ(loadFaceModel(-1, blob.data()), 0);
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr);
  const unsigned char notAModel[5] = {1, 2, 3, 4, 0};
  EXPECT_EQ(loadFaceModel(4, notAModel), 0);
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr);
}

// Gives every loader the same ramp from 1 to 12, so a six-element matrix holds 1 to 6 while the 4
// x 3 classifier weights use all twelve. The vector and the blob die on return, so tests that read
// the store afterwards depend on the loaders having copied.
void loadWholeStore() {
  const std::vector<float> v = iota(12, 1.0f);
  fixture::Bytes blob;
  const long faceLength = faceModelBytes(blob);
  ASSERT_EQ(loadCodebook(2, 3, v.data()), 1);
  ASSERT_EQ(loadReducerMatrix(3, 2, v.data()), 1);
  ASSERT_EQ(loadClassifierFile(4, 3, v.data(), 3, v.data()), 1);
  ASSERT_EQ(loadPreClassifierFile(2, 3, v.data(), 3, v.data()), 1);
  ASSERT_EQ(loadPreClassifierThreshold({0.1f, 0.2f, 0.3f}), 1);
  ASSERT_EQ(loadFaceModel(faceLength, blob.data()), 1);
}

TEST_F(ModelStore, SysExitKeepsThePreClassifier) {
  loadWholeStore();
  const cv::Mat shared = ZQM_codebook;  // a request still holding the codebook keeps its data
  EXPECT_EQ(sysExit(), 0);
  EXPECT_TRUE(ZQM_codebook.empty());
  EXPECT_TRUE(ZQM_lowProj.empty());
  EXPECT_TRUE(ZQM_w.empty());
  EXPECT_TRUE(ZQM_b.empty());
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr);
  expectMatrix(shared, 2, 3, iota(6, 1.0f));
  // The pre-classifier's weights, bias and thresholds outlive sysExit, so they are compared by
  // value and not just for being present.
  expectMatrix(ZQM_w_pre, 2, 3, iota(6, 1.0f));
  expectMatrix(ZQM_b_pre, 1, 3, iota(3, 1.0f));
  EXPECT_EQ(m_fThresholds_preclasses, (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

TEST_F(ModelStore, SysExitTwiceChangesNothingTheSecondTime) {
  loadWholeStore();
  EXPECT_EQ(sysExit(), 0);
  // The second call meets empty matrices and a null buffer and must still report 0.
  EXPECT_EQ(sysExit(), 0);
  EXPECT_TRUE(ZQM_codebook.empty());
  EXPECT_TRUE(ZQM_w.empty());
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr);
  expectMatrix(ZQM_w_pre, 2, 3, iota(6, 1.0f));
  EXPECT_EQ(m_fThresholds_preclasses.size(), 3u);
}

TEST_F(ModelStore, ReloadAfterSysExitRefillsTheStore) {
  loadWholeStore();
  EXPECT_EQ(sysExit(), 0);
  // The pre-classifier is still loaded at this point, so this pass overwrites it while the
  // released parts are filled from empty.
  loadWholeStore();
  expectMatrix(ZQM_codebook, 2, 3, iota(6, 1.0f));
  EXPECT_NE(ZQM_MulitFaceModel_Buffer, nullptr);
}

TEST(ClassTables, PreClassifierNamesAreTheDisplayLabelsButSix) {
  // The indices where the two tables disagree. The loop demands a difference at each of them, so
  // an index listed here by mistake fails just like one left out.
  const std::set<int> ownNames = {14, 30, 31, 32, 33, 37};
  for (int i = 0; i < 39; ++i) {
    if (ownNames.count(i) == 0) EXPECT_EQ(szClasses[i], kCls[i]) << i;
    else EXPECT_NE(szClasses[i], kCls[i]) << i;
  }
  EXPECT_EQ(szClasses[0], "coast");
  EXPECT_EQ(szClasses[5], "document");
  EXPECT_EQ(szClasses[13], "person");
  EXPECT_EQ(szClasses[14], "skyscraper");
  EXPECT_EQ(szClasses[30], "castle");
  EXPECT_EQ(szClasses[31], "palace");
  EXPECT_EQ(szClasses[32], "fruitveg");
  EXPECT_EQ(szClasses[33], "drink");
  EXPECT_EQ(szClasses[37], "signage");
  EXPECT_EQ(szClasses[38], "cityoverlook");
  EXPECT_EQ(kCls[14], "building");
  EXPECT_EQ(kCls[32], "food");
  // The same word can stand for different classes in the two tables: document is class 37 here,
  // while szClasses calls that class signage and has document at 5.
  EXPECT_EQ(kCls[37], "document");
}

TEST(ClassTables, DisplayLabelsAreTwentyTwo) {
  // The set drops repeats, so 39 classes share 22 labels; classes 5 and 37, for example, are both
  // shown as document.
  EXPECT_EQ(std::set<std::string>(kCls, kCls + 39).size(), 22u);
}

// The pipeline's copy of the display labels agrees, class by class, with the table the result
// interpretation ranks by.
TEST(ClassTables, DisplayLabelsMatchTheResultInterpretation) {
  for (int i = 0; i < 39; ++i) EXPECT_EQ(kCls[i], kClasses[i]) << i;
}

TEST(ClassTables, OnlyClassFiveCarriesThePreClassNameDocument) {
  EXPECT_EQ(simpleClasses[0], "document");
  EXPECT_EQ(simpleClasses[1], "signagenamecard");
  for (int i = 0; i < 39; ++i) {
    // The comparison must be true at 5 and false elsewhere, so a second document fails as surely
    // as a missing one.
    EXPECT_EQ(szClasses[i] == simpleClasses[0], i == 5) << i;
    EXPECT_NE(szClasses[i], simpleClasses[1]) << i;
  }
}

}  // namespace
