#include "phow/dsift_kernels.h"

#if PELLUCOR_HAVE_VECTOR
#include "pellucor_neon.h"

namespace phow_detail {

void _vl_dsift_sample_orientation_vector(const DsiftGrid& g, const int16_t* smoothed,
                                         const float* binWeights, int orientation,
                                         float* descriptors) {
  const int groups = g.numFramesX & ~7;
  const size_t step = static_cast<size_t>(g.stepX);
  for (int by = 0; by < 4; ++by) {
    for (int bx = 0; bx < 4; ++bx) {
      const float w = binWeights[4 * by + bx];
      const int slot = orientation + 8 * bx + 32 * by;
      for (int j = 0; j < g.numFramesY; ++j) {
        const int16_t* row = smoothed +
                             static_cast<size_t>(g.minY + j * g.stepY + by * g.binSizeY) * g.width +
                             g.minX + bx * g.binSizeX;
        float* out = descriptors + static_cast<size_t>(j) * g.numFramesX * 128 + slot;
        int i = 0;
        // Eight frames of the row at a time: their bin centres lie stepX apart.
        for (; i < groups; i += 8) {
          const int16_t* p = row + i * step;
          int16x8_t c = vdupq_n_s16(0);
          c = vld1q_lane_s16(p, c, 0);
          c = vld1q_lane_s16(p + step, c, 1);
          c = vld1q_lane_s16(p + 2 * step, c, 2);
          c = vld1q_lane_s16(p + 3 * step, c, 3);
          c = vld1q_lane_s16(p + 4 * step, c, 4);
          c = vld1q_lane_s16(p + 5 * step, c, 5);
          c = vld1q_lane_s16(p + 6 * step, c, 6);
          c = vld1q_lane_s16(p + 7 * step, c, 7);
          const float32x4_t lo = vmulq_n_f32(vcvtq_f32_s32(vmovl_s16(vget_low_s16(c))), w);
          const float32x4_t hi = vmulq_n_f32(vcvtq_f32_s32(vmovl_s16(vget_high_s16(c))), w);
          float* o = out + static_cast<size_t>(i) * 128;
          vst1q_lane_f32(o, lo, 0);
          vst1q_lane_f32(o + 128, lo, 1);
          vst1q_lane_f32(o + 2 * 128, lo, 2);
          vst1q_lane_f32(o + 3 * 128, lo, 3);
          vst1q_lane_f32(o + 4 * 128, hi, 0);
          vst1q_lane_f32(o + 5 * 128, hi, 1);
          vst1q_lane_f32(o + 6 * 128, hi, 2);
          vst1q_lane_f32(o + 7 * 128, hi, 3);
        }
        for (; i < g.numFramesX; ++i) {
          out[static_cast<size_t>(i) * 128] = w * static_cast<float>(row[i * step]);
        }
      }
    }
  }
}

namespace {

// (a0 + a4 + ...) reduced as the portable EightLanes: ((l0 + l4) + (l2 + l6)) + ((l1 + l5) +
// (l3 + l7)).
inline float reduceEight(float32x4_t lo, float32x4_t hi) {
  const float32x4_t s = vaddq_f32(lo, hi);
  const float32x2_t p = vadd_f32(vget_low_f32(s), vget_high_f32(s));
  return vget_lane_f32(p, 0) + vget_lane_f32(p, 1);
}

}  // namespace

void _vl_dsift_normalize_descriptors_vector(float* descriptors, VlDsiftFrame* frames,
                                            int numFrames, float inverseFrameArea) {
  for (int k = 0; k < numFrames; ++k) {
    float* d = descriptors + static_cast<size_t>(k) * 128;
    float32x4_t s0 = vdupq_n_f32(0.0f), s1 = s0, q0 = s0, q1 = s0;
    for (int i = 0; i < 128; i += 8) {
      const float32x4_t a = vld1q_f32(d + i);
      const float32x4_t b = vld1q_f32(d + i + 4);
      s0 = vaddq_f32(s0, a);
      s1 = vaddq_f32(s1, b);
      q0 = vaddq_f32(q0, vmulq_f32(a, a));
      q1 = vaddq_f32(q1, vmulq_f32(b, b));
    }
    const float q = reduceEight(q0, q1);
    frames[k].norm = static_cast<double>(reduceEight(s0, s1) * inverseFrameArea);

    const float c = kClampFraction * (fastSqrt(q) + kEpsilon);
    const float32x4_t cv = vdupq_n_f32(c);
    const float32x4_t cc = vdupq_n_f32(c * c);
    const float32x4_t zero = vdupq_n_f32(0.0f);
    float32x4_t e0 = zero, e1 = zero;
    for (int i = 0; i < 128; i += 8) {
      const float32x4_t a = vld1q_f32(d + i);
      const float32x4_t b = vld1q_f32(d + i + 4);
      const uint32x4_t ma = vcgtq_f32(a, cv);
      const uint32x4_t mb = vcgtq_f32(b, cv);
      e0 = vaddq_f32(e0, vbslq_f32(ma, vsubq_f32(cc, vmulq_f32(a, a)), zero));
      e1 = vaddq_f32(e1, vbslq_f32(mb, vsubq_f32(cc, vmulq_f32(b, b)), zero));
      vst1q_f32(d + i, vbslq_f32(ma, cv, a));
      vst1q_f32(d + i + 4, vbslq_f32(mb, cv, b));
    }
    const float q2 = q + reduceEight(e0, e1);
    const float factor = 1.0f / (fastSqrt(q2) + kEpsilon);
    for (int i = 0; i < 128; i += 16) {
      vst1q_f32(d + i, vmulq_n_f32(vld1q_f32(d + i), factor));
      vst1q_f32(d + i + 4, vmulq_n_f32(vld1q_f32(d + i + 4), factor));
      vst1q_f32(d + i + 8, vmulq_n_f32(vld1q_f32(d + i + 8), factor));
      vst1q_f32(d + i + 12, vmulq_n_f32(vld1q_f32(d + i + 12), factor));
    }
  }
}

}  // namespace phow_detail
#endif
