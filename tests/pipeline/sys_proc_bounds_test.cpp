// The image-size bound: thin, wide and very large images are refused with 3 before any large
// allocation, and every accepted one stays within 64 MB of peak memory growth and a few seconds.
// Each image is classified in a child process of its own, so that its peak resident size is
// its own (the growth of ru_maxrss over the call).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "classifiers.h"
#include "fixture/classifier_designs.h"
#include "support/child_process.h"
#include "support/fixture_store.h"
#include "support/photo_like_image.h"
#include "sys_proc.h"

namespace {

constexpr const char* kCaseVariable = "PELLUCOR_BOUNDS_CASE";

long peakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int classifyPixels(const unsigned char* pixels, int cols, int rows, int channels) {
  float scores[kClassCount];
  int aux[kClassCount];
  int faces = 0;
  return sysProc(pixels, cols, rows, channels, scores, aux, &faces);
}

// The child's side: "BOUNDS status growth-in-KB milliseconds" for its case "cols rows channels".
TEST(SysProcBoundsChild, ClassifiesItsCase) {
  const char* which = std::getenv(kCaseVariable);
  if (which == nullptr) GTEST_SKIP() << "run by AcceptedImagesStayWithin64MB";
  int cols = 0, rows = 0, channels = 0;
  std::istringstream(which) >> cols >> rows >> channels;
  fixture::ModelOptions options = fixture::referenceSizeOptions(1);
  fixture::forcePreClassifier(options, fixture::PreDecision::Stage2);
  testsupport::ScopedFixtureStore store(options);
  ASSERT_TRUE(store.ok());
  // Code and the matrix library's own state touched once, so that only the call's data counts.
  const cv::Mat warm = testsupport::photoLikeGreyImage(480, 640, 2);
  ASSERT_EQ(classifyPixels(warm.data, warm.cols, warm.rows, 1), 0);
  // Every page of the input touched before the measurement starts.
  cv::Mat image(rows, cols, CV_8UC(channels));
  for (int r = 0; r < rows; ++r) {
    unsigned char* p = image.ptr(r);
    for (size_t i = 0; i < static_cast<size_t>(cols) * channels; ++i)
      p[i] = static_cast<unsigned char>((r * 7 + i * 3 + (i / 61) * 40) & 255);
  }
  const long before = peakResidentKb();
  const auto start = std::chrono::steady_clock::now();
  const int status = classifyPixels(image.data, cols, rows, channels);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const long growth = peakResidentKb() - before;
  std::printf("BOUNDS %d %ld %lld\n", status, growth,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  std::fflush(stdout);
}

struct BoundsCase {
  int cols, rows, channels, status;
};

// Child processes cannot be started under the ARM emulator.
TEST(SysProcBounds, AcceptedImagesStayWithin64MBAndRefusedOnesCostNothingHostOnly) {
  const BoundsCase cases[] = {
      // Thin and wide images, both ways round: refused, or too narrow to describe.
      {600, 1, 1, 3},    {1, 600, 1, 3},     {8000, 2, 3, 3},  {2, 8000, 3, 3},
      {4096, 2, 1, 3},   {2, 4096, 1, 3},    {2048, 8, 1, 3},  {8, 2048, 1, 3},
      {63336, 498, 1, 3}, {498, 63336, 1, 0},
      // Just inside and just past the bound on the working width, and the widest accepted at
      // full height; the source's pixel count.
      {2560, 320, 1, 0}, {2561, 320, 1, 3},  {8192, 1024, 3, 0},
      {10000, 5000, 1, 0}, {10000, 5001, 1, 3}, {8160, 6120, 3, 0},
  };
  for (const BoundsCase& c : cases) {
    const std::string which =
        std::to_string(c.cols) + " " + std::to_string(c.rows) + " " + std::to_string(c.channels);
    const testsupport::ChildResult child = testsupport::runTestsInChild(
        "SysProcBoundsChild.*",
        {std::string(kCaseVariable) + "=" + which, "ASAN_OPTIONS=quarantine_size_mb=0"});
    const std::string line = testsupport::lineStartingWith(child.output, "BOUNDS ");
    ASSERT_TRUE(child.exitedCleanly && !line.empty()) << which << "\n" << child.output;
    int status = -1;
    long growthKb = 0, ms = 0;
    std::istringstream(line.substr(7)) >> status >> growthKb >> ms;
    EXPECT_EQ(status, c.status) << which;
    EXPECT_LE(growthKb, 64 * 1024) << which;
    EXPECT_LE(ms, 10000) << which;
    std::printf("%-20s status %d, peak growth %6.1f MB, %5ld ms\n", which.c_str(), status,
                growthKb / 1024.0, ms);
  }
}

}  // namespace
