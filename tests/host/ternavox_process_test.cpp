/*
 * Drives the classifier from start-up to exit through its JNI entry points, using generated model
 * directories and a fake environment. A result array holds 26 labels in ranked order followed by
 * their 26 confidences as text. The statuses seen here are 0 for success, 1 for bad arguments, 3
 * for failed memory requests, oversized images or an unusable store, and 4 for a JPEG that cannot
 * be read. A failed call must leave the result array as it was. The loaded models and thresholds
 * are process-wide, so tests that replace them have to exit or restore them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "fixture/face_designs.h"
#include "fixture/model_directory.h"
#include "host/interpretation.h"
#include "host/ternavox_jni.h"
#include "host/threshold_vectors.h"
#include "support/fixture_dir.h"
#include "sys_proc.h"
#include "test_files.h"
#include "test_jpeg.h"

namespace {

using hosttest::FakeJni;

// Compared as a sorted set, so the order here carries no meaning.
const std::vector<std::string> kLabels = {
    "coast",  "bike",   "car",      "pet",         "desert", "document", "flower",
    "food",   "forest", "mountain", "nightscene",  "opencountry", "person", "building",
    "snow",   "street", "sunset",   "waterfall",   "aeroplane", "train", "boat",
    "cityoverlook", "cat", "dog",   "scenery",     "vehicle"};

// A generated model directory, loaded for the test and released after it.
class ProcessTest : public ::testing::Test {
 protected:
  // The asset manager is rooted at the scratch directory and "models" is relative to it. If
  // start-up fails, the fatal assertion keeps the test body from running.
  void SetUp() override {
    fixture::writeModelDirectory(dir.file("models"));
    ASSERT_EQ(Java_com_tarvane_android_vision_imageclassification_Ternavox_VQInit(
                  jni.env(), nullptr, jni.assetManager(dir.path()), jni.string("models")),
              0);
  }
  // Some tests have already exited by now, so this may be a second VQExit on an empty store, and
  // it has to cope with that. The leak checks come after it so that they cover the exit too.
  void TearDown() override {
    Java_com_tarvane_android_vision_imageclassification_Ternavox_VQExit(jni.env(), nullptr);
    EXPECT_EQ(jni.outstanding(), 0);
    EXPECT_FALSE(jni.exceptionPending());
  }
  jint process(jbyteArray px, int w, int h, int c, jobjectArray result) {
    return Java_com_tarvane_android_vision_imageclassification_Ternavox_VQProcess(
        jni.env(), nullptr, px, w, h, c, result);
  }
  // Here the result array comes before the input, the reverse of VQProcess.
  jint processJpeg(jobjectArray result, jstring path) {
    return Java_com_tarvane_android_vision_imageclassification_Ternavox_VQProcessJpeg(
        jni.env(), nullptr, result, path);
  }
  static void expectWellFormed(const std::vector<std::string>& s) {
    // A fatal assertion leaves only this helper, not the calling test, but it does protect the
    // indexing below.
    ASSERT_GE(s.size(), 52u);
    std::vector<std::string> labels(s.begin(), s.begin() + 26);
    std::sort(labels.begin(), labels.end());
    std::vector<std::string> expect = kLabels;
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(labels, expect);
    for (int i = 26; i < 52; ++i) {
      float v = 0;
      char tail = 0;
      // The extra %c makes this strict: a count of 1 means a number with nothing after it, while
      // trailing text would give 2.
      EXPECT_EQ(std::sscanf(s[i].c_str(), "%f%c", &v, &tail), 1) << s[i];
      // There is no lower check because confidences can be negative.
      EXPECT_LE(v, 1.0f);
      // The point plus six decimals: "0.750000" has 8 characters with the point at 1, which leaves
      // 7.
      EXPECT_EQ(s[i].size() - s[i].find('.'), 7u) << s[i];
    }
  }
  testsupport::TempDir dir;
  FakeJni jni;
};

TEST_F(ProcessTest, ClassifiesPixelsLikeThePipelineAndTheInterpretation) {
  const int w = 320, h = 240;
  const std::vector<unsigned char> px = hosttest::patternImage(w, h, 3, 4);
  jobjectArray result = jni.stringArray(52);
  ASSERT_EQ(process(jni.bytes(px), w, h, 3, result), 0);
  const std::vector<std::string> s = jni.stringsOf(result);
  expectWellFormed(s);

  WorkBuffers b;
  ASSERT_TRUE(b.allocate());
  // Repeats the work natively on the store that SetUp loaded, so the JNI layer is checked against
  // the pipeline and not against fixed numbers.
  ASSERT_EQ(sysProc(px.data(), w, h, 3, b.rawScores, b.pipelineInts, b.faces), 0);
  ResultSlots slots;
  ASSERT_EQ(interpretScores(b, slots), 0);
  for (int i = 0; i < 26; ++i) {
    char text[19];
    // Formatting the expected value the same way lets the comparison be on text, with no rounding
    // from parsing it back.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(slots.values[slots.index[i]]));
    EXPECT_EQ(s[i], slots.labels[slots.index[i]]);
    EXPECT_EQ(s[26 + i], text);
  }
}

TEST_F(ProcessTest, BadArgumentsLeaveTheArrayAlone) {
  // Exactly enough for 64 x 48 with 3 channels, 9216 bytes. One more row would need 9408, which is
  // the "short pixels" case.
  jbyteArray px = jni.bytes(64 * 48 * 3, 100);
  jbyteArray oneShort = jni.bytes(64 * 48 * 3 - 1, 100);
  // Small but not empty, so a wrapped size would pass for valid. In 32 bits (2^31 - 1) squared
  // wraps to 1, and to 3 with three channels, both well under 4096.
  jbyteArray small = jni.bytes(4096, 100);
  struct Case {
    const char* name;
    jbyteArray px;
    int w, h, c;
    size_t resultLength;
    bool nullResult;
  };
  const Case cases[] = {
      {"channels 4", px, 64, 48, 4, 52, false}, {"channels 2", px, 64, 48, 2, 52, false},
      {"width 0", px, 0, 48, 1, 52, false},     {"height -1", px, 64, -1, 1, 52, false},
      {"null pixels", nullptr, 64, 48, 1, 52, false},
      {"short pixels", px, 64, 48 + 1, 3, 52, false},
      {"51 results", px, 64, 48, 3, 51, false}, {"null result", px, 64, 48, 3, 0, true},
      {"size beyond 32 bits", px, 65536, 65536, 3, 52, false},
      {"one byte short", oneShort, 64, 48, 3, 52, false},
      // Sizes whose product does not fit in 64 bits must not wrap into a small one.
      {"sides of 2^31 - 1, 3 channels", small, INT_MAX, INT_MAX, 3, 52, false},
      {"sides of 2^31 - 1, 1 channel", small, INT_MAX, INT_MAX, 1, 52, false},
      {"width 2^31 - 1", small, INT_MAX, 1, 3, 52, false},
      {"height 2^31 - 1", small, 1, INT_MAX, 3, 52, false},
  };
  for (const Case& c : cases) {
    jobjectArray result = c.nullResult ? nullptr : jni.stringArray(c.resultLength);
    EXPECT_EQ(process(c.px, c.w, c.h, c.c, result), 1) << c.name;
    if (result != nullptr) {
      EXPECT_EQ(jni.stringsOf(result), std::vector<std::string>(c.resultLength, "<null>")) << c.name;
    }
  }
  // Refusal comes before any string is made or any pixel array is requested.
  EXPECT_EQ(jni.newStrings(), 0);
  EXPECT_EQ(jni.elementRequests(), 0) << "no pixel is read";
  // Status 1 and not 4 shows that the arguments are checked before the file is tried.
  EXPECT_EQ(processJpeg(nullptr, jni.string("a.jpg")), 1);
  EXPECT_EQ(processJpeg(jni.stringArray(51), jni.string("a.jpg")), 1);
  EXPECT_EQ(processJpeg(jni.stringArray(52), nullptr), 1);
}

TEST_F(ProcessTest, JvmOutOfMemory) {
  jbyteArray px = jni.bytes(64 * 48, 7);
  jobjectArray result = jni.stringArray(52);
  jni.failNextElements();
  EXPECT_EQ(process(px, 64, 48, 1, result), 3);
  jni.failNextElements();
  // The path has to be fetched from Java before the file can be opened, so this gives 3 and not
  // the 4 of an unreadable file.
  EXPECT_EQ(processJpeg(result, jni.string("a.jpg")), 3);
  // Ten strings can be made and then creation fails. All 52 entries must still be unset, so the
  // strings have to be complete before the first one is stored.
  jni.failNewStringAfter(10);
  EXPECT_EQ(process(px, 64, 48, 1, result), 3);
  EXPECT_EQ(jni.stringsOf(result), std::vector<std::string>(52, "<null>"));
  EXPECT_FALSE(jni.exceptionPending());
}

TEST_F(ProcessTest, JpegFiles) {
  const std::string path = dir.file("photo.jpg");
  hosttest::writeFile(path, hosttest::encodeJpeg(hosttest::patternImage(640, 480, 3), 640, 480, 3));
  jobjectArray result = jni.stringArray(52);
  ASSERT_EQ(processJpeg(result, jni.string(path)), 0);
  expectWellFormed(jni.stringsOf(result));

  jobjectArray untouched = jni.stringArray(52);
  testing::internal::CaptureStderr();
  EXPECT_EQ(processJpeg(untouched, jni.string(dir.file("missing.jpg"))), 4);
  const std::string log = testing::internal::GetCapturedStderr();
  // A decode failure logs exactly one line, so libjpeg's own messages must not reach stderr.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_NE(log.find(" I ICNative: Native QURAM DECODE FAILED\n"), std::string::npos) << log;
  EXPECT_EQ(jni.stringsOf(untouched), std::vector<std::string>(52, "<null>"));
}

// A cut file is not classified as the blank or partly drawn picture libjpeg would make of it;
// bytes after the end marker change nothing.
TEST_F(ProcessTest, CutJpegFilesAreNotDecoded) {
  const std::vector<unsigned char> jpeg =
      hosttest::encodeJpeg(hosttest::patternImage(640, 480, 3), 640, 480, 3);
  const std::string intactPath = dir.file("intact.jpg");
  hosttest::writeFile(intactPath, jpeg);
  jobjectArray intact = jni.stringArray(52);
  ASSERT_EQ(processJpeg(intact, jni.string(intactPath)), 0);

  // Three depths of damage: near the start, at 40 percent, and with only the two-byte end marker
  // gone. The last still holds all the picture data and must be refused as well.
  for (size_t length : {size_t{700}, jpeg.size() * 4 / 10, jpeg.size() - 2}) {
    const std::string path = dir.file("cut.jpg");
    hosttest::writeFile(path, std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + static_cast<long>(length)));
    jobjectArray result = jni.stringArray(52);
    testing::internal::CaptureStderr();
    EXPECT_EQ(processJpeg(result, jni.string(path)), 4) << length;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(" I ICNative: Native QURAM DECODE FAILED\n"), std::string::npos) << log;
    EXPECT_EQ(jni.stringsOf(result), std::vector<std::string>(52, "<null>")) << length;
  }

  std::vector<unsigned char> withTail = jpeg;
  withTail.insert(withTail.end(), 100, 0x20);
  const std::string tailPath = dir.file("tail.jpg");
  hosttest::writeFile(tailPath, withTail);
  jobjectArray result = jni.stringArray(52);
  ASSERT_EQ(processJpeg(result, jni.string(tailPath)), 0);
  // Equal strings mean equal ranking and equal confidences to six decimals.
  EXPECT_EQ(jni.stringsOf(result), jni.stringsOf(intact));
}

// The path arrives in modified UTF-8 and is opened in standard UTF-8.
TEST_F(ProcessTest, JpegFileNamesBeyondTheBasicPlane) {
  const std::vector<unsigned char> jpeg =
      hosttest::encodeJpeg(hosttest::patternImage(400, 300, 3, 2), 400, 300, 3);
  hosttest::writeFile(dir.file("plain.jpg"), jpeg);
  jobjectArray plain = jni.stringArray(52);
  ASSERT_EQ(processJpeg(plain, jni.string(dir.file("plain.jpg"))), 0);

  // U+1F600 shows the conversion: D83D adds 0x3D * 0x400 = 0xF400 and DE00 adds 0x200, and on top
  // of 0x10000 that is 0x1F600, four bytes on disk against six from Java. The second row puts the
  // pair at the very end of the path, where no bytes follow it. An unpaired surrogate and U+00E9
  // pass through unchanged.
  const struct {
    const char* what;
    std::string onDisk, fromJava;
  } names[] = {
      // U+1F600: the pair D83D DE00 as two three-byte surrogates from Java.
      {"U+1F600", "smile-\xF0\x9F\x98\x80.jpg", "smile-\xED\xA0\xBD\xED\xB8\x80.jpg"},
      {"U+1F600 last", "smile-\xF0\x9F\x98\x80", "smile-\xED\xA0\xBD\xED\xB8\x80"},
      {"an unpaired surrogate", "odd-\xED\xA0\xBD.jpg", "odd-\xED\xA0\xBD.jpg"},
      {"U+00E9", "caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},
  };
  for (const auto& n : names) {
    hosttest::writeFile(dir.file(n.onDisk), jpeg);
    jobjectArray result = jni.stringArray(52);
    EXPECT_EQ(processJpeg(result, jni.string(dir.file(n.fromJava))), 0) << n.what;
    // The files hold the same bytes, so a difference could only come from the name.
    EXPECT_EQ(jni.stringsOf(result), jni.stringsOf(plain)) << n.what;
  }
}

// Java's U+0000 (C0 80) would cut the path short at a real zero: such a path is not opened,
// even though the shorter path names a JPEG.
TEST_F(ProcessTest, APathHoldingUPlus0000IsNotOpened) {
  // This file has to exist: a path cut at the zero would open it and return 0 instead of 4.
  hosttest::writeFile(dir.file("photo.jpg"),
                      hosttest::encodeJpeg(hosttest::patternImage(200, 150, 1), 200, 150, 1));
  for (const std::string tail : {"\xC0\x80.png", "\xC0\x80"}) {
    jobjectArray result = jni.stringArray(52);
    testing::internal::CaptureStderr();
    EXPECT_EQ(processJpeg(result, jni.string(dir.file("photo.jpg") + tail)), 4);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(" I ICNative: Native QURAM DECODE FAILED\n"), std::string::npos) << log;
    EXPECT_EQ(jni.stringsOf(result), std::vector<std::string>(52, "<null>"));
  }
}

// Beyond the size bound both methods give 3 and write nothing; just inside it they classify.
TEST_F(ProcessTest, ImagesBeyondTheSizeBoundGive3) {
  struct Case {
    int width, height, status;
  };
  // The bound is not a plain pixel count: 3000 x 100 is 300,000 pixels and refused, while 2560 x
  // 320 is 819,200 and accepted.
  for (const Case& c : {Case{2560, 320, 0}, Case{2561, 320, 3}, Case{3000, 100, 3}}) {
    jobjectArray result = jni.stringArray(52);
    EXPECT_EQ(process(jni.bytes(static_cast<size_t>(c.width) * c.height, 90), c.width, c.height, 1,
                      result),
              c.status)
        << c.width << " x " << c.height;
    if (c.status != 0) {
      EXPECT_EQ(jni.stringsOf(result), std::vector<std::string>(52, "<null>"));
    }
  }
  // A 9 : 1 JPEG: decoded at 2880 x 320, too wide.
  const std::string path = dir.file("panorama.jpg");
  // The ratio of 9 is past the 8 of the widest image accepted above. The file itself is a valid
  // JPEG, so the status is 3 and not 4.
  hosttest::writeFile(path, hosttest::encodeJpeg(hosttest::patternImage(2880, 320, 1), 2880, 320, 1));
  jobjectArray result = jni.stringArray(52);
  EXPECT_EQ(processJpeg(result, jni.string(path)), 3);
  EXPECT_EQ(jni.stringsOf(result), std::vector<std::string>(52, "<null>"));
}

TEST_F(ProcessTest, PipelineFailurePassesThrough) {
  // Empties the store that SetUp loaded. The arguments below are valid, so the failure has to come
  // from the pipeline.
  Java_com_tarvane_android_vision_imageclassification_Ternavox_VQExit(jni.env(), nullptr);
  jobjectArray result = jni.stringArray(52);
  EXPECT_NE(process(jni.bytes(64 * 48, 7), 64, 48, 1, result), 0);
  EXPECT_EQ(jni.stringsOf(result), std::vector<std::string>(52, "<null>"));
}

// A start-up that fails part way leaves a store whose parts do not fit: process calls fail
// without reading out of bounds and write nothing.
TEST_F(ProcessTest, StoreLeftByAFailedStartUp) {
  Java_com_tarvane_android_vision_imageclassification_Ternavox_VQExit(jni.env(), nullptr);
  fixture::ModelFiles files = fixture::makeModelFiles();
  fixture::ModelOptions fewerWords;
  fewerWords.K = 4;
  // Only the codebook comes from the set made with K = 4, so it no longer matches the other
  // matrices.
  files["Codebook.db"] = fixture::makeModelFiles(fewerWords)["Codebook.db"];
  files.erase("thresholds_second.txt");  // listed last: every matrix is loaded first
  testsupport::TempDir partial;
  fixture::writeModelFiles(partial.file("models"), files);
  ASSERT_EQ(Java_com_tarvane_android_vision_imageclassification_Ternavox_VQInit(
                jni.env(), nullptr, jni.assetManager(partial.path()), jni.string("models")),
            2);
  // Lives in the fixture's directory, since the partial one is there for the model files only.
  const std::string jpeg = dir.file("photo.jpg");
  hosttest::writeFile(jpeg, hosttest::encodeJpeg(hosttest::patternImage(200, 150, 1), 200, 150, 1));
  jobjectArray result = jni.stringArray(52);
  // The image size is well within bounds, so status 3 here is due to the store.
  EXPECT_EQ(process(jni.bytes(hosttest::patternImage(200, 150, 1)), 200, 150, 1, result), 3);
  EXPECT_EQ(processJpeg(result, jni.string(jpeg)), 3);
  EXPECT_EQ(jni.stringsOf(result), std::vector<std::string>(52, "<null>"));
}

// Start-up, ten process calls and exit, over and over: under the leak checker nothing may stay.
// PELLUCOR_CYCLES sets the number of cycles (a few by default).
TEST(ProcessCycles, StartUpProcessExitLeaveNothingBehind) {
  const char* env = std::getenv("PELLUCOR_CYCLES");
  // A value that atoi reads as 0 runs no cycle at all.
  const int cycles = env != nullptr ? std::atoi(env) : 3;
  testsupport::TempDir dir;
  fixture::writeModelDirectory(dir.file("models"));
  const std::string jpeg = dir.file("photo.jpg");
  hosttest::writeFile(jpeg, hosttest::encodeJpeg(hosttest::patternImage(200, 150, 3), 200, 150, 3));
  for (int cycle = 0; cycle < cycles; ++cycle) {
    // A new environment for each cycle keeps its counter separate, so a leak is pinned to the
    // cycle that caused it.
    FakeJni jni;
    ASSERT_EQ(Java_com_tarvane_android_vision_imageclassification_Ternavox_VQInit(
                  jni.env(), nullptr, jni.assetManager(dir.path()), jni.string("models")),
              0);
    for (int call = 0; call < 10; ++call) {
      jobjectArray result = jni.stringArray(52);
      const int status =
          call % 2 == 0
              ? Java_com_tarvane_android_vision_imageclassification_Ternavox_VQProcess(
                    jni.env(), nullptr, jni.bytes(hosttest::patternImage(120, 90, 1, call)), 120,
                    90, 1, result)
              : Java_com_tarvane_android_vision_imageclassification_Ternavox_VQProcessJpeg(
                    jni.env(), nullptr, result, jni.string(jpeg));
      ASSERT_EQ(status, 0) << cycle << " " << call;
    }
    ASSERT_EQ(Java_com_tarvane_android_vision_imageclassification_Ternavox_VQExit(jni.env(), nullptr), 0);
    ASSERT_EQ(jni.outstanding(), 0);
  }
}

TEST(ProcessFaces, AFoundFacePutsPersonFirstAtOne) {
  testsupport::TempDir dir;
  fixture::ModelOptions options;
  // Has to change the options before the directory is written, which is why this test does its own
  // start-up instead of using the fixture.
  fixture::useDetectableFaces(options);
  fixture::writeModelDirectory(dir.file("models"), options);
  FakeJni jni;
  ASSERT_EQ(Java_com_tarvane_android_vision_imageclassification_Ternavox_VQInit(
                jni.env(), nullptr, jni.assetManager(dir.path()), jni.string("models")),
            0);
  // Drawn at twice the size the detector sees them at, on the pipeline's 320 rows.
  const int w = 854, h = 640;
  std::vector<unsigned char> image(static_cast<size_t>(w) * h, 128);
  fixture::drawFacePattern(image.data(), w, h, 200, 200, 40);
  fixture::drawFacePattern(image.data(), w, h, 640, 440, 52);
  // No class passes the first pass, so no rule meets "person": the first start-up of the
  // process set these thresholds, so the test puts its own in place for the call.
  const std::vector<float> saved = m_fThresholds[0];
  // No score is expected to reach 1000, so no class passes.
  m_fThresholds[0].assign(39, 1000.0f);
  jobjectArray result = jni.stringArray(52);
  // A non-fatal check, so that a failure still reaches the line that restores the thresholds for
  // later tests.
  EXPECT_EQ(Java_com_tarvane_android_vision_imageclassification_Ternavox_VQProcess(
                jni.env(), nullptr, jni.bytes(image), w, h, 1, result),
            0);
  m_fThresholds[0] = saved;
  const std::vector<std::string> s = jni.stringsOf(result);
  EXPECT_EQ(s[0], "person");
  // Entry 26 is the confidence that belongs to the label in entry 0.
  EXPECT_EQ(s[26], "1.000000");
  // No fixture does the exit here, so the test must release the store itself.
  Java_com_tarvane_android_vision_imageclassification_Ternavox_VQExit(jni.env(), nullptr);
}

}  // namespace
