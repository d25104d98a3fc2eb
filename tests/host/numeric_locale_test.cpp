// A desktop JVM takes LC_NUMERIC from the environment: under a locale with a decimal comma the
// threshold texts must still be read, and the confidences printed, with a decimal point.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "fixture/model_directory.h"
#include "host/result_array.h"
#include "host/ternavox_jni.h"
#include "host/threshold_vectors.h"
#include "support/fixture_dir.h"
#include "test_files.h"

namespace {

using hosttest::FakeJni;
using testsupport::TempDir;

// Only the numeric category: a decimal comma.
const char kCommaLocaleSource[] =
    "LC_NUMERIC\n"
    "decimal_point \"<U002C>\"\n"
    "thousands_sep \"\"\n"
    "grouping -1\n"
    "END LC_NUMERIC\n";

std::string printed(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%f", x);
  return text;
}

// Runs each test with the process's numeric locale set to one with a decimal comma, built
// here with localedef, as a JVM started under such a locale leaves it.
class CommaLocaleHostOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    hosttest::writeFile(locales_.file("comma.src"), std::string(kCommaLocaleSource));
    // localedef warns about the categories the source leaves out; the result is checked below.
    const std::string command = "localedef -c -i '" + locales_.file("comma.src") + "' '" +
                                locales_.file("pellucor_comma") + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    ::setenv("LOCPATH", locales_.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "pellucor_comma"), nullptr)
        << "no locale with a decimal comma (localedef and the locales package are needed)";
    ASSERT_EQ(printed(0.5), "0,500000");
  }
  void TearDown() override {
    // The library hands the caller's locale back as it found it.
    EXPECT_EQ(printed(0.5), "0,500000");
    std::setlocale(LC_NUMERIC, saved_.c_str());
    ::unsetenv("LOCPATH");
  }
  TempDir locales_;
  std::string saved_;
};

TEST_F(CommaLocaleHostOnly, StartUpReadsThresholdsWithADecimalPoint) {
  fixture::ModelFiles files = fixture::makeModelFiles();
  const std::string text = "coast: 0.25\nbike: -1.5e-1\ncar:2.75 rest\n";
  files["thresholds_second.txt"] = fixture::Bytes(text.begin(), text.end());
  TempDir root;
  fixture::writeModelFiles(root.file("models"), files);
  FakeJni jni;
  ASSERT_EQ(Java_com_tarvane_android_vision_imageclassification_Ternavox_VQInit(
                jni.env(), nullptr, jni.assetManager(root.path()), jni.string("models")),
            0);
  EXPECT_EQ(m_fThresholds_second, (std::vector<float>{0.25f, -0.15f, 2.75f}));
  Java_com_tarvane_android_vision_imageclassification_Ternavox_VQExit(jni.env(), nullptr);
}

TEST_F(CommaLocaleHostOnly, ConfidencesArePrintedWithADecimalPoint) {
  ResultSlots slots;
  for (int i = 0; i < kSlotCount; ++i) {
    slots.labels[i] = "label";
    slots.values[i] = i == 0 ? 0.75f : -0.1f;
    slots.index[i] = i;
  }
  FakeJni jni;
  jobjectArray result = jni.stringArray(52);
  ASSERT_EQ(writeResultArray(jni.env(), result, slots), 0);
  const std::vector<std::string> s = jni.stringsOf(result);
  EXPECT_EQ(s[26], "0.750000");
  EXPECT_EQ(s[27], "-0.100000");
}

}  // namespace
