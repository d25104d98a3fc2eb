/*
 * Computes the three feature planes with NEON in groups of 16 and 8 pixels. The image is first
 * widened as one run of bytes; the difference planes then go row by row, with single pixels only
 * where a row is too narrow for a group.
 */
#include "facedetect/face_kernels.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstddef>

#include "facedetect/face_kernel_pixels.h"
#include "kernels/pellucor_neon.h"

namespace {

// Stores 2 |da + bc| and 2 |da - bc|, with da = d - a and bc = b - c as 16-bit differences.
inline void storeHaar(uint16_t* plane1, uint16_t* plane2, int16x8_t da, int16x8_t bc) {
  // The sum da + bc is (b + d) - (a + c), the difference (c + d) - (a + b). With a, b, c, d = 10,
  // 20, 30, 50, da is 40 and bc is -10, which stores 60 and 100. Values reach at most 1020.
  vst1q_u16(plane1, vshlq_n_u16(vreinterpretq_u16_s16(vabsq_s16(vaddq_s16(da, bc))), 1));
  vst1q_u16(plane2, vshlq_n_u16(vreinterpretq_u16_s16(vabsq_s16(vsubq_s16(da, bc))), 1));
}

// The unsigned subtraction wraps, and reading it as signed restores the difference: 10 - 30 gives
// 65516, which is -20.
inline int16x8_t diff(uint8x8_t p, uint8x8_t q) { return vreinterpretq_s16_u16(vsubl_u8(p, q)); }

// Planes 1 and 2 of 8 pixels; up and cur point at (x, y - 1) and (x, y).
inline void haar8(uint16_t* plane1, uint16_t* plane2, const uint8_t* up, const uint8_t* cur) {
  const uint8x8_t a = vld1_u8(up - 1), b = vld1_u8(up);
  const uint8x8_t c = vld1_u8(cur - 1), d = vld1_u8(cur);
  storeHaar(plane1, plane2, diff(d, a), diff(b, c));
}

inline void haar16(uint16_t* plane1, uint16_t* plane2, const uint8_t* up, const uint8_t* cur) {
  const uint8x16_t a = vld1q_u8(up - 1), b = vld1q_u8(up);
  const uint8x16_t c = vld1q_u8(cur - 1), d = vld1q_u8(cur);
  storeHaar(plane1, plane2, diff(vget_low_u8(d), vget_low_u8(a)),
            diff(vget_low_u8(b), vget_low_u8(c)));
  storeHaar(plane1 + 8, plane2 + 8, diff(vget_high_u8(d), vget_high_u8(a)),
            diff(vget_high_u8(b), vget_high_u8(c)));
}

inline void widen16(uint16_t* out, const uint8_t* in) {
  const uint8x16_t v = vld1q_u8(in);
  vst1q_u16(out, vmovl_u8(vget_low_u8(v)));
  vst1q_u16(out + 8, vmovl_u8(vget_high_u8(v)));
}

}  // namespace

void FDZQM16_GetBlockSumHaarData_All_arm_neon_vector(uint16_t* planes, const uint8_t* image, int w,
                                                      int h) {
  if (w <= 0 || h <= 0) return;
  const size_t n = static_cast<size_t>(w) * h;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) widen16(planes + i, image + i);
  if (i < n) {
    // With n = 20 the last group covers 4 to 19, rewriting 4 to 15 with the same values.
    if (n >= 16) {
      widen16(planes + n - 16, image + n - 16);
    } else {
      for (; i < n; ++i) planes[i] = image[i];
    }
  }
  uint16_t* plane1 = planes + n;
  uint16_t* plane2 = planes + 2 * n;
  for (int y = 1; y < h; ++y) {
    const uint8_t* up = image + (y - 1) * w;
    const uint8_t* cur = up + w;
    uint16_t* q1 = plane1 + y * w;
    uint16_t* q2 = plane2 + y * w;
    int x = 1;
    for (; x + 16 <= w; x += 16) haar16(q1 + x, q2 + x, up + x, cur + x);
    if (x + 8 <= w) {
      haar8(q1 + x, q2 + x, up + x, cur + x);
      x += 8;
    }
    if (x < w) {
      // Ensures w - 8 is at least 1, so the shifted group's left neighbours stay within the row.
      if (w - 1 >= 8) {
        // A last group shifted back over pixels already done; they come out the same.
        haar8(q1 + w - 8, q2 + w - 8, up + w - 8, cur + w - 8);
      } else {
        for (; x < w; ++x) facepixel::haar(plane1, plane2, image, w, x, y);
      }
    }
  }
}
#endif
