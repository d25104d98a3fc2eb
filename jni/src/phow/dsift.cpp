#include "phow/dsift.h"

#include <cmath>
#include <cstdlib>

#include "kernels/kernel_form.h"
#include "phow/dsift_kernels.h"
#include "phow/imconvcol.h"

using namespace phow_detail;

namespace {

using SmoothFn = int (*)(int16_t*, unsigned, const int16_t*, unsigned, unsigned, unsigned,
                         unsigned, unsigned, unsigned);

// One form of every step of vl_dsift_process.
struct DsiftKernels {
  void (*gradient)(int16_t* const*, const float*, int, int);
  SmoothFn smooth;
  void (*sample)(const DsiftGrid&, const int16_t*, const float*, int, float*);
  void (*finish)(const DsiftGrid&, float*, VlDsiftFrame*, float);
};

int framesAlong(int boundMin, int boundMax, int numBins, int binSize, int step) {
  const int range = boundMax - boundMin - (numBins - 1) * binSize;
  return range >= 0 ? range / step + 1 : 0;
}

void freeFrameBuffers(VlDsiftFilter_* f) {
  std::free(f->frames);
  std::free(f->descriptors);
  if (f->gradientPlanes != nullptr) {
    for (int t = 0; t < f->planeCapacity; ++t) std::free(f->gradientPlanes[t]);
    std::free(f->gradientPlanes);
  }
  f->frames = nullptr;
  f->descriptors = nullptr;
  f->gradientPlanes = nullptr;
  f->descriptorCapacity = 0;
  f->frameCapacity = 0;
  f->planeCapacity = 0;
}

// malloc for a request that may be empty: an empty request is no failure and gives null.
void* allocateOrFail(size_t bytes, bool* ok) {
  if (bytes == 0) return nullptr;
  void* p = std::malloc(bytes);
  if (p == nullptr) *ok = false;
  return p;
}

bool allocateFrameBuffers(VlDsiftFilter_* f) {
  freeFrameBuffers(f);
  const size_t n = static_cast<size_t>(f->numFrames);
  const size_t planeBytes = static_cast<size_t>(f->imageWidth) * f->imageHeight * sizeof(int16_t);
  bool ok = true;
  f->frames = static_cast<VlDsiftFrame*>(allocateOrFail(n * sizeof(VlDsiftFrame), &ok));
  f->descriptors = static_cast<float*>(allocateOrFail(n * f->descriptorSize * sizeof(float), &ok));
  f->gradientPlanes = static_cast<int16_t**>(std::calloc(f->numOrientations, sizeof(int16_t*)));
  if (f->gradientPlanes == nullptr) {
    ok = false;
  } else {
    f->planeCapacity = f->numOrientations;  // lets freeFrameBuffers release a partial set
    for (int t = 0; t < f->numOrientations; ++t) {
      f->gradientPlanes[t] = static_cast<int16_t*>(allocateOrFail(planeBytes, &ok));
    }
  }
  if (!ok) {
    freeFrameBuffers(f);
    return false;
  }
  f->descriptorCapacity = f->descriptorSize;
  f->frameCapacity = f->numFrames;
  return true;
}

}  // namespace

namespace phow_detail {

DsiftGrid _vl_dsift_grid(const VlDsiftFilter_& f) {
  return DsiftGrid{f.imageWidth,
                   framesAlong(f.boundMinX, f.boundMaxX, f.numBinsX, f.binSizeX, f.frameStepX),
                   framesAlong(f.boundMinY, f.boundMaxY, f.numBinsY, f.binSizeY, f.frameStepY),
                   f.boundMinX,
                   f.boundMinY,
                   f.frameStepX,
                   f.frameStepY,
                   f.binSizeX,
                   f.binSizeY};
}

void _vl_dsift_bin_weights(const VlDsiftFilter_& f, float* weights) {
  float meanX[4], meanY[4];
  for (int b = 0; b < 4; ++b) {
    meanX[b] = _vl_dsift_bin_window_mean(f.binSizeX, f.numBinsX, b, f.windowSize);
    meanY[b] = _vl_dsift_bin_window_mean(f.binSizeY, f.numBinsY, b, f.windowSize);
  }
  for (int by = 0; by < 4; ++by) {
    for (int bx = 0; bx < 4; ++bx) {
      weights[4 * by + bx] =
          (static_cast<float>(f.binSizeX) * (meanY[by] * static_cast<float>(f.binSizeY))) *
          meanX[bx];
    }
  }
}

void _vl_dsift_place_frames(const VlDsiftFilter_& f, int j, VlDsiftFrame* frames) {
  const DsiftGrid grid = _vl_dsift_grid(f);
  const float halfX = 0.5f * static_cast<float>(f.binSizeX) * static_cast<float>(f.numBinsX - 1);
  const float halfY = 0.5f * static_cast<float>(f.binSizeY) * static_cast<float>(f.numBinsY - 1);
  for (int i = 0; i < grid.numFramesX; ++i) {
    VlDsiftFrame& fr = frames[j * grid.numFramesX + i];
    fr.x = static_cast<double>(static_cast<float>(f.boundMinX + i * f.frameStepX) + halfX);
    fr.y = static_cast<double>(static_cast<float>(f.boundMinY + j * f.frameStepY) + halfY);
  }
}

float _vl_dsift_inverse_frame_area(const VlDsiftFilter_& f) {
  const int frameSizeX = f.binSizeX * (f.numBinsX - 1) + 1;
  const int frameSizeY = f.binSizeY * (f.numBinsY - 1) + 1;
  return 1.0f / static_cast<float>(frameSizeX * frameSizeY);
}

}  // namespace phow_detail

namespace {

int processWith(VlDsiftFilter_* f, const float* image, const DsiftKernels& k) {
  const int width = f->imageWidth;
  const int height = f->imageHeight;
  if (width < 2 || height < 2) return -1;
  _vl_dsift_update_buffers(f);
  if (f->descriptorSize != f->descriptorCapacity || f->numOrientations != f->planeCapacity ||
      f->numFrames != f->frameCapacity) {
    if (!allocateFrameBuffers(f)) return -1;
  }
  // The gradient step sets every plane element, the zeros included.
  k.gradient(f->gradientPlanes, image, width, height);

  const DsiftGrid grid = _vl_dsift_grid(*f);
  // The bin weights do not depend on the orientation: computed once per call.
  float weights[16];
  _vl_dsift_bin_weights(*f, weights);

  const unsigned flags = VL_PAD_BY_CONTINUITY | VL_TRANSPOSE;
  for (int t = 0; t < f->numOrientations; ++t) {
    if (k.smooth(f->convBuffer1, height, f->gradientPlanes[t], width, height, width,
                 f->binSizeY, 1, flags) != 0 ||
        k.smooth(f->convBuffer2, width, f->convBuffer1, height, width, height, f->binSizeX, 1,
                 flags) != 0) {
      return -1;
    }
    k.sample(grid, f->convBuffer2, weights, t, f->descriptors);
  }

  for (int j = 0; j < grid.numFramesY; ++j) _vl_dsift_place_frames(*f, j, f->frames);
  k.finish(grid, f->descriptors, f->frames, _vl_dsift_inverse_frame_area(*f));
  return 0;
}

const DsiftKernels kPortableKernels{_vl_dsift_compute_gradient_planes_portable,
                                    vl_imconvcoltri_short_portable,
                                    _vl_dsift_sample_orientation_portable,
                                    _vl_dsift_finish_descriptors_portable};
#if PELLUCOR_HAVE_VECTOR
const DsiftKernels kVectorKernels{_vl_dsift_compute_gradient_planes_vector,
                                  vl_imconvcoltri_short_vector,
                                  _vl_dsift_sample_orientation_vector,
                                  _vl_dsift_finish_descriptors_vector};
#endif

}  // namespace

VlDsiftFilter_ _vl_dsift_geometry(int imageWidth, int imageHeight) {
  VlDsiftFilter_ f;
  f.imageWidth = imageWidth;
  f.imageHeight = imageHeight;
  f.frameStepX = 5;
  f.frameStepY = 5;
  f.boundMinX = 0;
  f.boundMinY = 0;
  f.boundMaxX = imageWidth - 1;
  f.boundMaxY = imageHeight - 1;
  f.numOrientations = 8;
  f.numBinsX = 4;
  f.numBinsY = 4;
  f.binSizeX = 5;
  f.binSizeY = 5;
  f.useFlatWindow = 0;
  f.windowSize = 2.0;
  f.frames = nullptr;
  f.descriptors = nullptr;
  f.descriptorCapacity = 0;
  f.frameCapacity = 0;
  f.planeCapacity = 0;
  f.gradientPlanes = nullptr;
  f.convBuffer1 = nullptr;
  f.convBuffer2 = nullptr;
  _vl_dsift_update_buffers(&f);
  return f;
}

void _vl_dsift_set_basic(VlDsiftFilter_* f, int step, int binSize) {
  f->binSizeX = binSize;
  f->binSizeY = binSize;
  _vl_dsift_update_buffers(f);
  f->frameStepX = step;
  f->frameStepY = step;
  _vl_dsift_update_buffers(f);
}

VlDsiftFilter_* vl_dsift_new(int imageWidth, int imageHeight) {
  if (imageWidth < 1 || imageHeight < 1) return nullptr;
  VlDsiftFilter_* f = static_cast<VlDsiftFilter_*>(std::malloc(sizeof(VlDsiftFilter_)));
  if (f == nullptr) return nullptr;
  *f = _vl_dsift_geometry(imageWidth, imageHeight);
  const size_t planeBytes = static_cast<size_t>(imageWidth) * imageHeight * sizeof(int16_t);
  f->convBuffer1 = static_cast<int16_t*>(std::malloc(planeBytes));
  f->convBuffer2 = static_cast<int16_t*>(std::malloc(planeBytes));
  if (f->convBuffer1 == nullptr || f->convBuffer2 == nullptr) {
    std::free(f->convBuffer1);
    std::free(f->convBuffer2);
    std::free(f);
    return nullptr;
  }
  return f;
}

VlDsiftFilter_* vl_dsift_new_basic(int imageWidth, int imageHeight, int step, int binSize) {
  VlDsiftFilter_* f = vl_dsift_new(imageWidth, imageHeight);
  if (f == nullptr) return nullptr;
  _vl_dsift_set_basic(f, step, binSize);
  return f;
}

void _vl_dsift_update_buffers(VlDsiftFilter_* f) {
  const int nx = framesAlong(f->boundMinX, f->boundMaxX, f->numBinsX, f->binSizeX, f->frameStepX);
  const int ny = framesAlong(f->boundMinY, f->boundMaxY, f->numBinsY, f->binSizeY, f->frameStepY);
  f->numFrames = nx * ny;
  f->descriptorSize = f->numOrientations * f->numBinsX * f->numBinsY;
}

int vl_dsift_process_portable(VlDsiftFilter_* self, const float* image) {
  return processWith(self, image, kPortableKernels);
}

#if PELLUCOR_HAVE_VECTOR
int vl_dsift_process_vector(VlDsiftFilter_* self, const float* image) {
  return processWith(self, image, kVectorKernels);
}
#endif

int vl_dsift_process(VlDsiftFilter_* self, const float* image) {
  return PELLUCOR_KERNEL_FORM(vl_dsift_process)(self, image);
}

void vl_dsift_delete(VlDsiftFilter_* self) {
  if (self == nullptr) return;
  freeFrameBuffers(self);
  std::free(self->convBuffer1);
  std::free(self->convBuffer2);
  std::free(self);
}

float* _vl_dsift_new_kernel(int binSize, int numBins, int binIndex, double windowSize) {
  const int n = 2 * binSize - 1;
  float* ker = static_cast<float*>(std::malloc(static_cast<size_t>(n) * sizeof(float)));
  if (ker == nullptr) return nullptr;
  const float inverseBin = 1.0f / static_cast<float>(binSize);
  const float inverseWidth = 1.0f / (static_cast<float>(binSize) * static_cast<float>(windowSize));
  const float delta = static_cast<float>(binSize) *
                      (static_cast<float>(binIndex) - static_cast<float>(numBins - 1) / 2.0f);
  for (int u = 1 - binSize; u <= binSize - 1; ++u) {
    const float triangle = 1.0f - static_cast<float>(u < 0 ? -u : u) * inverseBin;
    float value = triangle;
    if (binIndex >= 0) {
      const float z = (static_cast<float>(u) - delta) * inverseWidth;
      value = triangle * std::exp(-0.5f * z * z);
    }
    ker[u + binSize - 1] = value;
  }
  return ker;
}
