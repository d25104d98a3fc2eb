// The steps of vl_dsift_process, each with a portable and (in vector builds) a vector form that
// give the same bits, and the fixed-point helpers they share.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "phow/dsift.h"

namespace phow_detail {

constexpr float kQuarterPi = 0x1.921fb6p-1f;
constexpr float kThreeQuarterPi = 0x1.2d97c8p+1f;
constexpr float kTwoPi = 0x1.921fb6p+2f;
constexpr float kFourOverPi = 0x1.45f306p+0f;  // the four-pixel form's 8 / (2 pi)
constexpr double kOneOverTwoPi = 0.15915494309189535;
constexpr float kEpsilon = 0x1p-23f;
constexpr float kClampFraction = 0x1.99999ap-3f;  // 0.2
// The smallest float at or above 1e-8: for float v, v < kTinyFloat exactly when
// (double)v < 1e-8.
constexpr float kTinyFloat = 0x1.5798f0p-27f;
constexpr uint32_t kInvSqrtMagic = 0x5F3759DFu;

inline float floatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

inline uint32_t bitsOfFloat(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// 1 / sqrt(v): the bit-pattern estimate and two Newton steps y (1.5 - 0.5 v y^2), the product
// 0.5 v y^2 taken left to right as ((0.5 v) y) y (the order is a choice: it moves the last bit).
inline float fastInvSqrt(float v) {
  const float half = 0.5f * v;
  float y = floatFromBits(kInvSqrtMagic - (bitsOfFloat(v) >> 1));
  y = y * (1.5f - half * y * y);
  y = y * (1.5f - half * y * y);
  return y;
}

inline float fastSqrt(float v) {
  return static_cast<double>(v) < 1e-8 ? 0.0f : v * fastInvSqrt(v);
}

// Angle of (gx, gy) in [0, 2 pi] by the polynomial arc tangent; 0.1821 r^2 is taken left to
// right as (0.1821 r) r, like the Newton steps.
inline float fastAtan2(float gy, float gx) {
  const float ay = std::fabs(gy) + kEpsilon;
  float r, base;
  if (gx >= 0.0f) {
    r = (gx - ay) / (gx + ay);
    base = kQuarterPi;
  } else {
    r = (gx + ay) / (ay - gx);
    base = kThreeQuarterPi;
  }
  float a = base + (0.1821f * r * r - 0.9675f) * r;
  if (gy < 0.0f) a = -a;
  while (a > kTwoPi) a -= kTwoPi;
  while (a < 0.0f) a += kTwoPi;
  return a;
}

inline int16_t lowSixteenBits(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// Magnitude times 256, split between the two orientation planes around its angle, at one pixel.
// The four-pixel groups bin the angle by the single-precision 4 / pi, single pixels by the
// double-precision 8 / (2 pi).
inline void writePixelGradient(int16_t* const* planes, size_t index, float gx, float gy,
                               bool fourPixelForm) {
  const float m2 = gx * gx + gy * gy;
  const int32_t mag = static_cast<double>(m2) < 1e-8
                          ? 0
                          : static_cast<int32_t>((256.0f * m2) * fastInvSqrt(m2) + 0.5f);
  const float a = fastAtan2(gy, gx);
  const float nt = fourPixelForm
                       ? a * kFourOverPi
                       : static_cast<float>(static_cast<double>(a) * 8.0 * kOneOverTwoPi);
  const int32_t bin = static_cast<int32_t>(nt);  // nt >= 0: truncation is the floor
  const float rho = nt - static_cast<float>(bin);
  const float m = static_cast<float>(mag);
  const int32_t low = static_cast<int32_t>((1.0f - rho) * m + 0.5f);
  const int32_t high = static_cast<int32_t>(rho * m + 0.5f);
  planes[bin & 7][index] = lowSixteenBits(low);
  planes[(bin + 1) & 7][index] = lowSixteenBits(high);
}

// One image row with its neighbours for the vertical differences.
struct GradientRow {
  const float* row;
  const float* above;  // the row itself in the top row
  const float* below;  // the row itself in the bottom row
  float gyScale;       // 0.5 inside; the one-sided differences at the borders are not halved

  GradientRow(const float* image, int y, int width, int height)
      : row(image + static_cast<size_t>(y) * width),
        above(y == 0 ? row : row - width),
        below(y == height - 1 ? row : row + width),
        gyScale(y > 0 && y < height - 1 ? 0.5f : 1.0f) {}

  // Halving is exact, so multiplying the border differences by 1 changes nothing.
  float gy(int x) const { return (below[x] - above[x]) * gyScale; }
};

// Sets pixels index .. index + count - 1 of all eight planes to 0.
inline void clearPlanePixels(int16_t* const* planes, size_t index, int count) {
  for (int t = 0; t < 8; ++t) std::memset(planes[t] + index, 0, count * sizeof(int16_t));
}

// Visits every pixel of image row y, whose values go to planes[t][base .. base + width - 1]: the
// first and last columns by the one-sided difference, interior groups of four starting at
// x = 1, 5, 9, ... as long as the group ends by column width - 2 (two groups at a time through
// eightPixels(planes, index, row, x) while both fit, then fourPixels), the remaining interior
// pixels one at a time. With ClearOthers the planes need not be zero beforehand: eightPixels
// writes all eight planes of its pixels, and every other pixel is cleared before its two planes
// are written.
template <bool ClearOthers, typename EightPixels, typename FourPixels>
void computeGradientRow(int16_t* const* planes, size_t base, const float* image, int width,
                        int height, int y, EightPixels eightPixels, FourPixels fourPixels) {
  const GradientRow r(image, y, width, height);
  const float* row = r.row;
  if (ClearOthers) clearPlanePixels(planes, base, 1);
  writePixelGradient(planes, base, row[1] - row[0], r.gy(0), false);
  int x = 1;
  for (; x + 7 <= width - 2; x += 8) eightPixels(planes, base + x, r, x);
  if (ClearOthers && x < width) clearPlanePixels(planes, base + x, width - x);
  for (; x + 3 <= width - 2; x += 4) fourPixels(planes, base + x, r, x);
  for (; x <= width - 2; ++x) {
    writePixelGradient(planes, base + x, (row[x + 1] - row[x - 1]) * 0.5f, r.gy(x), false);
  }
  writePixelGradient(planes, base + width - 1, row[width - 1] - row[width - 2], r.gy(width - 1),
                     false);
}

// computeGradientRow over every row of the image, into planes of width x height.
template <bool ClearOthers, typename EightPixels, typename FourPixels>
void computeGradientPlanes(int16_t* const* planes, const float* image, int width, int height,
                           EightPixels eightPixels, FourPixels fourPixels) {
  for (int y = 0; y < height; ++y) {
    computeGradientRow<ClearOthers>(planes, static_cast<size_t>(y) * width, image, width, height,
                                    y, eightPixels, fourPixels);
  }
}

// Frames of one process call: numFramesX across, numFramesY down, frame (i, j) starting at
// (minX + i stepX, minY + j stepY); bins of binSizeX x binSizeY.
struct DsiftGrid {
  int width;
  int numFramesX;
  int numFramesY;
  int minX;
  int minY;
  int stepX;
  int stepY;
  int binSizeX;
  int binSizeY;
};

// Fills the eight orientation planes of width x height values from the image gradient: at every
// pixel two planes receive the shares of its magnitude and the other six 0.
void _vl_dsift_compute_gradient_planes_portable(int16_t* const* planes, const float* image,
                                                int width, int height);
// The same for image row y alone, into eight rows of width values.
void _vl_dsift_compute_gradient_row_portable(int16_t* const* rows, const float* image, int width,
                                             int height, int y);
// Writes value orientation + 8 bx + 32 by of every frame's descriptor: the bin weight times
// the smoothed plane at the bin centre. (The vector form keeps its own order of the values
// until its finishing step.)
void _vl_dsift_sample_orientation_portable(const DsiftGrid& grid, const int16_t* smoothed,
                                           const float* binWeights, int orientation,
                                           float* descriptors);
// Sets each frame's norm and normalises, clamps and renormalises its 128 values.
void _vl_dsift_normalize_descriptors_portable(float* descriptors, VlDsiftFrame* frames,
                                              int numFrames, float inverseFrameArea);
// After all orientations are sampled: the descriptors of the grid in descriptor order,
// normalised.
void _vl_dsift_finish_descriptors_portable(const DsiftGrid& grid, float* descriptors,
                                           VlDsiftFrame* frames, float inverseFrameArea);
// _vl_dsift_finish_descriptors_portable, then each descriptor to its ordered bytes as by
// descriptorToOrderedBytes (bytes: 128 per frame, in frame order).
void _vl_dsift_finish_to_bytes_portable(const DsiftGrid& grid, float* descriptors,
                                        VlDsiftFrame* frames, float inverseFrameArea,
                                        unsigned char* bytes);
#if PELLUCOR_HAVE_VECTOR
// The same from the order _vl_dsift_sample_orientation_vector writes; each full group of eight
// frames goes to its bytes without its normalised values being stored.
void _vl_dsift_finish_to_bytes_vector(const DsiftGrid& grid, float* descriptors,
                                      VlDsiftFrame* frames, float inverseFrameArea,
                                      unsigned char* bytes);
void _vl_dsift_normalize_group_to_bytes_vector(const float* group, VlDsiftFrame* frames,
                                               float inverseFrameArea, unsigned char* bytes);
void _vl_dsift_compute_gradient_planes_vector(int16_t* const* planes, const float* image,
                                              int width, int height);
void _vl_dsift_compute_gradient_row_vector(int16_t* const* rows, const float* image, int width,
                                           int height, int y);
void _vl_dsift_sample_orientation_vector(const DsiftGrid& grid, const int16_t* smoothed,
                                         const float* binWeights, int orientation,
                                         float* descriptors);
void _vl_dsift_normalize_descriptors_vector(float* descriptors, VlDsiftFrame* frames,
                                            int numFrames, float inverseFrameArea);
void _vl_dsift_finish_descriptors_vector(const DsiftGrid& grid, float* descriptors,
                                         VlDsiftFrame* frames, float inverseFrameArea);
#endif

// Mean of the Gaussian bin weighting over the 2 binSize - 1 pixels of bin binIndex.
float _vl_dsift_bin_window_mean(int binSize, int numBins, int binIndex, double windowSize);

// The frames of a filter's geometry; its 16 bin weights (bx + 4 by); the centres of frame row j
// (the scale slot and the norm are left as they are); 1 / (frameSizeX frameSizeY).
DsiftGrid _vl_dsift_grid(const VlDsiftFilter_& filter);
void _vl_dsift_bin_weights(const VlDsiftFilter_& filter, float* weights);
void _vl_dsift_place_frames(const VlDsiftFilter_& filter, int j, VlDsiftFrame* frames);
float _vl_dsift_inverse_frame_area(const VlDsiftFilter_& filter);

}  // namespace phow_detail
