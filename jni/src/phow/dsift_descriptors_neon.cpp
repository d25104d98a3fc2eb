#include "phow/dsift_kernels.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/pellucor_neon.h"
#include "phow/descriptor_bytes.h"
#include "phow/dsift_neon.h"
#include "phow/dsift_stream.h"

namespace phow_detail {

namespace {

// (l0 + l4 + ...) reduced as the portable EightLanes: ((l0 + l4) + (l2 + l6)) + ((l1 + l5) +
// (l3 + l7)).
inline float reduceEight(float32x4_t lo, float32x4_t hi) {
  const float32x4_t s = vaddq_f32(lo, hi);
  const float32x2_t p = vadd_f32(vget_low_f32(s), vget_high_f32(s));
  return vget_lane_f32(p, 0) + vget_lane_f32(p, 1);
}

void normalizeOne(float* d, VlDsiftFrame& frame, float inverseFrameArea) {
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
  frame.norm = static_cast<double>(reduceEight(s0, s1) * inverseFrameArea);

  const float c = kClampFraction * (fastSqrt(q) + kEpsilon);
  // The values are finite and c > 0, so v > c compares as the signed bit patterns do (an
  // integer comparison: GCC expands the float one lane by lane without -ffast-math).
  const int32x4_t cBits = vdupq_n_s32(static_cast<int32_t>(bitsOfFloat(c)));
  const float32x4_t cv = vdupq_n_f32(c);
  const float32x4_t cc = vdupq_n_f32(c * c);
  const float32x4_t zero = vdupq_n_f32(0.0f);
  float32x4_t e0 = zero, e1 = zero;
  for (int i = 0; i < 128; i += 8) {
    const float32x4_t a = vld1q_f32(d + i);
    const float32x4_t b = vld1q_f32(d + i + 4);
    const uint32x4_t ma = vcgtq_s32(vreinterpretq_s32_f32(a), cBits);
    const uint32x4_t mb = vcgtq_s32(vreinterpretq_s32_f32(b), cBits);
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

// Four frames' values of four orientations, one register per orientation, become one register
// per frame.
inline void transpose4(float32x4_t& r0, float32x4_t& r1, float32x4_t& r2, float32x4_t& r3) {
  const float32x4x2_t a = vzipq_f32(r0, r2);
  const float32x4x2_t b = vzipq_f32(r1, r3);
  const float32x4x2_t c = vzipq_f32(a.val[0], b.val[0]);
  const float32x4x2_t d = vzipq_f32(a.val[1], b.val[1]);
  r0 = c.val[0];
  r1 = c.val[1];
  r2 = d.val[0];
  r3 = d.val[1];
}

// Value (t, b) (orientation t, bin b = bx + 4 by) of frame l of a group sits at (16 t + b) * 8
// + l in the grouped order, so one register holds one value of four frames.
template <typename Float>
inline Float* groupedAt(Float* group, int t, int b, int half) {
  return group + (16 * t + b) * 8 + 4 * half;
}

// Eight lanes per frame reduced as reduceEight, four frames at once.
inline float32x4_t reduceEightFrames(const float32x4_t (&lane)[8]) {
  return vaddq_f32(vaddq_f32(vaddq_f32(lane[0], lane[4]), vaddq_f32(lane[2], lane[6])),
                   vaddq_f32(vaddq_f32(lane[1], lane[5]), vaddq_f32(lane[3], lane[7])));
}

// The sums, clamp and final factors of normalizeOne for the eight frames of a group sampled in
// the grouped order, four frames per register: the clamped values in the grouped order and the
// factor of each half. A frame's lane t of the sums takes orientation t over the bins in order,
// which is the lane of normalizeOne that takes values t, t + 8, ..., so every sum has the same
// order.
void clampGroup(const float* group, VlDsiftFrame* frames, float inverseFrameArea, float* clamped,
                float32x4_t* factor) {
  for (int half = 0; half < 2; ++half) {
    float32x4_t s[8], q[8];
    for (int t = 0; t < 8; ++t) {
      float32x4_t st = vdupq_n_f32(0.0f), qt = st;
      for (int b = 0; b < 16; ++b) {
        const float32x4_t v = vld1q_f32(groupedAt(group, t, b, half));
        st = vaddq_f32(st, v);
        qt = vaddq_f32(qt, vmulq_f32(v, v));
      }
      s[t] = st;
      q[t] = qt;
    }
    const float32x4_t sq = reduceEightFrames(q);
    float norm[4];
    vst1q_f32(norm, vmulq_n_f32(reduceEightFrames(s), inverseFrameArea));
    for (int l = 0; l < 4; ++l) frames[4 * half + l].norm = static_cast<double>(norm[l]);

    const float32x4_t c =
        vmulq_n_f32(vaddq_f32(fastSqrtLanes(sq), vdupq_n_f32(kEpsilon)), kClampFraction);
    const int32x4_t cBits = vreinterpretq_s32_f32(c);  // compared as in normalizeOne
    const float32x4_t cc = vmulq_f32(c, c);
    float32x4_t e[8];
    for (int t = 0; t < 8; ++t) {
      float32x4_t et = vdupq_n_f32(0.0f);
      for (int b = 0; b < 16; ++b) {
        const float32x4_t v = vld1q_f32(groupedAt(group, t, b, half));
        const uint32x4_t above = vcgtq_s32(vreinterpretq_s32_f32(v), cBits);
        const float32x4_t delta = vsubq_f32(cc, vmulq_f32(v, v));
        et = vaddq_f32(et, vbslq_f32(above, delta, vdupq_n_f32(0.0f)));
        vst1q_f32(groupedAt(clamped, t, b, half), vbslq_f32(above, c, v));
      }
      e[t] = et;
    }
    const float32x4_t sq2 = vaddq_f32(sq, reduceEightFrames(e));
    factor[half] =
        divideLanes(vdupq_n_f32(1.0f), vaddq_f32(fastSqrtLanes(sq2), vdupq_n_f32(kEpsilon)));
  }
}

// normalizeOne for the eight frames of a group, writing them back in the descriptor order
// (value (t, b) of frame l at 128 l + 8 b + t).
void normalizeGroup(float* group, VlDsiftFrame* frames, float inverseFrameArea) {
  float clamped[8 * 128];  // clamped values, grouped order: the group is written over below
  float32x4_t factor[2];
  clampGroup(group, frames, inverseFrameArea, clamped, factor);
  for (int b = 0; b < 16; ++b) {
    for (int half = 0; half < 2; ++half) {
      float32x4_t v[8];
      _Pragma("GCC unroll 8") for (int t = 0; t < 8; ++t) {
        v[t] = vmulq_f32(vld1q_f32(groupedAt(clamped, t, b, half)), factor[half]);
      }
      transpose4(v[0], v[1], v[2], v[3]);
      transpose4(v[4], v[5], v[6], v[7]);
      _Pragma("GCC unroll 4") for (int f = 0; f < 4; ++f) {
        float* out = group + (4 * half + f) * 128 + 8 * b;
        vst1q_f32(out, v[f]);
        vst1q_f32(out + 4, v[4 + f]);
      }
    }
  }
}

// min(512 v, 255) truncated, as descriptorToBytes.
inline int32x4_t truncatedLanes(float32x4_t v) {
  return vcvtq_s32_f32(vminq_f32(vmulq_n_f32(v, 512.0f), vdupq_n_f32(255.0f)));
}

// One bin's eight values of four frames (registers t = 0 .. 7, one frame per lane), normalised,
// in the byte order of each frame: the orientations 2, 1, 0, 7, 6, 5, 4, 3, which the transposes
// take from the registers in that order.
inline void orderedBinOfFourFrames(const float* clamped, int b, int half, float32x4_t factor,
                                   int16x8_t* perFrame) {
  float32x4_t v[8];
  _Pragma("GCC unroll 8") for (int t = 0; t < 8; ++t) {
    v[t] = vmulq_f32(vld1q_f32(groupedAt(clamped, t, b, half)), factor);
  }
  float32x4_t a0 = v[2], a1 = v[1], a2 = v[0], a3 = v[7];
  float32x4_t b0 = v[6], b1 = v[5], b2 = v[4], b3 = v[3];
  transpose4(a0, a1, a2, a3);
  transpose4(b0, b1, b2, b3);
  const float32x4_t first[4] = {a0, a1, a2, a3};
  const float32x4_t second[4] = {b0, b1, b2, b3};
  _Pragma("GCC unroll 4") for (int f = 0; f < 4; ++f) {
    perFrame[f] = vcombine_s16(vqmovn_s32(truncatedLanes(first[f])),
                               vqmovn_s32(truncatedLanes(second[f])));
  }
}

}  // namespace

// normalizeGroup and descriptorToOrderedBytes_vector of each frame in one pass, without the
// normalised values in memory: output columns 32 bx + 8 by .. + 15 hold the bins (bx, by) and
// (bx, by + 1).
void _vl_dsift_normalize_group_to_bytes_vector(const float* group, VlDsiftFrame* frames,
                                               float inverseFrameArea, unsigned char* bytes) {
  float clamped[8 * 128];
  float32x4_t factor[2];
  clampGroup(group, frames, inverseFrameArea, clamped, factor);
  for (int bx = 0; bx < 4; ++bx) {
    for (int by = 0; by < 4; by += 2) {
      const int b = bx + 4 * by;
      for (int half = 0; half < 2; ++half) {
        int16x8_t lower[4], upper[4];
        orderedBinOfFourFrames(clamped, b, half, factor[half], lower);
        orderedBinOfFourFrames(clamped, b + 4, half, factor[half], upper);
        _Pragma("GCC unroll 4") for (int f = 0; f < 4; ++f) {
          vst1q_u8(bytes + (4 * half + f) * 128 + 32 * bx + 8 * by,
                   vcombine_u8(vqmovun_s16(lower[f]), vqmovun_s16(upper[f])));
        }
      }
    }
  }
}

namespace {

}  // namespace

// Eight frames of a frame row at a time (their bin centres lie stepX apart), written in the
// grouped order that _vl_dsift_finish_descriptors_vector undoes: for the frames i .. i + 7,
// value (t, b) of frame i + l at (16 t + b) * 8 + l of their 1024 values. Frames past the last
// full group of a row are written in the descriptor order.
void _vl_dsift_sample_orientation_vector(const DsiftGrid& g, const int16_t* smoothed,
                                         const float* binWeights, int orientation,
                                         float* descriptors) {
  for (int by = 0; by < 4; ++by) {
    for (int j = 0; j < g.numFramesY; ++j) {
      const int16_t* row =
          smoothed + static_cast<size_t>(g.minY + j * g.stepY + by * g.binSizeY) * g.width;
      _vl_dsift_sample_row_vector(g, row, binWeights, orientation, by,
                                  descriptors + static_cast<size_t>(j) * g.numFramesX * 128);
    }
  }
}

void _vl_dsift_finish_descriptors_vector(const DsiftGrid& g, float* descriptors,
                                         VlDsiftFrame* frames, float inverseFrameArea) {
  const int grouped = g.numFramesX & ~7;
  for (int j = 0; j < g.numFramesY; ++j) {
    const int first = j * g.numFramesX;
    for (int i = 0; i < g.numFramesX; ++i) {
      float* d = descriptors + static_cast<size_t>(first + i) * 128;
      if (i < grouped) {
        normalizeGroup(d, frames + first + i, inverseFrameArea);
        i += 7;
      } else {
        normalizeOne(d, frames[first + i], inverseFrameArea);
      }
    }
  }
}

void _vl_dsift_finish_to_bytes_vector(const DsiftGrid& g, float* descriptors,
                                      VlDsiftFrame* frames, float inverseFrameArea,
                                      unsigned char* bytes) {
  const int grouped = g.numFramesX & ~7;
  for (int j = 0; j < g.numFramesY; ++j) {
    const size_t first = static_cast<size_t>(j) * g.numFramesX;
    for (int i = 0; i < g.numFramesX; ++i) {
      float* d = descriptors + (first + i) * 128;
      unsigned char* out = bytes + (first + i) * 128;
      if (i < grouped) {
        _vl_dsift_normalize_group_to_bytes_vector(d, frames + first + i, inverseFrameArea, out);
        i += 7;
      } else {
        normalizeOne(d, frames[first + i], inverseFrameArea);
        descriptorToOrderedBytes_vector(d, out);
      }
    }
  }
}

void _vl_dsift_normalize_descriptors_vector(float* descriptors, VlDsiftFrame* frames,
                                            int numFrames, float inverseFrameArea) {
  for (int k = 0; k < numFrames; ++k) {
    normalizeOne(descriptors + static_cast<size_t>(k) * 128, frames[k], inverseFrameArea);
  }
}

}  // namespace phow_detail
#endif
