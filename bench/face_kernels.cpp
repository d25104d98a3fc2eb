// The face detector's per-scale kernels, portable and vector forms side by side: each kernel
// alone at the sizes of a 427 x 320 input, and all of them over the pyramid as the detector
// runs them (scales 0 to 12).
#include <benchmark/benchmark.h>

#include <vector>

#include "facedetect/face_kernels.h"
#include "facedetect/face_test_images.h"

namespace {

struct KernelForms {
  void (*planes)(uint16_t*, const uint8_t*, int, int);
  void (*codes)(const uint16_t*, uint8_t*, int, int);
  void (*firstScale)(uint8_t*, int, int, int, const uint8_t*, int, int);
  void (*halfScale)(uint8_t*, int, int, int, int, int);
  void (*resize)(const uint8_t*, uint8_t*, int, int, int, int);
};

const KernelForms kPortable = {
    FDZQM16_GetBlockSumHaarData_All_arm_neon_portable, FDZQM16_GetLABData_All_arm_neon_portable,
    DownSampleImage2_FirstScale_arm_neon_portable, DownSampleImage2_HalfScale_arm_neon_portable,
    FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_portable};
#if PELLUCOR_HAVE_VECTOR
const KernelForms kVector = {
    FDZQM16_GetBlockSumHaarData_All_arm_neon_vector, FDZQM16_GetLABData_All_arm_neon_vector,
    DownSampleImage2_FirstScale_arm_neon_vector, DownSampleImage2_HalfScale_arm_neon_vector,
    FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_vector};
#endif

constexpr int kW = 427, kH = 320;

struct Buffers {
  Buffers()
      : image(facetest::photoLike(kW, kH, 7)),
        work(kW * kH),
        scaled(kW * kH),
        planes(3 * kW * kH),
        codes(3 * kW * kH) {}
  std::vector<uint8_t> image, work, scaled;
  std::vector<uint16_t> planes;
  std::vector<uint8_t> codes;
};

void BM_FeaturePlanes(benchmark::State& state, const KernelForms* f) {
  Buffers b;
  for (auto _ : state) {
    f->planes(b.planes.data(), b.image.data(), kW, kH);
    benchmark::DoNotOptimize(b.planes.data());
  }
}

void BM_LabCodes(benchmark::State& state, const KernelForms* f) {
  Buffers b;
  f->planes(b.planes.data(), b.image.data(), kW, kH);
  for (auto _ : state) {
    f->codes(b.planes.data(), b.codes.data(), kW, kH);
    benchmark::DoNotOptimize(b.codes.data());
  }
}

void BM_FirstScaleOctaveOne(benchmark::State& state, const KernelForms* f) {
  Buffers b;
  for (auto _ : state) {
    f->firstScale(b.work.data(), kW >> 1, kH >> 1, 1, b.image.data(), kW, kH);
    benchmark::DoNotOptimize(b.work.data());
  }
}

void BM_HalfScale(benchmark::State& state, const KernelForms* f) {
  Buffers b;
  b.work = b.image;
  for (auto _ : state) {
    // In place, so each pass halves what the last one left; the work is the same.
    f->halfScale(b.work.data(), kW >> 1, kH >> 1, kW, kH, 1);
    benchmark::DoNotOptimize(b.work.data());
  }
}

void BM_BilinearResize(benchmark::State& state, const KernelForms* f) {
  Buffers b;
  for (auto _ : state) {
    f->resize(b.image.data(), b.scaled.data(), kW, kH, 338, 253);  // scale 1
    benchmark::DoNotOptimize(b.scaled.data());
  }
}

// Every kernel call of a 427 x 320 detection, in the detector's order: octave images by
// halving, the two bilinear steps of each octave, and the planes and codes of every scale.
void BM_PyramidKernels(benchmark::State& state, const KernelForms* f) {
  Buffers b;
  const float factors[3] = {1.0f, 1.2599200010299683f, 1.5873984098434448f};
  for (auto _ : state) {
    b.work = b.image;
    int prevW = kW, prevH = kH;
    for (int s = 0; s <= 12; ++s) {
      const int octave = s / 3, step = s % 3;
      const float scale = static_cast<float>(1 << octave) * factors[step];
      const int sw = static_cast<int>(static_cast<float>(kW) / scale);
      const int sh = static_cast<int>(static_cast<float>(kH) / scale);
      const int ow = kW >> octave, oh = kH >> octave;
      if (s > 0 && step == 0) {
        f->halfScale(b.work.data(), ow, oh, prevW, prevH, 1);
        prevW = ow;
        prevH = oh;
      }
      const uint8_t* scaled = b.work.data();
      if (step != 0) {
        f->resize(b.work.data(), b.scaled.data(), ow, oh, sw, sh);
        scaled = b.scaled.data();
      }
      f->planes(b.planes.data(), scaled, sw, sh);
      f->codes(b.planes.data(), b.codes.data(), sw, sh);
    }
    benchmark::DoNotOptimize(b.codes.data());
  }
}

#if PELLUCOR_HAVE_VECTOR
#define FACE_KERNEL_BENCHMARK(name)                 \
  BENCHMARK_CAPTURE(name, portable, &kPortable); \
  BENCHMARK_CAPTURE(name, vector, &kVector)
#else
#define FACE_KERNEL_BENCHMARK(name) BENCHMARK_CAPTURE(name, portable, &kPortable)
#endif

FACE_KERNEL_BENCHMARK(BM_FeaturePlanes);
FACE_KERNEL_BENCHMARK(BM_LabCodes);
FACE_KERNEL_BENCHMARK(BM_FirstScaleOctaveOne);
FACE_KERNEL_BENCHMARK(BM_HalfScale);
FACE_KERNEL_BENCHMARK(BM_BilinearResize);
FACE_KERNEL_BENCHMARK(BM_PyramidKernels);

}  // namespace

BENCHMARK_MAIN();
