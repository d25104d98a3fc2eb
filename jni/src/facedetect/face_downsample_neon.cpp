#include "facedetect/face_kernels.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstring>

#include "facedetect/face_kernel_pixels.h"
#include "kernels/pellucor_neon.h"

namespace {

// 2 x 2 block sums of 8 outputs: rows s0 and s1 from the block's first column.
inline uint16x8_t blockSums8(const uint8_t* s0, const uint8_t* s1) {
  return vpadalq_u8(vpaddlq_u8(vld1q_u8(s0)), vld1q_u8(s1));
}

// Truncated 2 x 2 means of 16 outputs.
inline void mean16(uint8_t* out, const uint8_t* s0, const uint8_t* s1) {
  const uint16x8_t lo = blockSums8(s0, s1);
  const uint16x8_t hi = blockSums8(s0 + 16, s1 + 16);
  vst1q_u8(out, vcombine_u8(vshrn_n_u16(lo, 2), vshrn_n_u16(hi, 2)));
}

inline void mean8(uint8_t* out, const uint8_t* s0, const uint8_t* s1) {
  vst1_u8(out, vshrn_n_u16(blockSums8(s0, s1), 2));
}

void meansOfOctaveOne(uint8_t* dst, int dstW, int dstH, const uint8_t* src, int srcW) {
  for (int y = 0; y < dstH; ++y) {
    const uint8_t* s0 = src + 2 * y * srcW;
    const uint8_t* s1 = s0 + srcW;
    uint8_t* out = dst + y * dstW;
    if (dstW >= 16) {
      int x = 0;
      for (; x + 16 <= dstW; x += 16) mean16(out + x, s0 + 2 * x, s1 + 2 * x);
      // A last group shifted back over outputs already done (dst is not src).
      if (x < dstW) mean16(out + dstW - 16, s0 + 2 * (dstW - 16), s1 + 2 * (dstW - 16));
    } else if (dstW >= 8) {
      mean8(out, s0, s1);
      if (dstW > 8) mean8(out + dstW - 8, s0 + 2 * (dstW - 8), s1 + 2 * (dstW - 8));
    } else {
      for (int x = 0; x < dstW; ++x) out[x] = facepixel::halfMean(src, srcW, x, y, 2);
    }
  }
}

inline uint8x8_t shiftNarrow(uint16x8_t sum, int power) {
  if (power == 1) return vshrn_n_u16(sum, 2);
  return vmovn_u16(vshlq_u16(sum, vdupq_n_s16(static_cast<int16_t>(-2 * power))));
}

}  // namespace

void DownSampleImage2_FirstScale_arm_neon_vector(uint8_t* dst, int dstW, int dstH, int octave,
                                                 const uint8_t* src, int srcW, int srcH) {
  if (octave < 0 || octave > 7) return;
  if (octave == 0) {
    for (int y = 0; y < dstH; ++y) std::memcpy(dst + y * dstW, src + y * srcW, dstW);
  } else if (octave == 1) {
    meansOfOctaveOne(dst, dstW, dstH, src, srcW);
  } else {
    // Larger octaves are plain box sums.
    DownSampleImage2_FirstScale_arm_neon_portable(dst, dstW, dstH, octave, src, srcW, srcH);
  }
}

void DownSampleImage2_HalfScale_arm_neon_vector(uint8_t* image, int dstW, int dstH, int srcW,
                                                int /*srcH*/, int power) {
  if (power < 0 || power > 7) return;
  // In place: 16, then 8, then single outputs, never a group shifted back, so no group reads
  // a byte that an earlier store overwrote.
  for (int y = 0; y < dstH; ++y) {
    const uint8_t* s0 = image + 2 * y * srcW;
    const uint8_t* s1 = s0 + srcW;
    uint8_t* out = image + y * dstW;
    int x = 0;
    for (; x + 16 <= dstW; x += 16) {
      const uint16x8_t lo = blockSums8(s0 + 2 * x, s1 + 2 * x);
      const uint16x8_t hi = blockSums8(s0 + 2 * x + 16, s1 + 2 * x + 16);
      vst1q_u8(out + x, vcombine_u8(shiftNarrow(lo, power), shiftNarrow(hi, power)));
    }
    if (x + 8 <= dstW) {
      vst1_u8(out + x, shiftNarrow(blockSums8(s0 + 2 * x, s1 + 2 * x), power));
      x += 8;
    }
    for (; x < dstW; ++x) out[x] = facepixel::halfMean(image, srcW, x, y, 2 * power);
  }
}
#endif
