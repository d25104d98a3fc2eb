/*
 * Runs the three VLAD word loops on NEON registers of four floats and finishes the leftover
 * elements one at a time, so n may be any length; c is updated in place.
 */
#include "vlad_encoder.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/pellucor_neon.h"

void vl_vlad_accumulate_vector(float* c, const float* x, float w, unsigned n) {
  unsigned j = 0;
  for (; j + 8 <= n; j += 8) {
    vst1q_f32(c + j, vmlaq_n_f32(vld1q_f32(c + j), vld1q_f32(x + j), w));
    vst1q_f32(c + j + 4, vmlaq_n_f32(vld1q_f32(c + j + 4), vld1q_f32(x + j + 4), w));
  }
  // For n = 13, one block of 8 leaves five elements here.
  for (; j < n; ++j) c[j] = c[j] + x[j] * w;
}

void vl_vlad_subtract_mass_vector(float* c, const float* m, float mass, unsigned n) {
  unsigned j = 0;
  for (; j + 4 <= n; j += 4) vst1q_f32(c + j, vmlsq_n_f32(vld1q_f32(c + j), vld1q_f32(m + j), mass));
  for (; j < n; ++j) c[j] = c[j] - mass * m[j];
}

void vl_vlad_subtract_from_mean_vector(float* c, const float* m, float inverse, unsigned n) {
  unsigned j = 0;
  for (; j + 4 <= n; j += 4) {
    vst1q_f32(c + j, vsubq_f32(vmulq_n_f32(vld1q_f32(c + j), inverse), vld1q_f32(m + j)));
  }
  for (; j < n; ++j) c[j] = c[j] * inverse - m[j];
}
#endif
