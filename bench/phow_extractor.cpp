// The descriptor extractor on the pipeline's image (the transposed 320-row image of a 4:3 photo:
// 320 wide, 427 high), vector and portable forms side by side: the whole extraction with a
// 128 x 64 projection at bin sizes 8 and 4, stride 6, and the dense SIFT filter alone.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <vector>

#include "phow/dsift.h"
#include "phow/imconvcol.h"
#include "phow/phow_extraction.h"
#include "phow/test_images.h"
#include "support/random_data.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 427;

// Built on the first call and shared afterwards, so each form and bin size sees identical pixels.
// Callers that fetch it inside a timed loop pay only for the check of the static.
const std::vector<float>& pipelineImage() {
  static const std::vector<float> img = phowtest::naturalImage(kWidth, kHeight, 2024);
  return img;
}

const cv::Mat& reducer() {
  static const cv::Mat r = testsupport::randomMatrix(128, 64, 7);
  return r;
}

// Form 1 selects the vector kernels where they are built in; without them, every form gives the
// portable ones.
const PhowKernels& kernelsOf(int form) {
#if PELLUCOR_HAVE_VECTOR
  return form == 1 ? phowKernels_vector() : phowKernels_portable();
#else
  (void)form;
  return phowKernels_portable();
#endif
}

// Arguments: bin size, form (0 portable, 1 vector).
void BM_PhowCompute(benchmark::State& state) {
  const int bin = static_cast<int>(state.range(0));
  const PhowKernels& k = kernelsOf(static_cast<int>(state.range(1)));
  PhowExtractor e;
  e.setStride(6);
  e.setBinSize(&bin, 1);
  e.setReducerMatrix(reducer());
  for (auto _ : state) {
    // The outputs start empty in each pass, so memory allocated for them is part of the measured
    // time.
    cv::Mat frames, descriptors;
    if (phowCompute(e, k, pipelineImage().data(), kWidth, kHeight, frames, descriptors) != 0) {
      state.SkipWithError("compute failed");
    }
    benchmark::DoNotOptimize(descriptors.data);
  }
}

void BM_DsiftProcess(benchmark::State& state) {
  const int bin = static_cast<int>(state.range(0));
  const PhowKernels& k = kernelsOf(static_cast<int>(state.range(1)));
  std::vector<float> smoothed(pipelineImage().size());
  // The smoothing width follows the bin size: 8 / 6.0 is about 1.33 and 4 / 6.0 about 0.67. The
  // 6.0 keeps this a floating-point division. It runs once, outside the loop, so only the filter
  // is timed.
  phowSmoothGrayImage(k, smoothed.data(), pipelineImage().data(), kWidth, kHeight, bin / 6.0);
  VlDsiftFilter_* f = vl_dsift_new_basic(kWidth, kHeight, 6, bin);
  // Set after creation, so it replaces the value the constructor function chose.
  f->windowSize = 1.5;
  for (auto _ : state) {
    // A failure ends the loop but not the function, so the filter is still deleted below.
    if (k.dsiftProcess(f, smoothed.data()) != 0) state.SkipWithError("process failed");
    benchmark::DoNotOptimize(f->descriptors);
  }
  vl_dsift_delete(f);
}

void BM_PhowSmoothGrayImage(benchmark::State& state) {
  const int bin = static_cast<int>(state.range(0));
  const PhowKernels& k = kernelsOf(static_cast<int>(state.range(1)));
  std::vector<float> out(pipelineImage().size());
  for (auto _ : state) {
    phowSmoothGrayImage(k, out.data(), pipelineImage().data(), kWidth, kHeight, bin / 6.0);
    benchmark::DoNotOptimize(out.data());
  }
}

// One orientation plane of the pipeline's image through both smoothing passes.
void BM_TriangularSmoothing(benchmark::State& state) {
  const unsigned bin = static_cast<unsigned>(state.range(0));
#if PELLUCOR_HAVE_VECTOR
  auto smooth = state.range(1) == 1 ? vl_imconvcoltri_short_vector : vl_imconvcoltri_short_portable;
#else
  auto smooth = vl_imconvcoltri_short_portable;
#endif
  std::vector<int16_t> plane(pipelineImage().size()), mid(plane.size()), out(plane.size());
  for (size_t i = 0; i < plane.size(); ++i) {
    // The product has to fit in int16_t, which holds for pixel values up to 337 (337 * 97 =
    // 32689).
    plane[i] = static_cast<int16_t>(pipelineImage()[i] * 97);
  }
  for (auto _ : state) {
    // The first pass writes its result transposed: the source rows are kWidth long, the
    // destination rows kHeight. The second pass swaps the sizes, so it smooths the other direction
    // and turns the plane back to its original layout.
    smooth(mid.data(), kHeight, plane.data(), kWidth, kHeight, kWidth, bin, 1, 5);
    smooth(out.data(), kWidth, mid.data(), kHeight, kWidth, kHeight, bin, 1, 5);
    benchmark::DoNotOptimize(out.data());
  }
}

// Gives each benchmark the pairs {8, 0}, {8, 1}, {4, 0} and {4, 1}, leaving out the second of each
// bin size when there are no vector kernels.
void formsAndBins(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bin", "vector"});
  for (int bin : {8, 4}) {
    b->Args({bin, 0});
#if PELLUCOR_HAVE_VECTOR
    b->Args({bin, 1});
#endif
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PhowCompute)->Apply(formsAndBins);
BENCHMARK(BM_DsiftProcess)->Apply(formsAndBins);
BENCHMARK(BM_PhowSmoothGrayImage)->Apply(formsAndBins);
BENCHMARK(BM_TriangularSmoothing)->Apply(formsAndBins);

}  // namespace

BENCHMARK_MAIN();
