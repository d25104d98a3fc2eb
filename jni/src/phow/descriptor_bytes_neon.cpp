#include "phow/descriptor_bytes.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstdint>

#include "pellucor_neon.h"

void descriptorToBytes_vector(const float* values, unsigned char* bytes, int count) {
  const float32x4_t limit = vdupq_n_f32(255.0f);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    uint32x4_t q[4];
    for (int j = 0; j < 4; ++j) {
      const float32x4_t p = vmulq_n_f32(vld1q_f32(values + i + 4 * j), 512.0f);
      q[j] = vcvtq_u32_f32(vminq_f32(p, limit));  // truncates; negatives and NaN give 0
    }
    const uint16x8_t lo = vcombine_u16(vqmovn_u32(q[0]), vqmovn_u32(q[1]));
    const uint16x8_t hi = vcombine_u16(vqmovn_u32(q[2]), vqmovn_u32(q[3]));
    vst1q_u8(bytes + i, vcombine_u8(vqmovn_u16(lo), vqmovn_u16(hi)));
  }
  if (i < count) descriptorToBytes_portable(values + i, bytes + i, count - i);
}
#endif
