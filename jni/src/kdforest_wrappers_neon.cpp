#include "kdforest_wrappers.h"

#if PELLUCOR_HAVE_VECTOR
#include "kdforest_wrappers_sign.h"
#include "kernels/pellucor_neon.h"

namespace {

// b where the mask is set, +0.0 elsewhere.
inline float32x4_t select(uint32x4_t mask, float32x4_t b) {
  return vreinterpretq_f32_u32(vandq_u32(mask, vreinterpretq_u32_f32(b)));
}

}  // namespace

void matSignAndMulRow_vector(const float* a, const float* b, float* out, int cols) {
  const int blocked = matsign::blockedColumns(cols);
  const float32x4_t zero = vdupq_n_f32(0.0f);
  for (int c = 0; c < blocked; c += 4) {
    const float32x4_t va = vld1q_f32(a + c);
    const float32x4_t vb = vld1q_f32(b + c);
    // a > 0 and a < 0 from equality tests and the sign bit: GCC lowers vcgtq_f32 / vcltq_f32 to
    // four scalar compares each on ARMv7, while these stay vector instructions. NaN and +-0
    // select neither side, as the ordered compares do.
    const uint32x4_t nonzero = vbicq_u32(vceqq_f32(va, va), vceqq_f32(va, zero));
    const uint32x4_t negative = vreinterpretq_u32_s32(vshrq_n_s32(vreinterpretq_s32_f32(va), 31));
    const float32x4_t above = select(vbicq_u32(nonzero, negative), vb);
    const float32x4_t below = select(vandq_u32(nonzero, negative), vb);
    vst1q_f32(out + c, vsubq_f32(above, below));
  }
  matsign::signTimesTail(a, b, out, blocked, cols);
}
#endif
