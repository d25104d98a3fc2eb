// The float product on the pipeline's shapes: the tile product and gemmFloat in their vector
// and portable forms, against the matrix library's own cv::gemm on the same data.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "kernels/gemm_float.h"
#include "kernels/mat_mul_f_R.h"
#include "support/random_data.h"

namespace {

struct Shape {
  const char* name;
  // A is M x K and B is K x N; the product, and the matrix added to it, are M x N.
  int M, K, N;
};

const Shape kShapes[] = {
    {"projection_3400x128x64", 3400, 128, 64},
    {"classifier_16x20480x39", 16, 20480, 39},
    {"preclassifier_1x4096x3", 1, 4096, 3},
};

struct Operands {
  cv::Mat A, B, C, D;
  explicit Operands(const Shape& s)
      : A(s.M, s.K, CV_32FC1), B(s.K, s.N, CV_32FC1), C(s.M, s.N, CV_32FC1), D(s.M, s.N, CV_32FC1) {
    fill(A, 1);
    fill(B, 2);
    fill(C, 3);
  }
  // Copies the values as one run, which relies on m being continuous, as a freshly allocated
  // cv::Mat is. The seed fixes the data, so every form of a product works on the same operands.
  static void fill(cv::Mat& m, uint32_t seed) {
    std::vector<float> v = testsupport::randomFloats(m.total(), seed);
    std::copy(v.begin(), v.end(), m.ptr<float>());
  }
};

using TileFn = void (*)(float*, float*, float*, int, int, int, int, int, int);
using GemmFn = int (*)(const cv::Mat&, const cv::Mat&, double, const cv::Mat&, double, cv::Mat&);

void benchTile(benchmark::State& state, const Shape& s, TileFn fn) {
  Operands o(s);
  for (auto _ : state) {
    // The last three arguments, N, K and N, equal the row lengths of D, A and B in elements, since
    // the matrices have no padding between rows.
    fn(o.D.ptr<float>(), o.A.ptr<float>(), o.B.ptr<float>(), s.M, s.K, s.N, s.N, s.K, s.N);
    benchmark::DoNotOptimize(o.D.data);
    benchmark::ClobberMemory();
  }
  // One item is one multiply-add: the first shape gives 3400 * 128 * 64 = 27,852,800 per pass. The
  // cast makes the whole product 64-bit, so it cannot overflow an int.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.M) * s.K * s.N);
}

// Passes the same scales and the same added matrix C as benchOpenCV, so those two compare
// directly. benchTile has no C to pass.
void benchGemm(benchmark::State& state, const Shape& s, GemmFn fn) {
  Operands o(s);
  for (auto _ : state) {
    fn(o.A, o.B, 1.0, o.C, 1.0, o.D);
    benchmark::DoNotOptimize(o.D.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.M) * s.K * s.N);
}

void benchOpenCV(benchmark::State& state, const Shape& s) {
  Operands o(s);
  for (auto _ : state) {
    cv::gemm(o.A, o.B, 1.0, o.C, 1.0, o.D);
    benchmark::DoNotOptimize(o.D.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.M) * s.K * s.N);
}

// The initializer runs the lambda before main, so the benchmarks are registered by the time the
// library looks for them. The names join function, form and shape, as in
// gemmFloat/portable/classifier_16x20480x39, which lets a filter pick any of the three.
const bool kRegistered = [] {
  for (const Shape& s : kShapes) {
    const std::string n = s.name;
#if PELLUCOR_HAVE_VECTOR
    benchmark::RegisterBenchmark(("mat_mul_f_R/vector/" + n).c_str(), benchTile, s, mat_mul_f_R_vector);
#endif
    benchmark::RegisterBenchmark(("mat_mul_f_R/portable/" + n).c_str(), benchTile, s, mat_mul_f_R_portable);
#if PELLUCOR_HAVE_VECTOR
    benchmark::RegisterBenchmark(("gemmFloat/vector/" + n).c_str(), benchGemm, s, gemmFloat_vector);
#endif
    benchmark::RegisterBenchmark(("gemmFloat/portable/" + n).c_str(), benchGemm, s, gemmFloat_portable);
    benchmark::RegisterBenchmark(("cv::gemm/" + n).c_str(), benchOpenCV, s);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
