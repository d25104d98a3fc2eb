// The pipeline's kd-forest load for one 640 x 480 photo: a forest over a 64 x 64 codebook,
// 7000 queries of 64 values with a budget of 25, and the VLAD code of those descriptors.
// Heap allocations inside the query loop are counted (malloc is wrapped in this program).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <vector>

#include "kdforest_wrappers.h"
#include "support/random_data.h"
#include "vlad_encoder.h"

extern "C" {
// The C library's own allocator entry points. The wrappers below replace malloc and its relatives
// for the whole program, so they must forward to these names; calling malloc from inside the
// wrapper would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
// Constant-initialized, so allocations made during start-up, before main, can already count.
// Atomic because malloc may be called from several threads; relaxed order is enough, since no
// other data is published through the count.
std::atomic<long> heapAllocations{0};
}

extern "C" {
void* malloc(size_t n) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
int posix_memalign(void** p, size_t a, size_t n) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  *p = __libc_memalign(a, n);
  // Failure is reported through the return value, not errno: zero only when a block was obtained.
  return *p != nullptr ? 0 : 12;
}
void* aligned_alloc(size_t a, size_t n) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(a, n);
}
// Not counted, but it has to be replaced along with the others so that each block goes back to the
// allocator that made it.
void free(void* p) { __libc_free(p); }
}

namespace {

constexpr int kWords = 64;
constexpr int kDim = 64;
constexpr int kQueries = 7000;
constexpr int kBudget = 25;

using testsupport::randomMatrix;

// Built on the first call and kept until the program ends, so every benchmark works on the same
// codewords.
const cv::Mat& codebook() {
  static const cv::Mat m = randomMatrix(kWords, kDim, 11);
  return m;
}

const cv::Mat& descriptors() {
  static const cv::Mat m = randomMatrix(kQueries, kDim, 12);
  return m;
}

void BM_ForestBuild_64x64(benchmark::State& state) {
  // The forest is freed inside the timed loop, so the figure covers build and release together and
  // memory does not grow with the iteration count.
  for (auto _ : state) {
    _VlKDForest* forest = nullptr;
    buildKDTree(codebook(), 1, &forest);
    benchmark::DoNotOptimize(forest);
    freeKDTree(forest);
  }
}
BENCHMARK(BM_ForestBuild_64x64)->Unit(benchmark::kMicrosecond);

// Queries through vl_kdforest_query with the chosen form of the distance.
void BM_Queries7000(benchmark::State& state, VlFloatVectorComparisonFunction distance) {
  _VlKDForest* forest = nullptr;
  buildKDTree(codebook(), 1, &forest);
  // Set after the build, so the chosen form affects the queries below and not the construction of
  // the forest.
  forest->comparisonFunction = distance;
  vl_kdforest_set_max_num_comparisons(forest, kBudget);
  const float* q = descriptors().ptr<float>();
  _VlKDForestNeighbor neighbor;
  vl_kdforest_query(forest, &neighbor, 1, q);  // makes the searcher
  long allocations = 0;
  double comparisons = 0;
  for (auto _ : state) {
    // The counter is program-wide; taking the difference around the query loop leaves out the
    // allocations of the set-up above.
    const long before = heapAllocations.load();
    uint32_t total = 0;
    // The return values are summed as comparison counts. Query i starts at float i * 64, so query
    // 2 reads from float 128; this needs the descriptor rows to lie without gaps.
    for (int i = 0; i < kQueries; ++i) total += vl_kdforest_query(forest, &neighbor, 1, q + i * kDim);
    // Summed over all timed iterations, while comparisons on the next line keeps only the last
    // pass: a total of 175000 over 7000 queries would give 25.
    allocations += heapAllocations.load() - before;
    comparisons = static_cast<double>(total) / kQueries;
    benchmark::DoNotOptimize(neighbor);
  }
  state.counters["allocs_in_loop"] = static_cast<double>(allocations);
  state.counters["comparisons_per_query"] = comparisons;
  freeKDTree(forest);
}
BENCHMARK_CAPTURE(BM_Queries7000, portable, &_vl_distance_l2_f_portable)->Unit(benchmark::kMicrosecond);
#if PELLUCOR_HAVE_VECTOR
BENCHMARK_CAPTURE(BM_Queries7000, vector, &_vl_distance_l2_f_vector)->Unit(benchmark::kMicrosecond);
#endif

// The wrapper over the same rows: one neighbour buffer per call, result columns reused.
void BM_QueryKDTree7000(benchmark::State& state) {
  _VlKDForest* forest = nullptr;
  buildKDTree(codebook(), 1, &forest);
  cv::Mat index, distance;
  // An untimed first call, so that storage the result columns get on first use stays out of the
  // count.
  queryKDTree(forest, descriptors(), kBudget, index, distance);
  long allocations = 0;
  for (auto _ : state) {
    const long before = heapAllocations.load();
    queryKDTree(forest, descriptors(), kBudget, index, distance);
    // Assigned, not added: the reported figure belongs to the last call alone.
    allocations = heapAllocations.load() - before;
    benchmark::DoNotOptimize(index.data);
  }
  state.counters["allocs_per_call"] = static_cast<double>(allocations);
  freeKDTree(forest);
}
BENCHMARK(BM_QueryKDTree7000)->Unit(benchmark::kMicrosecond);

// The VLAD code of the 7000 descriptors; the kernels are this build's (vector or portable).
void BM_Encode7000(benchmark::State& state) {
  VLADEncoder encoder;
  // The encoder and the forest must share one codebook, since the word indices found by the forest
  // select rows of it.
  encoder.m_mCodebook = codebook();
  encoder.m_nMaxComparisons = kBudget;
  _VlKDForest* forest = nullptr;
  buildKDTree(codebook(), 1, &forest);
  for (auto _ : state) {
    cv::Mat code = encoder.encode(descriptors(), forest);
    benchmark::DoNotOptimize(code.data);
  }
  freeKDTree(forest);
}
BENCHMARK(BM_Encode7000)->Unit(benchmark::kMicrosecond);

// vl_vlad_encode alone, over the assignment the forest gives.
void BM_VladAccumulate7000(benchmark::State& state) {
  _VlKDForest* forest = nullptr;
  buildKDTree(codebook(), 1, &forest);
  cv::Mat index, distance;
  queryKDTree(forest, descriptors(), kBudget, index, distance);
  // From here only index is needed, so the forest can go before the timing starts.
  freeKDTree(forest);
  std::vector<char> assignments(static_cast<size_t>(kQueries) * kWords, 0);
  // One row of 64 flags per descriptor, with a single 1 at its nearest word: descriptor 2 with
  // word 5 sets entry 2 * 64 + 5 = 133.
  for (int i = 0; i < kQueries; ++i) assignments[i * kWords + index.at<int>(i)] = 1;
  std::vector<float> code(kWords * kDim);
  for (auto _ : state) {
    vl_vlad_encode(code.data(), codebook().ptr<float>(), kDim, kWords, descriptors().ptr<float>(),
                   kQueries, assignments.data(), 0);
    benchmark::DoNotOptimize(code.data());
  }
}
BENCHMARK(BM_VladAccumulate7000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
