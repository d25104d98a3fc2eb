// The squared L2 distance of the kd-forest's inner loop on 64 values: vector against portable.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/random_data.h"
#include "vector_comparison.h"

namespace {

constexpr uint32_t kDim = 64;
constexpr int kRows = 256;

template <float (*Distance)(uint32_t, const float*, const float*)>
void BM_DistanceL2_64(benchmark::State& state) {
  const std::vector<float> a = testsupport::randomFloats(kRows * kDim, 1);
  const std::vector<float> b = testsupport::randomFloats(kRows * kDim, 2);
  for (auto _ : state) {
    float sum = 0.0f;
    for (int r = 0; r < kRows; ++r) sum += Distance(kDim, &a[r * kDim], &b[r * kDim]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK_TEMPLATE(BM_DistanceL2_64, _vl_distance_l2_f_portable)->Name("DistanceL2_64/portable");
#if PELLUCOR_HAVE_VECTOR
BENCHMARK_TEMPLATE(BM_DistanceL2_64, _vl_distance_l2_f_vector)->Name("DistanceL2_64/vector");
#endif

}  // namespace

BENCHMARK_MAIN();
