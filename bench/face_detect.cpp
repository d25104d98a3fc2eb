// The whole multi-view detection of a 427 x 320 grey photo-like image holding one designed
// face, with the designed cascade and the pipeline's settings.
#include <benchmark/benchmark.h>

#include <vector>

#include "facedetect/face_model_buffer.h"
#include "facedetect/face_test_images.h"
#include "facedetect/multi_face_detect_model.h"
#include "fixture/face_designs.h"
#include "fixture/model_directory.h"

namespace {

constexpr int kW = 427, kH = 320;

void BM_Detect(benchmark::State& state) {
  fixture::ModelOptions options;
  fixture::useDetectableFaces(options);
  fixture::Bytes blob = fixture::makeModelFiles(options).at(fixture::kFaceModelFile);
  // The length is taken before the extra zero byte goes on, so the loader is told the file's own
  // size while the buffer holds one byte more.
  const long length = static_cast<long>(blob.size());
  blob.push_back(0);
  if (!ZQM_MultiFaceLoadAllModel(length, blob.data())) {
    state.SkipWithError("the designed face model did not load");
    return;
  }
  std::vector<uint8_t> image = facetest::photoLike(kW, kH, 7);
  fixture::drawFacePattern(image.data(), kW, kH, 200, 150, 30);
  CMultiFaceDetectModel detector;
  const multi_face_detect_view_parameters p = {0, 24, 4, 25, 10, 2, 2};
  // All three entries get the same settings, so no view is searched with its own parameters.
  const multi_face_detect_parameters params = {{p, p, p}};
  // Detect receives a bare pointer and no capacity, so these 500 entries must cover whatever it
  // writes.
  std::vector<MultiFace_detection_data_struct> out(500);
  // Model, parameters and the buffers for this image size are set up once, ahead of the loop, so
  // the timing covers Detect alone.
  if (!detector.SetModel()) {
    state.SkipWithError("SetModel failed");
    return;
  }
  detector.SetParam(&params);
  if (!detector.InitMemory(kW, kH)) {
    state.SkipWithError("InitMemory failed");
    return;
  }
  int faces = 0;
  for (auto _ : state) {
    faces = detector.Detect(image.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  // The count from the last pass is reported beside the time, which shows whether the run really
  // found the drawn face.
  state.counters["faces"] = faces;
  ZQM_MultiFaceReleaseAllModel();
}
BENCHMARK(BM_Detect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
