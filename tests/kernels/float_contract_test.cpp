// The build must never fuse a multiply and an add: trained models depend on every product
// being rounded before it is added. These cases differ between fused and unfused arithmetic.
#include <gtest/gtest.h>

#include <cstring>

#include "kernels/pellucor_neon.h"

namespace {

// 1 + 2^-12 squared is 1 + 2^-11 + 2^-24; rounded it loses the 2^-24, fused it keeps it.
constexpr float kA = 1.0f + 1.0f / 4096.0f;
constexpr float kC = -(1.0f + 1.0f / 2048.0f);

float unfused(float c, float a, float b) {
  volatile float p = a * b;
  return c + p;
}

TEST(FloatContract, ScalarMultiplyAddIsNotFused) {
  float a = kA;
  float c = kC;
  float r = c + a * a;  // -ffp-contract=off keeps this a separate multiply and add
  EXPECT_EQ(r, unfused(c, a, a));
  EXPECT_EQ(r, 0.0f);
}

#if PELLUCOR_HAVE_VECTOR
TEST(FloatContract, VectorMultiplyAddIsNotFused) {
  float32x4_t a = vdupq_n_f32(kA);
  float32x4_t c = vdupq_n_f32(kC);
  float out[4];
  vst1q_f32(out, vmlaq_f32(c, a, a));
  for (float v : out) EXPECT_EQ(v, 0.0f);
}
#endif

}  // namespace
