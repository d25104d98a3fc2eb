#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "android/log.h"

namespace {

std::string logged(int prio, const char* tag, const char* text) {
  testing::internal::CaptureStderr();
  __android_log_print(prio, tag, "%s", text);
  return testing::internal::GetCapturedStderr();
}

TEST(AndroidLog, OneLogcatLinePerMessage) {
  const std::string line = logged(ANDROID_LOG_INFO, "ICNative", "Asset_Read failed");
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d +\d+ +\d+ I ICNative: Asset_Read failed\n)")))
      << line;
}

TEST(AndroidLog, PriorityLettersFormatsAndLines) {
  EXPECT_NE(logged(ANDROID_LOG_ERROR, "T", "x").find(" E T: x\n"), std::string::npos);
  EXPECT_NE(logged(ANDROID_LOG_DEBUG, "T", "x").find(" D T: x\n"), std::string::npos);
  EXPECT_NE(logged(99, "T", "x").find(" ? T: x\n"), std::string::npos);
  testing::internal::CaptureStderr();
  __android_log_print(ANDROID_LOG_WARN, "Tag", "%d apples, %s", 3, "two\nlines\n");
  const std::string two = testing::internal::GetCapturedStderr();
  EXPECT_NE(two.find(" W Tag: 3 apples, two\n"), std::string::npos) << two;
  EXPECT_NE(two.find(" W Tag: lines\n"), std::string::npos) << two;
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 2);
}

}  // namespace
