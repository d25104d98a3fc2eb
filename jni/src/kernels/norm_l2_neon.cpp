#include "kernels/norm_l2.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/norm_l2_tail.h"
#include "kernels/pellucor_neon.h"

int normL2_neon_32f_vector(const float* src, const unsigned char* /*mask*/, double* result,
                           int len, int cn) {
  const int n = len * cn;
  const int nb = n > 0 ? (n & ~31) : 0;
  float32x4_t q0 = vdupq_n_f32(0.0f);
  float32x4_t q1 = vdupq_n_f32(0.0f);
  for (int b = 0; b < nb; b += 32) {
    const float* p = src + b;
    for (int g = 0; g < 8; g += 2) {
      float32x4_t v0 = vld1q_f32(p + 4 * g);
      float32x4_t v1 = vld1q_f32(p + 4 * g + 4);
      q0 = vmlaq_f32(q0, v0, v0);
      q1 = vmlaq_f32(q1, v1, v1);
    }
  }
  float32x4_t r = vaddq_f32(q0, q1);
  float32x2_t pair = vadd_f32(vget_low_f32(r), vget_high_f32(r));  // (r0 + r2, r1 + r3)
  float s = vget_lane_f32(pair, 0) + vget_lane_f32(pair, 1);
  double t = normL2TailSumOfSquares(src, nb, n);
  *result = (t + *result) + static_cast<double>(s);
  return 0;
}
#endif
