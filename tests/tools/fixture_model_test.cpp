/*
 * Checks the generated model files from the options that shape them to the global store that holds
 * them once loaded. The generator returns a map from file name to bytes; the tests parse those
 * bytes with the host's own readers, load them through a scoped store, or write them to a
 * temporary directory and read them back. Other tests cover repeatability, the hooks that alter
 * contents before encoding, and the refusal of bad input. The store fills process-wide globals, so
 * two stores must not overlap in time.
 */
#include "fixture/model_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/model_files.h"
#include "model_store.h"
#include "facedetect/face_model_buffer.h"
#include "support/fixture_dir.h"
#include "support/fixture_store.h"

namespace {

using fixture::Bytes;
using fixture::ModelFiles;
using fixture::ModelOptions;

// A parse failure is recorded without stopping the test, because a function that returns a value
// cannot use ASSERT; the caller then sees whatever was read. The matrix and classifier readers
// below work the same way.
std::vector<float> readThresholds(const Bytes& b) {
  MemoryByteSource source(b.data(), static_cast<long>(b.size()));
  std::vector<float> values;
  EXPECT_EQ(readThresholdText(source, values), MODEL_FILE_OK);
  return values;
}

MatrixFileContents readMatrix(const Bytes& b) {
  MemoryByteSource source(b.data(), static_cast<long>(b.size()));
  MatrixFileContents m;
  EXPECT_EQ(readMatrixFile(source, m), MODEL_FILE_OK);
  return m;
}

ClassifierFileContents readClassifier(const Bytes& b) {
  MemoryByteSource source(b.data(), static_cast<long>(b.size()));
  ClassifierFileContents c;
  EXPECT_EQ(readClassifierFile(source, c), MODEL_FILE_OK);
  return c;
}

struct Size {
  int K, D, P;
};

class GeneratedModel : public ::testing::TestWithParam<Size> {
 protected:
  ModelOptions options() const {
    ModelOptions o;
    o.seed = 11;
    o.K = GetParam().K;
    o.D = GetParam().D;
    o.P = GetParam().P;
    return o;
  }
};

TEST_P(GeneratedModel, EveryFileParsesWithTheRequestedShapes) {
  const ModelOptions o = options();
  const ModelFiles files = fixture::makeModelFiles(o);
  ASSERT_EQ(files.size(), 9u);
  // Together with the count of nine, this also catches a file generated under an unexpected name.
  for (const char* name : fixture::kModelFileNames) ASSERT_EQ(files.count(name), 1u) << name;

  EXPECT_EQ(readThresholds(files.at("thresholds.txt")).size(), 39u);
  EXPECT_EQ(readThresholds(files.at("thresholds_second.txt")).size(), 39u);
  EXPECT_EQ(readThresholds(files.at("thresholds_for_pet.txt")).size(), 4u);
  EXPECT_EQ(readThresholds(files.at("threshold_pre.txt")).size(), 3u);

  const MatrixFileContents reduction = readMatrix(files.at("DimensionReduction.db"));
  EXPECT_EQ(reduction.rows, 128);
  EXPECT_EQ(reduction.cols, o.D);
  const MatrixFileContents codebook = readMatrix(files.at("Codebook.db"));
  EXPECT_EQ(codebook.rows, o.K);
  EXPECT_EQ(codebook.cols, o.D);
  const ClassifierFileContents pre = readClassifier(files.at("ClassifierModel_pre.db"));
  EXPECT_EQ(pre.rows, o.K * o.D);
  EXPECT_EQ(pre.cols, o.P);
  EXPECT_EQ(pre.n, o.P);
  const ClassifierFileContents main = readClassifier(files.at("ClassifierModel.db"));
  // Five times the rows of the pre-classifier: K = 8 and D = 16 give 128 rows there and 640 here.
  EXPECT_EQ(main.rows, 5 * o.K * o.D);
  EXPECT_EQ(main.cols, 39);
  EXPECT_EQ(main.n, 39);

  // Nothing after the payload: the files are exactly as long as their headers say.
  EXPECT_EQ(files.at("Codebook.db").size(), 8u + 4u * o.K * o.D);
  // A 12-byte header, the weights, then one bias per column. For K = 8 and D = 16 that is 12 + 4 *
  // (640 * 39 + 39) = 100008 bytes.
  EXPECT_EQ(files.at("ClassifierModel.db").size(), 12u + 4u * (5 * o.K * o.D * 39 + 39));
}

TEST_P(GeneratedModel, LoadsIntoTheStore) {
  const ModelOptions o = options();
  {
    // The inner block ends the store's life before the checks below, which need the globals to be
    // released.
    testsupport::ScopedFixtureStore store(o);
    ASSERT_TRUE(store.ok());
    // cv::Size takes the width first, so columns come before rows here, the reverse of the file
    // headers checked above.
    EXPECT_EQ(ZQM_codebook.size(), cv::Size(o.D, o.K));
    EXPECT_EQ(ZQM_lowProj.size(), cv::Size(o.D, 128));
    EXPECT_EQ(ZQM_w_pre.size(), cv::Size(o.P, o.K * o.D));
    EXPECT_EQ(ZQM_b_pre.size(), cv::Size(o.P, 1));
    EXPECT_EQ(ZQM_w.size(), cv::Size(39, 5 * o.K * o.D));
    EXPECT_EQ(ZQM_b.size(), cv::Size(39, 1));
    EXPECT_EQ(m_fThresholds_preclasses, std::vector<float>(3, 1000.0f));
    EXPECT_NE(ZQM_MulitFaceModel_Buffer, nullptr);
    // A code of unit length scores well below 1 before the bias: weights are scaled by
    // 1 / sqrt(rows).
    const double columnNorm = cv::norm(ZQM_w.col(0));
    // Scaling by the row count keeps the norm about the same for every size, so one pair of bounds
    // serves both 5 rows (K = D = 1) and 20480 rows (K = D = 64).
    EXPECT_LT(columnNorm, 1.0);
    EXPECT_GT(columnNorm, 0.1);
  }
  EXPECT_TRUE(ZQM_codebook.empty());
  EXPECT_TRUE(ZQM_w_pre.empty());
  EXPECT_TRUE(m_fThresholds_preclasses.empty());
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr);
}

// The default and reference sizes, a set of three different odd numbers in which swapped
// dimensions would show, and the smallest K and D.
INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedModel,
                         ::testing::Values(Size{8, 16, 3}, Size{64, 64, 3}, Size{3, 5, 7},
                                           Size{1, 1, 3}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, hence forms such as K8D16P3.
                           return "K" + std::to_string(info.param.K) + "D" +
                                  std::to_string(info.param.D) + "P" + std::to_string(info.param.P);
                         });

TEST(FixtureModel, TestSizeIsTheDefaultAndReferenceSizeIsSixtyFour) {
  const ModelOptions test;
  EXPECT_EQ(test.K, 8);
  EXPECT_EQ(test.D, 16);
  EXPECT_EQ(test.P, 3);
  const ModelOptions reference = fixture::referenceSizeOptions(5);
  EXPECT_EQ(reference.seed, 5u);
  EXPECT_EQ(reference.K, 64);
  EXPECT_EQ(reference.D, 64);
  EXPECT_EQ(reference.P, 3);
}

TEST(FixtureModel, DefaultThresholdsNameTheClassesAndNeverSettleThePreClassifier) {
  const ModelFiles files = fixture::makeModelFiles();
  const Bytes& first = files.at("thresholds.txt");
  const std::string text(first.begin(), first.end());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // also fixes the order of the first four classes.
  EXPECT_EQ(text.rfind("coast: 0\nbike: 0\ncar: 0\ncat_body: 0\n", 0), 0u);
  EXPECT_NE(text.find("\ncityoverlook: 0\n"), std::string::npos);
  EXPECT_EQ(readThresholds(files.at("thresholds_second.txt")), std::vector<float>(39, 0.0f));
  EXPECT_EQ(readThresholds(files.at("thresholds_for_pet.txt")), std::vector<float>(4, 0.0f));
  const Bytes& pet = files.at("thresholds_for_pet.txt");
  EXPECT_EQ(std::string(pet.begin(), pet.end()),
            "cat_body: 0\ncat_head: 0\ndog_body: 0\ndog_head: 0\n");
  EXPECT_EQ(readThresholds(files.at("threshold_pre.txt")), std::vector<float>(3, 1000.0f));
}

TEST(FixtureModel, SameSeedSameBytesOtherSeedOtherBytes) {
  ModelOptions a, b, c;
  a.seed = b.seed = 3;
  c.seed = 4;
  const ModelFiles fa = fixture::makeModelFiles(a), fb = fixture::makeModelFiles(b),
                   fc = fixture::makeModelFiles(c);
  EXPECT_EQ(fa, fb);
  // Only the five binary files have to change with the seed; the default threshold texts hold
  // constants.
  for (const char* name : {"ClassifierModel.db", "ClassifierModel_pre.db", "Codebook.db",
                           "DimensionReduction.db", "FaceDetectionModel.db"}) {
    EXPECT_NE(fa.at(name), fc.at(name)) << name;
  }
}

TEST(FixtureModel, EachFileHasItsOwnRandomStream) {
  ModelOptions small, wide;
  // K and P change how many values the codebook and the classifiers need. If the files shared one
  // generator, those extra draws would shift the values of files made after them. D stays at 16
  // because it sets the width of the reduction matrix.
  wide.K = 12;
  wide.P = 4;
  const ModelFiles a = fixture::makeModelFiles(small), b = fixture::makeModelFiles(wide);
  EXPECT_EQ(a.at("DimensionReduction.db"), b.at("DimensionReduction.db"));
  EXPECT_EQ(a.at("FaceDetectionModel.db"), b.at("FaceDetectionModel.db"));
  // The first K rows of a codebook do not depend on K.
  const Bytes& ca = a.at("Codebook.db");
  const Bytes& cb = b.at("Codebook.db");
  // The 8-byte headers are skipped because their row counts differ, 8 against 12. The comparison
  // covers the 8 * 16 * 4 = 512 bytes of the smaller codebook, which the larger one exceeds.
  EXPECT_TRUE(std::equal(ca.begin() + 8, ca.end(), cb.begin() + 8));
}

TEST(FixtureModel, GeneratedValuesAreNormalFloats) {
  const fixture::ModelContents c = fixture::makeModelContents();
  for (const std::vector<float>* values :
       {&c.codebook.values, &c.reduction.values, &c.classifier.weights.values,
        &c.classifier.bias, &c.preClassifier.weights.values, &c.preClassifier.bias}) {
    // Besides subnormals, isnormal rejects zero, infinity and NaN, so not even an exact zero may
    // be generated.
    for (float v : *values) ASSERT_TRUE(std::isnormal(v)) << v;
  }
}

TEST(FixtureModel, HooksSeeTheDefaultsAndTheOptions) {
  ModelOptions o;
  int seenK = 0;
  o.thresholdPre = [](fixture::ThresholdText& t, const ModelOptions&) { t[0].value = -2.5f; };
  // The hook receives a matrix that already has its final shape, and its change must reach the
  // encoded file. The captured local has to outlive the makeModelFiles call below.
  o.codebook = [&seenK](fixture::Matrix& m, const ModelOptions& opt) {
    seenK = opt.K;
    EXPECT_EQ(m.rows, opt.K);
    m.at(0, 0) = 42.0f;
  };
  // Leaves 38 biases beside 39 weight columns. The encoder accepts this and writes the real bias
  // count, which lets a test build a classifier file whose header disagrees with itself.
  o.classifier = [](fixture::Classifier& c, const ModelOptions&) { c.bias.pop_back(); };
  const ModelFiles files = fixture::makeModelFiles(o);
  EXPECT_EQ(seenK, 8);
  EXPECT_EQ(readThresholds(files.at("threshold_pre.txt"))[0], -2.5f);
  EXPECT_EQ(readMatrix(files.at("Codebook.db")).data[0], 42.0f);
  EXPECT_EQ(readClassifier(files.at("ClassifierModel.db")).n, 38);
}

TEST(FixtureModel, BadOptionsAndInconsistentContentsAreRefused) {
  ModelOptions o;
  o.P = 2;
  EXPECT_THROW(fixture::makeModelContents(o), std::invalid_argument);
  // P is made valid again so that the next refusal can come only from K.
  o.P = 3;
  o.K = 0;
  EXPECT_THROW(fixture::makeModelContents(o), std::invalid_argument);
  fixture::ModelContents c = fixture::makeModelContents();
  // One value fewer than rows * cols; the encoder must refuse it rather than write a short file.
  c.codebook.values.pop_back();
  EXPECT_THROW(fixture::encodeModel(c), std::invalid_argument);
}

TEST(FixtureModel, DirectoryHoldsExactlyTheGeneratedBytes) {
  const ModelOptions o;
  testsupport::FixtureModelDir dir(o);
  const ModelFiles files = fixture::makeModelFiles(o);
  for (const auto& [name, bytes] : files) EXPECT_EQ(testsupport::readFileBytes(dir.file(name)), bytes) << name;
}

TEST(FixtureModel, CorruptVariantsAreWrittenAsGiven) {
  ModelFiles files = fixture::makeModelFiles();
  // Keeps the 8-byte header and 2 bytes of payload, so the header still promises 512 bytes of
  // values and the reader must report the file as invalid.
  files["Codebook.db"].resize(10);
  files.erase("thresholds.txt");
  files["notes.txt"] = Bytes{'x'};
  testsupport::FixtureModelDir dir(files);
  EXPECT_EQ(testsupport::readFileBytes(dir.file("Codebook.db")).size(), 10u);
  // The helper returns no bytes for a file that does not exist, so the erased entry shows as an
  // empty result.
  EXPECT_TRUE(testsupport::readFileBytes(dir.file("thresholds.txt")).empty());
  EXPECT_EQ(testsupport::readFileBytes(dir.file("notes.txt")), Bytes{'x'});
  const Bytes truncated = testsupport::readFileBytes(dir.file("Codebook.db"));
  MemoryByteSource source(truncated.data(), static_cast<long>(truncated.size()));
  MatrixFileContents m;
  EXPECT_EQ(readMatrixFile(source, m), MODEL_FILE_INVALID);
}

TEST(FixtureModel, StoreHelperReportsAMissingOrCorruptFile) {
  ModelFiles files = fixture::makeModelFiles();
  files.erase("Codebook.db");
  {
    // This store must be gone before the second one is built, since both load into the same
    // globals.
    testsupport::ScopedFixtureStore store(files);
    EXPECT_FALSE(store.ok());
  }
  files = fixture::makeModelFiles();
  // Cuts the file inside the weights: after the 12-byte header only 22 of the 24999 floats remain.
  files["ClassifierModel.db"].resize(100);
  testsupport::ScopedFixtureStore store(files);
  EXPECT_FALSE(store.ok());
}

TEST(FixtureModel, UnwritableDirectoryIsReported) {
  testsupport::TempDir dir;
  const Bytes one = {1};
  fixture::writeModelFiles(dir.path(), {{"plain", one}});
  // The library reports by exception the same obstacle that the command-line tool turns into
  // status 2.
  EXPECT_THROW(fixture::writeModelDirectory(dir.file("plain") + "/models"), std::runtime_error);
}

}  // namespace
