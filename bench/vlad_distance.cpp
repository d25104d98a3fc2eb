// The squared L2 distance of the kd-forest's inner loop on 64 values: vector against portable.
// On x86 the compiler turns the portable loop into the same 4-lane code; "scalar" is that loop
// with vectorization off, as the ARM compiler leaves float code (its lanes would not be IEEE).
#pragma GCC optimize("no-tree-vectorize")
#include <benchmark/benchmark.h>

#include <vector>

#include "support/random_data.h"
#include "vector_comparison.h"
#include "vector_comparison_terms.h"

namespace {

constexpr uint32_t kDim = 64;
constexpr int kRows = 256;

float scalarL2(uint32_t n, const float* x, const float* y) {
  const uint32_t blocked = n & ~7u;
  float p[4] = {}, q[4] = {};
  for (uint32_t k = 0; k < blocked; k += 8) {
    for (int j = 0; j < 4; ++j) {
      p[j] = p[j] + vlcompare::SquaredDifference::term(x[k + j], y[k + j]);
      q[j] = q[j] + vlcompare::SquaredDifference::term(x[k + 4 + j], y[k + 4 + j]);
    }
  }
  const float t = vlcompare::twoLaneSumPortable<vlcompare::SquaredDifference>(n - blocked, x + blocked, y + blocked);
  if (blocked == 0) return t;
  const float a0 = p[0] + q[0], a1 = p[1] + q[1], a2 = p[2] + q[2], a3 = p[3] + q[3];
  return t + ((a0 + a2) + (a1 + a3));
}

template <float (*Distance)(uint32_t, const float*, const float*)>
void BM_DistanceL2_64(benchmark::State& state) {
  const std::vector<float> a = testsupport::randomFloats(kRows * kDim, 1);
  const std::vector<float> b = testsupport::randomFloats(kRows * kDim, 2);
  for (int r = 0; r < kRows; ++r) {
    if (Distance(kDim, &a[r * kDim], &b[r * kDim]) != _vl_distance_l2_f_portable(kDim, &a[r * kDim], &b[r * kDim])) {
      state.SkipWithError("forms disagree");
      return;
    }
  }
  for (auto _ : state) {
    float sum = 0.0f;
    for (int r = 0; r < kRows; ++r) sum += Distance(kDim, &a[r * kDim], &b[r * kDim]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK_TEMPLATE(BM_DistanceL2_64, scalarL2)->Name("DistanceL2_64/scalar");
BENCHMARK_TEMPLATE(BM_DistanceL2_64, _vl_distance_l2_f_portable)->Name("DistanceL2_64/portable");
#if PELLUCOR_HAVE_VECTOR
BENCHMARK_TEMPLATE(BM_DistanceL2_64, _vl_distance_l2_f_vector)->Name("DistanceL2_64/vector");
#endif

}  // namespace

BENCHMARK_MAIN();
