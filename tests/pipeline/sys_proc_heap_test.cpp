// sysProc's results are a function of the image alone, whatever the heap held before: the same
// images classified in child processes whose allocators fill fresh memory with different bytes
// (glibc's MALLOC_PERTURB_ with its mmap threshold raised, so that large blocks come from the
// filled heap too; AddressSanitizer's malloc_fill_byte in the sanitizer build).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "classifiers.h"
#include "fixture/face_designs.h"
#include "support/child_process.h"
#include "support/fixture_store.h"
#include "support/float_bits.h"
#include "support/mat_fill.h"
#include "support/photo_like_image.h"
#include "sys_proc.h"

namespace {

constexpr const char* kCaseVariable = "PELLUCOR_HEAP_CASE";

struct HeapCase {
  int cols, rows, channels;
};

// Portrait photos whose halving leaves a column that the matrix library's resize does not make
// (241 of 481, 501 of 1001, 257 of 1026 at a quarter), odd widths at the other heights the first
// resize meets, and a landscape one for comparison.
const HeapCase kHeapCases[] = {
    {481, 640, 1},  {481, 640, 3},   {1001, 2048, 1}, {1001, 2048, 3}, {961, 1280, 1},
    {1026, 4096, 1}, {1023, 4096, 3}, {640, 480, 3},
};

cv::Mat heapCaseImage(const HeapCase& c) {
  cv::Mat bgr = testsupport::photoLikeImage(c.rows, c.cols, 31);
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  // Faces near the right edge, where the made-up column lies.
  fixture::drawFacePattern(grey.data, grey.cols, grey.rows, grey.cols - 60, grey.rows / 3, 50);
  fixture::drawFacePattern(grey.data, grey.cols, grey.rows, grey.cols / 3, grey.rows / 2, 40);
  if (c.channels == 1) return grey;
  cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
  return bgr;
}

// Every bit of a classification: status, face count, scores and ranks.
std::string resultLine(const HeapCase& c) {
  const cv::Mat image = heapCaseImage(c);
  float scores[kClassCount];
  int aux[kClassCount];
  int faces = 0;
  const int status = sysProc(image.data, c.cols, c.rows, c.channels, scores, aux, &faces);
  std::string line = "RESULT " + std::to_string(status) + " faces " + std::to_string(faces);
  for (int i = 0; i < kClassCount; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " %08x:%d", testsupport::bitsOf(scores[i]), aux[i]);
    line += buf;
  }
  return line;
}

fixture::ModelOptions heapCaseModel() {
  fixture::ModelOptions options;
  fixture::useDetectableFaces(options);
  return options;
}

// In one process, also under the ARM emulator: every matrix buffer filled with two patterns.
TEST(SysProcHeap, ResultsDoNotDependOnWhatNewMatricesHeld) {
  testsupport::ScopedFixtureStore store(heapCaseModel());
  ASSERT_TRUE(store.ok());
  for (const HeapCase& c : kHeapCases) {
    std::string a, b;
    {
      testsupport::ScopedMatFill fill(0x11);
      a = resultLine(c);
    }
    {
      testsupport::ScopedMatFill fill(0xEE);
      b = resultLine(c);
    }
    EXPECT_EQ(a.rfind("RESULT 0 faces ", 0), 0u) << a;
    EXPECT_EQ(a, b) << c.cols << " x " << c.rows << " x " << c.channels;
  }
}

// The child's side: classifies its case and prints every bit of the results.
TEST(SysProcHeapChild, PrintsTheResultsOfItsCase) {
  const char* which = std::getenv(kCaseVariable);
  if (which == nullptr) GTEST_SKIP() << "run by ResultsDoNotDependOnWhatTheHeapHeld";
  testsupport::ScopedFixtureStore store(heapCaseModel());
  ASSERT_TRUE(store.ok());
  std::printf("%s\n", resultLine(kHeapCases[std::atoi(which)]).c_str());
  std::fflush(stdout);
}

// The child's RESULT line with the allocator filling fresh memory with fill; empty on failure.
std::string resultWithHeapFill(int caseIndex, int fill) {
  const testsupport::ChildResult child = testsupport::runTestsInChild(
      "SysProcHeapChild.*",
      {std::string(kCaseVariable) + "=" + std::to_string(caseIndex),
       "MALLOC_PERTURB_=" + std::to_string(fill),
       "MALLOC_MMAP_THRESHOLD_=33554432",  // glibc's largest: every block from the filled heap
       "ASAN_OPTIONS=malloc_fill_byte=" + std::to_string(fill) + ":max_malloc_fill_size=2147483647"});
  return child.exitedCleanly ? testsupport::lineStartingWith(child.output, "RESULT ") : "";
}

// Child processes cannot be started under the ARM emulator.
TEST(SysProcHeap, ResultsDoNotDependOnWhatTheHeapHeldHostOnly) {
  for (int i = 0; i < static_cast<int>(sizeof kHeapCases / sizeof kHeapCases[0]); ++i) {
    const HeapCase& c = kHeapCases[i];
    const std::string a = resultWithHeapFill(i, 0x11);
    const std::string b = resultWithHeapFill(i, 0xEE);
    ASSERT_FALSE(a.empty()) << c.cols << " x " << c.rows;
    EXPECT_EQ(a.rfind("RESULT 0 faces ", 0), 0u) << a;
    EXPECT_EQ(a, b) << c.cols << " x " << c.rows << " x " << c.channels;
  }
}

}  // namespace
