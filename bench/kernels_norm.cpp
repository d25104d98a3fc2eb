// The float L2 norm: vector and portable sums of squares against the matrix library's
// cv::norm(NORM_L2) on the same data.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "kernels/norm_l2.h"
#include "support/random_data.h"

namespace {

using SumFn = int (*)(const float*, const unsigned char*, double*, int, int);

// Runs one kernel over n floats with a null second argument. The array comes from the same seed as
// in benchOpenCV, so the results are comparable.
void benchSum(benchmark::State& state, SumFn fn) {
  const int n = static_cast<int>(state.range(0));
  std::vector<float> x = testsupport::randomFloats(n, 9);
  for (auto _ : state) {
    // Reset in each pass, so no sum carries over from the one before.
    double r = 0.0;
    fn(x.data(), nullptr, &r, n, 1);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void benchOpenCV(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<float> x = testsupport::randomFloats(n, 9);
  // This is only a header over x's memory with no copy, so x must outlive m.
  cv::Mat m(1, n, CV_32FC1, x.data());
  // NORM_L2 includes the final square root, a single operation beside n multiply-adds.
  for (auto _ : state) benchmark::DoNotOptimize(cv::norm(m, cv::NORM_L2));
  state.SetItemsProcessed(state.iterations() * n);
}

#if PELLUCOR_HAVE_VECTOR
BENCHMARK_CAPTURE(benchSum, vector, normL2_neon_32f_vector)->Arg(4096)->Arg(20480);
#endif
BENCHMARK_CAPTURE(benchSum, portable, normL2_neon_32f_portable)->Arg(4096)->Arg(20480);
BENCHMARK(benchOpenCV)->Name("cv::norm")->Arg(4096)->Arg(20480);

}  // namespace

BENCHMARK_MAIN();
