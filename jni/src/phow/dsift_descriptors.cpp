/*
 * Samples smoothed orientation planes into 128-value descriptors and normalises them in scalar
 * code. Each sampling call fills 16 values per frame for one orientation, so all eight
 * orientations must be sampled before a finishing function runs. Finishing works in place,
 * replacing the sampled values with normalised ones, and one form then derives the bytes from
 * those.
 */
#include <cmath>

#include "phow/descriptor_bytes.h"
#include "phow/dsift_kernels.h"

namespace phow_detail {

float _vl_dsift_bin_window_mean(int binSize, int numBins, int binIndex, double windowSize) {
  const float inverseWidth = 1.0f / (static_cast<float>(binSize) * static_cast<float>(windowSize));
  // Offset of the bin centre from the middle of the bins, in pixels: with binSize 5 and 4 bins,
  // bin 0 gives 5 (0 - 1.5) = -7.5 and bin 3 gives 7.5. As u runs symmetrically about 0, both get
  // the same mean up to rounding.
  const float delta = static_cast<float>(binSize) *
                      (static_cast<float>(binIndex) - static_cast<float>(numBins - 1) / 2.0f);
  float acc = 0.0f;
  for (int u = 1 - binSize; u <= binSize - 1; ++u) {
    const float z = (static_cast<float>(u) - delta) * inverseWidth;
    acc += std::exp(-0.5f * z * z);
  }
  return acc / static_cast<float>(2 * binSize - 1);
}

void _vl_dsift_sample_orientation_portable(const DsiftGrid& g, const int16_t* smoothed,
                                           const float* binWeights, int orientation,
                                           float* descriptors) {
  for (int by = 0; by < 4; ++by) {
    for (int bx = 0; bx < 4; ++bx) {
      const float w = binWeights[4 * by + bx];
      // Orientation 3 of bin bx = 2, by = 1 goes to slot 3 + 16 + 32 = 51, weighted by
      // binWeights[6].
      const int slot = orientation + 8 * bx + 32 * by;
      for (int j = 0; j < g.numFramesY; ++j) {
        const int16_t* row = smoothed +
                             static_cast<size_t>(g.minY + j * g.stepY + by * g.binSizeY) * g.width +
                             g.minX + bx * g.binSizeX;
        float* out = descriptors + static_cast<size_t>(j) * g.numFramesX * 128 + slot;
        for (int i = 0; i < g.numFramesX; ++i) {
          out[static_cast<size_t>(i) * 128] = w * static_cast<float>(row[i * g.stepX]);
        }
      }
    }
  }
}

namespace {

// The per-frame sums run in eight lanes (lane l takes values l, l + 8, ...), reduced as the
// vector form reduces its two 4-lane registers.
struct EightLanes {
  float v[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

  // Float addition is not associative, so another grouping could change the last bit and break
  // equality with the vector form.
  float reduce() const {
    const float s0 = v[0] + v[4], s1 = v[1] + v[5], s2 = v[2] + v[6], s3 = v[3] + v[7];
    const float p0 = s0 + s2, p1 = s1 + s3;
    return p0 + p1;
  }
};

}  // namespace

void _vl_dsift_normalize_descriptors_portable(float* descriptors, VlDsiftFrame* frames,
                                              int numFrames, float inverseFrameArea) {
  for (int k = 0; k < numFrames; ++k) {
    float* d = descriptors + static_cast<size_t>(k) * 128;
    EightLanes sum, squares;
    for (int i = 0; i < 128; i += 8) {
      for (int l = 0; l < 8; ++l) {
        const float v = d[i + l];
        sum.v[l] = sum.v[l] + v;
        const float sq = v * v;
        squares.v[l] = squares.v[l] + sq;
      }
    }
    const float q = squares.reduce();
    frames[k].norm = static_cast<double>(sum.reduce() * inverseFrameArea);

    // Clamp at 0.2 of the norm taken before normalising; the clamped values correct the sum of
    // squares instead of a second summation.
    const float c = kClampFraction * (fastSqrt(q) + kEpsilon);
    const float cc = c * c;
    EightLanes correction;
    for (int i = 0; i < 128; i += 8) {
      for (int l = 0; l < 8; ++l) {
        const float v = d[i + l];
        const float vv = v * v;
        // With a single nonzero value 10, q = 100 and c is about 2, so delta is about 4 - 100 =
        // -96 and q2 about 4; the factor near 0.5 then takes the clamped 2 to 1.
        const float delta = v > c ? cc - vv : 0.0f;
        correction.v[l] = correction.v[l] + delta;
        d[i + l] = v > c ? c : v;
      }
    }
    const float q2 = q + correction.reduce();
    // kEpsilon keeps an all-zero descriptor at 0: the factor is then 2^23, where 1 / 0 would turn
    // the values into NaN.
    const float factor = 1.0f / (fastSqrt(q2) + kEpsilon);
    for (int i = 0; i < 128; ++i) d[i] = d[i] * factor;
  }
}

void _vl_dsift_finish_descriptors_portable(const DsiftGrid& grid, float* descriptors,
                                           VlDsiftFrame* frames, float inverseFrameArea) {
  // Frames lie row after row without gaps, so the grid reduces to one run of descriptors.
  _vl_dsift_normalize_descriptors_portable(descriptors, frames,
                                           grid.numFramesX * grid.numFramesY, inverseFrameArea);
}

void _vl_dsift_finish_to_bytes_portable(const DsiftGrid& grid, float* descriptors,
                                        VlDsiftFrame* frames, float inverseFrameArea,
                                        unsigned char* bytes) {
  _vl_dsift_finish_descriptors_portable(grid, descriptors, frames, inverseFrameArea);
  const size_t n = static_cast<size_t>(grid.numFramesX) * grid.numFramesY;
  for (size_t k = 0; k < n; ++k) descriptorToOrderedBytes_portable(descriptors + k * 128, bytes + k * 128);
}

}  // namespace phow_detail
