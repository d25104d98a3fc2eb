// sysProc step by step on the reference-size fixture model (K = 64, D = 64, P = 3) and a
// 640 x 480 photo-like grey image: each benchmark times one step on the previous steps' results,
// in the order sysProc runs them. One core: OpenCV's own threads are turned off.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstdlib>

#include "classifiers.h"
#include "fixture/classifier_designs.h"
#include "fixture/store_loading.h"
#include "model_store.h"
#include "support/photo_like_image.h"
#include "sys_proc_faces.h"
#include "sys_proc_image.h"
#include "sys_proc_setup.h"

namespace {

// Every step's inputs, made once by running the steps in order.
struct StepInputs {
  cv::Mat input, grey, floatImage;
  cv::Mat frames8, descriptors8, frames4, descriptors4;
  cv::Mat subCodeA, subCodeB, windowCodes;
  // Must be assigned before pooler() is called, because pooler() reads it.
  VLADEncoder encoder;

  // The model is loaded first because later steps, such as makeSysProcEncoder(), take no model
  // argument and depend on the global store. A failure aborts, since there is no benchmark state
  // here to report it to.
  StepInputs() {
    fixture::ModelOptions options = fixture::referenceSizeOptions(1);
    fixture::forcePreClassifier(options, fixture::PreDecision::Stage2);
    if (!fixture::loadModelContentsIntoStore(fixture::makeModelContents(options))) std::abort();
    // This call takes rows before columns, while makeWorkingImage takes width before height;
    // swapping them would give a portrait image.
    input = testsupport::photoLikeGreyImage(480, 640, 1);
    if (makeWorkingImage(input.data, input.cols, input.rows, 1, grey) != 0) std::abort();
    floatImage = makeTransposedFloatImage(grey);
    PhowExtractor coarse, fine;
    configureSysProcExtractor(coarse, kSysProcCoarseBinSize);
    configureSysProcExtractor(fine, kSysProcFineBinSize);
    if (extractSysProcDescriptors(coarse, floatImage, frames8, descriptors8) != 0) std::abort();
    if (extractSysProcDescriptors(fine, floatImage, frames4, descriptors4) != 0) std::abort();
    encoder = makeSysProcEncoder();
    SPMPooler p = pooler();
    // The sizes come from the transposed float image, the one the descriptors were extracted from,
    // and not from the grey image.
    subCodeA = p.computeSubCode(floatImage.rows, floatImage.cols, descriptors8, frames8);
    subCodeB = p.computeSubCode(floatImage.rows, floatImage.cols, descriptors4, frames4);
    // Kept as the input of BM_9_MainClassifier and made by the same expression that BM_8_Stage2
    // times.
    windowCodes = p.postProcessSubCodeStage2(p.mergeSubCode(subCodeA, subCodeB));
  }

  // Gives each caller its own configured pooler, so the shared inputs can stay const.
  SPMPooler pooler() const {
    SPMPooler p(encoder);
    configureSysProcPooler(p, encoder);
    return p;
  }
};

// The first benchmark to run builds everything, before its loop starts; the rest reuse it. Any
// single step can therefore be run alone through a filter and still find its inputs ready.
const StepInputs& inputs() {
  static const StepInputs in;
  return in;
}

void BM_1_Resize(benchmark::State& state) {
  const StepInputs& in = inputs();
  for (auto _ : state) {
    // Declared inside the loop because OpenCV reuses an output buffer of matching size and type; a
    // matrix kept across passes would hide the allocation cost.
    cv::Mat grey;
    makeWorkingImage(in.input.data, in.input.cols, in.input.rows, 1, grey);
    benchmark::DoNotOptimize(grey.data);
  }
}

void BM_2_FaceCount(benchmark::State& state) {
  const StepInputs& in = inputs();
  for (auto _ : state) {
    int faces = 0;
    countFaces(in.grey, &faces);
    benchmark::DoNotOptimize(faces);
  }
}

// Shared by steps 3 and 6, which differ only in bin size. The extractor is configured once,
// outside the timing.
void extract(benchmark::State& state, int binSize) {
  const StepInputs& in = inputs();
  PhowExtractor extractor;
  configureSysProcExtractor(extractor, binSize);
  for (auto _ : state) {
    cv::Mat frames, descriptors;
    extractSysProcDescriptors(extractor, in.floatImage, frames, descriptors);
    benchmark::DoNotOptimize(descriptors.data);
  }
}

void BM_3_ExtractBin8(benchmark::State& state) { extract(state, kSysProcCoarseBinSize); }
void BM_6_ExtractBin4(benchmark::State& state) { extract(state, kSysProcFineBinSize); }

// Shared by steps 4 and 7. The descriptors and frames must come from the same extraction, as they
// do in both callers.
void subCode(benchmark::State& state, const cv::Mat& descriptors, const cv::Mat& frames) {
  const StepInputs& in = inputs();
  SPMPooler p = in.pooler();
  for (auto _ : state) {
    cv::Mat s = p.computeSubCode(in.floatImage.rows, in.floatImage.cols, descriptors, frames);
    benchmark::DoNotOptimize(s.data);
  }
}

void BM_4_SubCodeA(benchmark::State& state) { subCode(state, inputs().descriptors8, inputs().frames8); }
void BM_7_SubCodeB(benchmark::State& state) { subCode(state, inputs().descriptors4, inputs().frames4); }

void BM_5_Stage1AndPreClassifier(benchmark::State& state) {
  const StepInputs& in = inputs();
  SPMPooler p = in.pooler();
  for (auto _ : state) {
    // The score and rank matrices are made anew for each pass, so their creation is timed along
    // with the step.
    cv::Mat scores = makeWindowScores(), ranks = makeWindowRanks();
    // Stage 1 needs only the coarse sub-code, which is why this step comes before the fine
    // extraction in step 6.
    const cv::Mat code = p.postProcessSubCodeStage1(in.subCodeA);
    benchmark::DoNotOptimize(
        prePredict(code, ZQM_w_pre, ZQM_b_pre, m_fThresholds_preclasses, scores, ranks));
  }
}

void BM_8_Stage2(benchmark::State& state) {
  const StepInputs& in = inputs();
  SPMPooler p = in.pooler();
  for (auto _ : state) {
    // Merging the two sub-codes is counted as part of stage 2; both were computed beforehand and
    // are only read here.
    cv::Mat windows = p.postProcessSubCodeStage2(p.mergeSubCode(in.subCodeA, in.subCodeB));
    benchmark::DoNotOptimize(windows.data);
  }
}

void BM_9_MainClassifier(benchmark::State& state) {
  const StepInputs& in = inputs();
  for (auto _ : state) {
    cv::Mat scores = makeWindowScores(), ranks = makeWindowRanks();
    // Starts from the ready window codes, so no pooling or encoding is included. ZQM_w and ZQM_b
    // are globals that the model load in StepInputs must have filled.
    benchmark::DoNotOptimize(postPredict(in.windowCodes, ZQM_w, ZQM_b, scores, ranks));
  }
}

// Benchmarks run in the order they are registered, so the report lists the steps as numbered.
BENCHMARK(BM_1_Resize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_2_FaceCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_3_ExtractBin8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_4_SubCodeA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_5_Stage1AndPreClassifier)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_6_ExtractBin4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_7_SubCodeB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_8_Stage2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_9_MainClassifier)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the thread setting takes effect before any
// benchmark runs. The inputs are built lazily from inside the benchmarks, so their preparation
// follows it too.
int main(int argc, char** argv) {
  cv::setNumThreads(0);  // one core: no worker threads of the matrix library
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
