// One output value of each face-detector kernel: the portable forms loop over these, and the
// vector forms use them for the positions their vector groups do not cover.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace facepixel {

// Planes 1 and 2 at (x, y), x >= 1, y >= 1, of the 2 x 2 block a b / c d ending there.
inline void haar(uint16_t* plane1, uint16_t* plane2, const uint8_t* image, int w, int x, int y) {
  const uint8_t* up = image + (y - 1) * w + x;
  const uint8_t* cur = image + y * w + x;
  const int a = up[-1], b = up[0], c = cur[-1], d = cur[0];
  const int i = y * w + x;
  plane1[i] = static_cast<uint16_t>(2 * std::abs((b + d) - (a + c)));
  plane2[i] = static_cast<uint16_t>(2 * std::abs((c + d) - (a + b)));
}

// Census code of the 3 x 3 block whose top-left value is (x, y): bit k set when neighbour k,
// clockwise from the upper left, is strictly greater than the centre.
inline uint8_t labCode(const uint16_t* plane, int w, int x, int y) {
  const uint16_t* r0 = plane + y * w + x;
  const uint16_t* r1 = r0 + w;
  const uint16_t* r2 = r1 + w;
  const uint16_t c = r1[1];
  return static_cast<uint8_t>((r0[0] > c) | (r0[1] > c) << 1 | (r0[2] > c) << 2 | (r1[2] > c) << 3 |
                              (r2[2] > c) << 4 | (r2[1] > c) << 5 | (r2[0] > c) << 6 |
                              (r1[0] > c) << 7);
}

// Truncated mean of the k x k block of src whose top-left value is (k x, k y); k = 1 << octave.
inline uint8_t boxMean(const uint8_t* src, int srcW, int octave, int x, int y) {
  const int k = 1 << octave;
  const uint8_t* p = src + static_cast<long>(k) * y * srcW + static_cast<long>(k) * x;
  uint32_t sum = 0;
  for (int i = 0; i < k; ++i, p += srcW)
    for (int j = 0; j < k; ++j) sum += p[j];
  return static_cast<uint8_t>(sum >> (2 * octave));
}

// The 2 x 2 block sum at (2 x, 2 y) of an image with row stride srcW, shifted right.
inline uint8_t halfMean(const uint8_t* image, int srcW, int x, int y, int shift) {
  const uint8_t* p = image + 2 * y * srcW + 2 * x;
  const unsigned sum = p[0] + p[1] + p[srcW] + p[srcW + 1];
  return static_cast<uint8_t>(sum >> shift);
}

// Column and row steps of the 8.8 fixed-point resize, by integer division.
struct ResizeSteps {
  int x, y;
};
inline ResizeSteps resizeSteps(int srcW, int srcH, int dstW, int dstH) {
  return {(srcW * 256) / (dstW > 1 ? dstW : 1), (srcH * 256) / (dstH > 1 ? dstH : 1)};
}

// Source row and fraction of output row y. Only the row is clamped; fy keeps its value.
inline int resizeSourceRow(int y, int yStep, int srcH, int* fy) {
  const int Y = y * yStep;
  *fy = Y & 255;
  return (Y >> 8) < srcH - 2 ? (Y >> 8) : srcH - 2;
}

// One bilinear output: fx, fy the 8-bit fractions, row0/row1 the two source rows, sx the column.
inline uint8_t bilinear(const uint8_t* row0, const uint8_t* row1, int sx, int fx, int fy) {
  const int w00 = ((256 - fx) * (256 - fy)) >> 8;
  const int w01 = (fx * (256 - fy)) >> 8;
  const int w10 = ((256 - fx) * fy) >> 8;
  const int w11 = (fx * fy) >> 8;
  return static_cast<uint8_t>(
      (w00 * row0[sx] + w01 * row0[sx + 1] + w10 * row1[sx] + w11 * row1[sx + 1]) >> 8);
}

}  // namespace facepixel
