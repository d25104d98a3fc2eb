#include "phow/descriptor_bytes.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstdint>

#include "kernels/pellucor_neon.h"

namespace {

// Four values to 32-bit integers: multiply, minimum, truncating conversion.
[[gnu::always_inline]] inline int32x4_t fourTruncated(const float* values) {
  return vcvtq_s32_f32(vminq_f32(vmulq_n_f32(vld1q_f32(values), 512.0f), vdupq_n_f32(255.0f)));
}

// Eight values from each of first and second to sixteen bytes: the conversion above and two
// saturating narrowings (negative values and NaN give 0).
[[gnu::always_inline]] inline uint8x16_t sixteenBytes(const float* first, const float* second) {
  const int16x8_t lo = vcombine_s16(vqmovn_s32(fourTruncated(first)),
                                    vqmovn_s32(fourTruncated(first + 4)));
  const int16x8_t hi = vcombine_s16(vqmovn_s32(fourTruncated(second)),
                                    vqmovn_s32(fourTruncated(second + 4)));
  return vcombine_u8(vqmovun_s16(lo), vqmovun_s16(hi));
}

// The eight orientations of one bin in output order: t = 2, 1, 0, 7, 6, 5, 4, 3, that is the
// bin reversed and rotated by five.
inline uint8x8_t mirrorOrientations(uint8x8_t bin) {
  const uint8x8_t reversed = vrev64_u8(bin);
  return vext_u8(reversed, reversed, 5);
}

}  // namespace

void descriptorToBytes_vector(const float* values, unsigned char* bytes, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) vst1q_u8(bytes + i, sixteenBytes(values + i, values + i + 8));
  if (i < count) descriptorToBytes_portable(values + i, bytes + i, count - i);
}

// Output columns 32 bx + 8 by .. + 15 hold the bins (bx, by) and (bx, by + 1), which the filter
// keeps 32 values apart.
void descriptorToOrderedBytes_vector(const float* values, unsigned char* bytes) {
  for (int bx = 0; bx < 4; ++bx) {
    for (int by = 0; by < 4; by += 2) {
      const float* first = values + 8 * bx + 32 * by;
      const uint8x16_t b = sixteenBytes(first, first + 32);
      vst1q_u8(bytes + 32 * bx + 8 * by, vcombine_u8(mirrorOrientations(vget_low_u8(b)),
                                                     mirrorOrientations(vget_high_u8(b))));
    }
  }
}
#endif
