#include "phow/dsift_stream.h"

#if PELLUCOR_HAVE_VECTOR
#include "kernels/pellucor_neon.h"
#include "phow/imconvcoltri_columns.h"
#include "phow/imconvcoltri_lanes.h"

namespace phow_detail {

namespace {

// The four lanes of one output: Shift > 0 is 8 - log2(scale) for the scales of the library's
// sizes 4 and 8, fixed so that it is one shifting narrow; Shift < 0 takes the shift or the
// product at run time.
template <int Shift>
[[gnu::always_inline]] inline int16x4_t outputLanes(uint32x4_t sum, int shift, uint32_t scale) {
  if constexpr (Shift > 0) {
    return vshrn_n_s32(vreinterpretq_s32_u32(sum), Shift);
  } else {
    if (shift >= 0) return vmovn_s32(shiftRightLanes(vreinterpretq_s32_u32(sum), shift));
    return vmovn_s32(vshrq_n_s32(vreinterpretq_s32_u32(multiplyLanes(sum, scale)), 8));
  }
}

// The group columns, four at a time, with the row's options fixed so that the loop tests none.
template <int Shift, bool Leaving, bool Output>
void stepGroups(const VerticalStep& s) {
  // Locals, not the record: the lane stores may alias anything.
  const int16_t* entering = s.entering;
  const int16_t* leaving = s.leaving;
  const uint32_t* boxBefore = s.boxBefore;
  const uint32_t* boxLeaving = s.boxLeaving;
  uint32_t* boxes = s.box;
  uint32_t* sums = s.sum;
  int16_t* output = s.output;
  const int shift = powerOfTwoShift(s.scale);
  const uint32_t scale = static_cast<uint32_t>(static_cast<int32_t>(s.scale));
  for (int n = s.groupEnd / 4; n > 0; --n) {
    const int32x4_t d = vsubl_s16(vld1_s16(entering), vld1_s16(leaving));
    const uint32x4_t box = vaddq_u32(vld1q_u32(boxBefore), vreinterpretq_u32_s32(d));
    vst1q_u32(boxes, box);
    uint32x4_t sum = vaddq_u32(vld1q_u32(sums), box);
    if (Leaving) sum = vsubq_u32(sum, vld1q_u32(boxLeaving));
    vst1q_u32(sums, sum);
    if (Output) {
      vst1_s16(output, outputLanes<Shift>(sum, shift, scale));
      output += 4;
    }
    entering += 4;
    leaving += 4;
    boxBefore += 4;
    if (Leaving) boxLeaving += 4;
    boxes += 4;
    sums += 4;
  }
}

template <int Shift>
void stepLanes(const VerticalStep& s) {
  const bool leaving = s.boxLeaving != nullptr;
  if (s.output != nullptr) {
    if (leaving) {
      stepGroups<Shift, true, true>(s);
    } else {
      stepGroups<Shift, false, true>(s);
    }
  } else if (leaving) {
    stepGroups<Shift, true, false>(s);
  } else {
    stepGroups<Shift, false, false>(s);
  }
  // The columns past the groups, one at a time as in the portable form.
  const uint32_t scale = static_cast<uint32_t>(static_cast<int32_t>(s.scale));
  for (int x = s.groupEnd; x < s.width; ++x) {
    const uint32_t in = static_cast<uint32_t>(static_cast<int32_t>(s.entering[x]));
    const uint32_t out = static_cast<uint32_t>(static_cast<int32_t>(s.leaving[x]));
    const uint32_t box = s.boxBefore[x] + (in - out);
    s.box[x] = box;
    uint32_t sum = s.sum[x] + box;
    if (s.boxLeaving != nullptr) sum -= s.boxLeaving[x];
    s.sum[x] = sum;
    if (s.output != nullptr) {
      const int32_t q = static_cast<int32_t>(scale * sum) / 256;
      s.output[x] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(q)));
    }
  }
}

}  // namespace

void _vl_dsift_interleave_four_rows_vector(const int16_t* const* rows, int width,
                                           int16_t* lanes) {
  int x = 0;
  // Eight columns at a time: two rounds of zips, of 16-bit lanes and then of pairs of them.
  for (; x + 8 <= width; x += 8) {
    const int16x8x2_t ab = vzipq_s16(vld1q_s16(rows[0] + x), vld1q_s16(rows[1] + x));
    const int16x8x2_t cd = vzipq_s16(vld1q_s16(rows[2] + x), vld1q_s16(rows[3] + x));
    const int32x4x2_t low =
        vzipq_s32(vreinterpretq_s32_s16(ab.val[0]), vreinterpretq_s32_s16(cd.val[0]));
    const int32x4x2_t high =
        vzipq_s32(vreinterpretq_s32_s16(ab.val[1]), vreinterpretq_s32_s16(cd.val[1]));
    int16_t* out = lanes + 4 * x;
    vst1q_s16(out, vreinterpretq_s16_s32(low.val[0]));
    vst1q_s16(out + 8, vreinterpretq_s16_s32(low.val[1]));
    vst1q_s16(out + 16, vreinterpretq_s16_s32(high.val[0]));
    vst1q_s16(out + 24, vreinterpretq_s16_s32(high.val[1]));
  }
  for (; x < width; ++x) {
    for (int l = 0; l < 4; ++l) lanes[4 * x + l] = rows[l][x];
  }
}

void _vl_dsift_vertical_step_vector(const VerticalStep& step) {
  const int shift = powerOfTwoShift(step.scale);
  if (shift == 4) {
    stepLanes<4>(step);
  } else if (shift == 6) {
    stepLanes<6>(step);
  } else {
    stepLanes<-1>(step);
  }
}

// The lanes of _vl_dsift_sample_orientation_vector for one bin row of one frame row: eight
// frames at a time in the grouped order, the frames past the last full group in the descriptor
// order.
void _vl_dsift_sample_row_vector(const DsiftGrid& g, const int16_t* smoothed,
                                 const float* binWeights, int orientation, int by,
                                 float* frameRow) {
  const int grouped = g.numFramesX & ~7;
  const size_t step = static_cast<size_t>(g.stepX);
  for (int bx = 0; bx < 4; ++bx) {
    const float w = binWeights[4 * by + bx];
    const int bin = bx + 4 * by;
    const int16_t* row = smoothed + g.minX + bx * g.binSizeX;
    int i = 0;
    for (; i < grouped; i += 8) {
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
      float* out = frameRow + static_cast<size_t>(i) * 128 + (16 * orientation + bin) * 8;
      vst1q_f32(out, vmulq_n_f32(vcvtq_f32_s32(vmovl_s16(vget_low_s16(c))), w));
      vst1q_f32(out + 4, vmulq_n_f32(vcvtq_f32_s32(vmovl_s16(vget_high_s16(c))), w));
    }
    for (; i < g.numFramesX; ++i) {
      frameRow[static_cast<size_t>(i) * 128 + orientation + 8 * bin] =
          w * static_cast<float>(row[i * step]);
    }
  }
}

}  // namespace phow_detail
#endif
