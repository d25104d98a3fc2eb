#include "facedetect/face_kernels.h"

#if PELLUCOR_HAVE_VECTOR
#include <algorithm>

#include "facedetect/face_kernel_pixels.h"
#include "pellucor_neon.h"

namespace {

struct ResizeRow {
  const uint8_t* row0;
  const uint8_t* row1;
  int fy;
  int srcW;
  int xStep;
};

// Eight outputs from column x0. The 2 x 2 source pixels come from one 16-byte load of each
// row by table lookup when the group's columns fit in it; else one at a time.
inline void resize8(const ResizeRow& r, uint8_t* out, int x0) {
  const int sxFirst = (x0 * r.xStep) >> 8;
  const int sxLast = ((x0 + 7) * r.xStep) >> 8;
  const int base = std::min(sxFirst, r.srcW - 16);
  if (sxLast + 1 - base > 15) {
    for (int k = 0; k < 8; ++k) {
      const int X = (x0 + k) * r.xStep;
      out[k] = facepixel::bilinear(r.row0, r.row1, X >> 8, X & 255, r.fy);
    }
    return;
  }
  static const uint32_t kLane[4] = {0, 1, 2, 3};
  const uint32x4_t lanes = vaddq_u32(vdupq_n_u32(static_cast<uint32_t>(x0)), vld1q_u32(kLane));
  const uint32x4_t X0 = vmulq_n_u32(lanes, static_cast<uint32_t>(r.xStep));
  const uint32x4_t X1 = vmulq_n_u32(vaddq_u32(lanes, vdupq_n_u32(4)), static_cast<uint32_t>(r.xStep));
  const uint16x8_t fx =
      vandq_u16(vcombine_u16(vmovn_u32(X0), vmovn_u32(X1)), vdupq_n_u16(255));
  const uint16x8_t sx = vcombine_u16(vmovn_u32(vshrq_n_u32(X0, 8)), vmovn_u32(vshrq_n_u32(X1, 8)));
  const uint8x8_t idx0 = vmovn_u16(vsubq_u16(sx, vdupq_n_u16(static_cast<uint16_t>(base))));
  const uint8x8_t idx1 = vadd_u8(idx0, vdup_n_u8(1));

  const uint8x16_t v0 = vld1q_u8(r.row0 + base);
  const uint8x16_t v1 = vld1q_u8(r.row1 + base);
  const uint8x8x2_t t0 = {{vget_low_u8(v0), vget_high_u8(v0)}};
  const uint8x8x2_t t1 = {{vget_low_u8(v1), vget_high_u8(v1)}};
  const uint16x8_t p00 = vmovl_u8(vtbl2_u8(t0, idx0));
  const uint16x8_t p01 = vmovl_u8(vtbl2_u8(t0, idx1));
  const uint16x8_t p10 = vmovl_u8(vtbl2_u8(t1, idx0));
  const uint16x8_t p11 = vmovl_u8(vtbl2_u8(t1, idx1));

  // Every weight and product fits in 16 bits except (256 - fx) (256 - fy) at fx = fy = 0;
  // its truncation equals 256 - fx - fy + ((fx fy) >> 8), computed here modulo 2^16.
  const uint16_t fy = static_cast<uint16_t>(r.fy);
  const uint16_t ify = static_cast<uint16_t>(256 - r.fy);
  const uint16x8_t ifx = vsubq_u16(vdupq_n_u16(256), fx);
  const uint16x8_t w11 = vshrq_n_u16(vmulq_n_u16(fx, fy), 8);
  const uint16x8_t w01 = vshrq_n_u16(vmulq_n_u16(fx, ify), 8);
  const uint16x8_t w10 = vshrq_n_u16(vmulq_n_u16(ifx, fy), 8);
  const uint16x8_t w00 = vaddq_u16(vsubq_u16(vdupq_n_u16(ify), fx), w11);
  // The weights sum to at most 256, so the sum stays below 2^16.
  uint16x8_t sum = vmulq_u16(w00, p00);
  sum = vmlaq_u16(sum, w01, p01);
  sum = vmlaq_u16(sum, w10, p10);
  sum = vmlaq_u16(sum, w11, p11);
  vst1_u8(out, vshrn_n_u16(sum, 8));
}

}  // namespace

void FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_vector(const uint8_t* src, uint8_t* dst,
                                                             int srcW, int srcH, int dstW,
                                                             int dstH) {
  if (srcW < 2 || srcH < 2 || dstW <= 0 || dstH <= 0) return;
  const facepixel::ResizeSteps step = facepixel::resizeSteps(srcW, srcH, dstW, dstH);
  for (int y = 0; y < dstH; ++y) {
    int fy;
    const int sy = facepixel::resizeSourceRow(y, step.y, srcH, &fy);
    const ResizeRow r = {src + sy * srcW, src + (sy + 1) * srcW, fy, srcW, step.x};
    uint8_t* out = dst + y * dstW;
    int x = 0;
    if (dstW >= 8 && srcW >= 16) {
      for (; x + 8 <= dstW; x += 8) resize8(r, out + x, x);
      // A last group shifted back over outputs already done (dst is not src).
      if (x < dstW) resize8(r, out + dstW - 8, dstW - 8);
      continue;
    }
    for (; x < dstW; ++x) {
      const int X = x * step.x;
      out[x] = facepixel::bilinear(r.row0, r.row1, X >> 8, X & 255, r.fy);
    }
  }
}
#endif
