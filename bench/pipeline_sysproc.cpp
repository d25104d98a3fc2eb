// sysProc as a whole on the reference-size fixture model (K = 64, D = 64, P = 3): through stage 2
// and with the pre-classifier's early exit on a 640 x 480 photo-like grey image, and against it
// a 12-megapixel image and the widest image the size bound accepts. Each benchmark also reports
// the peak heap growth of one call, counted by the malloc family below. Run on one core: OpenCV's
// own threads are turned off.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <opencv2/core.hpp>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "fixture/classifier_designs.h"
#include "fixture/store_loading.h"
#include "support/photo_like_image.h"
#include "sys_proc.h"

// ---- a counting malloc: every allocation of the process passes through it
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {
std::atomic<long> g_heapInUse{0};
std::atomic<long> g_heapPeak{0};

void noteAllocated(void* p) {
  if (p == nullptr) return;
  const long now = g_heapInUse.fetch_add(static_cast<long>(malloc_usable_size(p))) +
                   static_cast<long>(malloc_usable_size(p));
  long peak = g_heapPeak.load();
  while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
  }
}

void noteFreed(void* p) {
  if (p != nullptr) g_heapInUse.fetch_sub(static_cast<long>(malloc_usable_size(p)));
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  noteAllocated(p);
  return p;
}
void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  noteAllocated(p);
  return p;
}
void* realloc(void* p, size_t size) {
  const long before = p != nullptr ? static_cast<long>(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, size);
  if (q != nullptr || size == 0) {
    g_heapInUse.fetch_sub(before);
    noteAllocated(q);
  }
  return q;
}
void free(void* p) {
  noteFreed(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
  void* p = __libc_memalign(alignment, size);
  noteAllocated(p);
  return p;
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {

void loadReferenceModel(fixture::PreDecision decision) {
  fixture::ModelOptions options = fixture::referenceSizeOptions(1);
  fixture::forcePreClassifier(options, decision);
  if (!fixture::loadModelContentsIntoStore(fixture::makeModelContents(options))) std::abort();
}

int classify(const cv::Mat& image) {
  float scores[39];
  int aux[39];
  int faces = 0;
  return sysProc(image.data, image.cols, image.rows, image.channels(), scores, aux, &faces);
}

// Heap growth, in megabytes, at the highest point of one call.
double peakHeapGrowthOfOneCall(const cv::Mat& image) {
  const long start = g_heapInUse.load();
  g_heapPeak.store(start);
  if (classify(image) != 0) std::abort();
  return static_cast<double>(g_heapPeak.load() - start) / (1024.0 * 1024.0);
}

void BM_SysProc(benchmark::State& state, fixture::PreDecision decision, int rows, int cols) {
  loadReferenceModel(decision);
  const cv::Mat image = testsupport::photoLikeGreyImage(rows, cols, 1);
  for (auto _ : state) {
    if (classify(image) != 0) state.SkipWithError("sysProc failed");
  }
  state.counters["peak_heap_MB"] = peakHeapGrowthOfOneCall(image);
}

BENCHMARK_CAPTURE(BM_SysProc, stage2_640x480, fixture::PreDecision::Stage2, 480, 640)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SysProc, early_exit_640x480, fixture::PreDecision::Document, 480, 640)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SysProc, stage2_4000x3000, fixture::PreDecision::Stage2, 3000, 4000)
    ->Unit(benchmark::kMillisecond);
// The widest image the size bound accepts: 2560 columns at the working height.
BENCHMARK_CAPTURE(BM_SysProc, stage2_widest_2560x320, fixture::PreDecision::Stage2, 320, 2560)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(0);  // one core: no worker threads of the matrix library
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
