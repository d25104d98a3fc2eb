#include "facedetect/face_kernels.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstddef>

#include "facedetect/face_kernel_pixels.h"
#include "kernels/pellucor_neon.h"

namespace {

// Eight codes, each in the top byte of its lane: every comparison mask is inserted at bit 15
// over the earlier ones shifted down, so the last (left, code bit 7) ends at bit 15 and the
// first (upper left, code bit 0) at bit 8.
inline uint16x8_t census8(const uint16_t* r0, const uint16_t* r1, const uint16_t* r2) {
  const uint16x8_t c = vld1q_u16(r1 + 1);
  uint16x8_t acc = vcgtq_u16(vld1q_u16(r0), c);
  acc = vsriq_n_u16(vcgtq_u16(vld1q_u16(r0 + 1), c), acc, 1);
  acc = vsriq_n_u16(vcgtq_u16(vld1q_u16(r0 + 2), c), acc, 1);
  acc = vsriq_n_u16(vcgtq_u16(vld1q_u16(r1 + 2), c), acc, 1);
  acc = vsriq_n_u16(vcgtq_u16(vld1q_u16(r2 + 2), c), acc, 1);
  acc = vsriq_n_u16(vcgtq_u16(vld1q_u16(r2 + 1), c), acc, 1);
  acc = vsriq_n_u16(vcgtq_u16(vld1q_u16(r2), c), acc, 1);
  acc = vsriq_n_u16(vcgtq_u16(vld1q_u16(r1), c), acc, 1);
  return acc;
}

inline void codes8(uint8_t* out, const uint16_t* r0, int w) {
  vst1_u8(out, vshrn_n_u16(census8(r0, r0 + w, r0 + 2 * w), 8));
}

inline void codes16(uint8_t* out, const uint16_t* r0, int w) {
  const uint16x8_t lo = census8(r0, r0 + w, r0 + 2 * w);
  const uint16x8_t hi = census8(r0 + 8, r0 + 8 + w, r0 + 8 + 2 * w);
  vst1q_u8(out, vcombine_u8(vshrn_n_u16(lo, 8), vshrn_n_u16(hi, 8)));
}

}  // namespace

void FDZQM16_GetLABData_All_arm_neon_vector(const uint16_t* planes, uint8_t* codes, int w, int h) {
  if (w < 3 || h < 3) return;
  const size_t n = static_cast<size_t>(w) * h;
  const int count = w - 2;  // codes per row
  for (int p = 0; p < 3; ++p) {
    const uint16_t* plane = planes + p * n;
    uint8_t* code = codes + p * n;
    for (int y = 0; y <= h - 3; ++y) {
      const uint16_t* row = plane + y * w;
      uint8_t* out = code + y * w;
      if (count >= 16) {
        int x = 0;
        for (; x + 16 <= count; x += 16) codes16(out + x, row + x, w);
        // A last group shifted back over codes already done; they come out the same.
        if (x < count) codes16(out + count - 16, row + count - 16, w);
      } else if (count >= 8) {
        codes8(out, row, w);
        if (count > 8) codes8(out + count - 8, row + count - 8, w);
      } else {
        for (int x = 0; x < count; ++x) out[x] = facepixel::labCode(plane, w, x, y);
      }
    }
  }
}
#endif
