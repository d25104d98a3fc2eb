/*
 * Drives the JNI entry points that start and stop the library over generated model directories,
 * and checks the returned status, the global matrices and threshold vectors left behind, and what
 * an exit empties. ModelRoot writes the files under a temporary root, the fake asset manager is
 * opened on that root, and the directory is named by a Java string. The globals belong to the
 * whole process, so the growth of m_fThresholds is measured against its size before the call.
 * TearDown stops the library, which lets the next test of the fixture begin uninitialised.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fake_jni.h"
#include "fixture/model_directory.h"
#include "host/model_startup.h"
#include "host/ternavox_jni.h"
#include "host/threshold_vectors.h"
#include "model_store.h"
#include "pellucor_host_assets.h"
#include "support/fixture_dir.h"
#include "test_files.h"

namespace {

using hosttest::FakeJni;
using testsupport::TempDir;

// A generated model directory as "<root>/models", the asset manager's root being <root>.
class ModelRoot : public TempDir {
 public:
  // The files go to disk here, so a later change to the map needs a new ModelRoot to take effect.
  explicit ModelRoot(const fixture::ModelFiles& files) { fixture::writeModelFiles(file("models"), files); }
  explicit ModelRoot(const fixture::ModelOptions& o = fixture::ModelOptions())
      : ModelRoot(fixture::makeModelFiles(o)) {}
  std::string models() const { return file("models"); }
};

jint init(FakeJni& j, jobject assets, jstring dir) {
  return Java_com_tarvane_android_vision_imageclassification_Ternavox_VQInit(j.env(), nullptr,
                                                                             assets, dir);
}
jint init(FakeJni& j, const ModelRoot& root) {
  // The name is relative to the manager's root, hence "models" and not the full path from
  // models().
  return init(j, j.assetManager(root.path()), j.string("models"));
}
jint exitLibrary(FakeJni& j) {
  return Java_com_tarvane_android_vision_imageclassification_Ternavox_VQExit(j.env(), nullptr);
}

class StartUpTest : public ::testing::Test {
 protected:
  // Also runs after tests whose start-up failed, so VQExit is called on a library that never came
  // up. The checks follow the exit so that anything it acquires or leaves pending is counted too.
  void TearDown() override {
    exitLibrary(jni);
    EXPECT_EQ(jni.outstanding(), 0);
    EXPECT_FALSE(jni.exceptionPending());
  }
  FakeJni jni;
};

TEST_F(StartUpTest, LoadsAGeneratedDirectory) {
  fixture::ModelOptions o;
  o.K = 4;
  o.D = 8;
  o.P = 5;
  ModelRoot root(o);
  // Start-up appends one vector to m_fThresholds and exit does not take it away, so only the
  // difference from this size means anything.
  const size_t elements = m_fThresholds.size();
  ASSERT_EQ(init(jni, root), 0);
  EXPECT_EQ(m_bInitialized, 1);
  EXPECT_EQ(m_fThresholds.size(), elements + 1);
  EXPECT_EQ(m_fThresholds.back().size(), 39u);
  EXPECT_EQ(m_fThresholds_second.size(), 39u);
  EXPECT_EQ(m_fConfidence.size(), 4u);
  EXPECT_EQ(m_fThresholds_pre.size(), 3u);
  EXPECT_EQ(m_fThresholds_preclasses, m_fThresholds_pre);
  EXPECT_EQ(ZQM_codebook.rows, 4);
  EXPECT_EQ(ZQM_codebook.cols, 8);
  EXPECT_EQ(ZQM_lowProj.rows, 128);
  // The row count is P * K * D, here 5 * 4 * 8 = 160.
  EXPECT_EQ(ZQM_w.rows, 5 * 4 * 8);
  EXPECT_EQ(ZQM_w_pre.cols, 5);

  // Initialised: returns at once, whatever the arguments.
  EXPECT_EQ(init(jni, nullptr, nullptr), 0);
  EXPECT_EQ(m_fThresholds.size(), elements + 1);

  EXPECT_EQ(exitLibrary(jni), 0);
  EXPECT_EQ(m_bInitialized, 0);
  // Exit empties these two matrices but leaves ZQM_w_pre and m_fConfidence filled. A filled
  // container is therefore no sign of a running library; m_bInitialized is.
  EXPECT_TRUE(ZQM_codebook.empty());
  EXPECT_TRUE(ZQM_w.empty());
  EXPECT_FALSE(ZQM_w_pre.empty());
  EXPECT_EQ(m_fConfidence.size(), 4u);

  ASSERT_EQ(init(jni, root), 0);
  // The vector of the first start-up is still there, so the restart makes it two.
  EXPECT_EQ(m_fThresholds.size(), elements + 2);
}

TEST_F(StartUpTest, ArgumentsThatNameNoDirectory) {
  ModelRoot root;
  EXPECT_EQ(init(jni, nullptr, jni.string("models")), 2);
  EXPECT_EQ(init(jni, jni.plainObject(), jni.string("models")), 2);
  EXPECT_EQ(init(jni, jni.assetManager(root.path()), nullptr), 2);
  EXPECT_EQ(init(jni, jni.assetManager(root.path()), jni.string("elsewhere")), 2);
  // The asset manager's own directory name cannot be had: no manager.
  jni.failNextElements();
  EXPECT_EQ(init(jni, jni.assetManager(root.path()), jni.string("models")), 2);
  // The directory name's characters cannot be had: out of memory.
  jni.failElementsAfter(1);
  // One fetch is let through, the manager's own directory name, and the second fails, the name
  // passed as argument. The different status, 3 and not 2, depends on start-up reading them in
  // that order.
  EXPECT_EQ(init(jni, jni.assetManager(root.path()), jni.string("models")), 3);
  EXPECT_EQ(m_bInitialized, 0);
}

TEST_F(StartUpTest, FailuresLeaveTheLibraryUninitialised) {
  fixture::ModelFiles good = fixture::makeModelFiles();
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything.
    void (*spoil)(fixture::ModelFiles&);
  };
  const Case cases[] = {
      {"missing codebook", [](fixture::ModelFiles& f) { f.erase("Codebook.db"); }},
      {"lower-case codebook",
       [](fixture::ModelFiles& f) {
         // The copy comes before the erase, because indexing an erased key would only create an
         // empty entry.
         f["codebook.db"] = f["Codebook.db"];
         f.erase("Codebook.db");
       }},
      {"truncated classifier", [](fixture::ModelFiles& f) { f["ClassifierModel.db"].pop_back(); }},
      {"empty codebook", [](fixture::ModelFiles& f) { f["Codebook.db"].assign(8, 0); }},
      {"truncated face model", [](fixture::ModelFiles& f) { f["FaceDetectionModel.db"].resize(4000); }},
      {"reduction rows",
       [](fixture::ModelFiles& f) {
         // One row short of the 128 that ZQM_lowProj has after a good start-up.
         fixture::Matrix m(127, 16, 0.5f);
         f["DimensionReduction.db"] = fixture::encodeMatrixFile(m);
       }},
      {"two pre-classes",
       [](fixture::ModelFiles& f) {
         fixture::Classifier c;
         c.weights = fixture::Matrix(8 * 16, 2, 0.0f);
         c.bias = {0.0f, 0.0f};
         f["ClassifierModel_pre.db"] = fixture::encodeClassifierFile(c);
       }},
      // The pipeline reads three pre-classifier thresholds.
      {"two pre-classifier thresholds",
       [](fixture::ModelFiles& f) {
         const std::string text = "document: 0.5\nsignagenamecard: 0.5\n";
         f["threshold_pre.txt"] = fixture::Bytes(text.begin(), text.end());
       }},
      {"classifier biases",
       [](fixture::ModelFiles& f) {
         fixture::Classifier c;
         c.weights = fixture::Matrix(5 * 8 * 16, 39, 0.0f);
         // 38 biases against 39 columns of weights.
         c.bias.assign(38, 0.0f);
         f["ClassifierModel.db"] = fixture::encodeClassifierFile(c);
       }},
  };
  for (const Case& c : cases) {
    fixture::ModelFiles files = good;
    c.spoil(files);
    ModelRoot root(files);
    // Each case relies on the one before having failed: once initialised, the call would return 0
    // without looking at the spoiled files.
    EXPECT_EQ(init(jni, root), 2) << c.name;
    EXPECT_EQ(m_bInitialized, 0) << c.name;
  }
}

// The readers' results are their own; start-up turns each into the status it leads to.
TEST(StartUpStatus, EachReaderResultLeadsToItsStartUpStatus) {
  struct Case {
    ModelFileStatus read;
    int status;
  };
  const Case cases[] = {
      {MODEL_FILE_OK, TERNAVOX_OK},
      {MODEL_FILE_INVALID, TERNAVOX_MODELS_UNAVAILABLE},
      {MODEL_FILE_NO_MEMORY, TERNAVOX_NO_MEMORY_OR_STEP_FAILED},
  };
  for (const Case& c : cases) EXPECT_EQ(startupStatusOf(c.read), c.status) << "reader result " << c.read;
}

TEST_F(StartUpTest, EmptyPreClassifierIsLogged) {
  fixture::ModelFiles files = fixture::makeModelFiles();
  fixture::Classifier empty;
  // No rows, but three columns to match the three biases, so that emptiness is what start-up trips
  // over.
  empty.weights = fixture::Matrix(0, 3);
  empty.bias = {1.0f, 1.0f, 1.0f};
  files["ClassifierModel_pre.db"] = fixture::encodeClassifierFile(empty);
  ModelRoot root(files);
  testing::internal::CaptureStderr();
  EXPECT_EQ(init(jni, root), 2);
  const std::string log = testing::internal::GetCapturedStderr();
  // Exactly one line: a second message for the same failure would break this as much as a missing
  // one.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(" I ICNative: Asset_Read failed\n"), std::string::npos) << log;
}

TEST_F(StartUpTest, ThresholdVectorsFollowTheirFiles) {
  fixture::ModelFiles files = fixture::makeModelFiles();
  // The text is "a:1 b::2". Each colon yields one value: 1, then 0 for the nothing between the
  // adjacent colons, then 2.
  files["thresholds_for_pet.txt"] = fixture::Bytes{'a', ':', '1', ' ', 'b', ':', ':', '2'};
  // The text is "a:1:x:3:4". The x is no number and counts as 0, which gives 1, 0, 3, 4; four
  // values are accepted where two are refused.
  files["threshold_pre.txt"] = fixture::Bytes{'a', ':', '1', ':', 'x', ':', '3', ':', '4'};
  ModelRoot root(files);
  ASSERT_EQ(init(jni, root), 0);
  EXPECT_EQ(m_fConfidence, (std::vector<float>{1.0f, 0.0f, 2.0f}));
  EXPECT_EQ(m_fThresholds_pre, (std::vector<float>{1.0f, 0.0f, 3.0f, 4.0f}));
  EXPECT_EQ(m_fThresholds_preclasses, m_fThresholds_pre);

  // A failed start-up keeps the vector it emptied and refilled.
  exitLibrary(jni);
  // Without a colon the text yields no value at all, fewer than the three needed, hence status 2.
  files["threshold_pre.txt"] = fixture::Bytes{'n', 'o', 'n', 'e'};
  ModelRoot none(files);
  EXPECT_EQ(init(jni, none), 2);
  EXPECT_TRUE(m_fThresholds_pre.empty());
  EXPECT_TRUE(m_fThresholds_preclasses.empty());
}

TEST_F(StartUpTest, ConcurrentStartUpsWalkOnce) {
  ModelRoot root;
  for (int round = 0; round < 4; ++round) {
    // Each round needs a stopped library, or both threads would return at once and no walk would
    // be counted.
    exitLibrary(jni);
    AAssetManager* mgr = pellucorHostAssetManager(root.path().c_str());
    const int walks = pellucorHostAssetListings(mgr);
    const size_t elements = m_fThresholds.size();
    std::atomic<int> ready{0};
    int status[2] = {-1, -1};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
      threads.emplace_back([&, t] {
        FakeJni own;
        jobject assets = own.assetManager(root.path());
        jstring dir = own.string("models");
        // Raised only once the arguments exist, so that both threads leave the spin straight into
        // init and their calls overlap.
        ++ready;
        while (ready < 2) std::this_thread::yield();
        status[t] = init(own, assets, dir);
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
    // One walk for two calls: the thread that loses the race still gets 0, without listing the
    // directory or appending thresholds again.
    EXPECT_EQ(pellucorHostAssetListings(mgr), walks + 1);
    EXPECT_EQ(m_fThresholds.size(), elements + 1);
  }
}

}  // namespace
