#include "facedetect/face_kernels.h"

#if PELLUCOR_HAVE_VECTOR
#include <algorithm>
#include <cstring>

#include "facedetect/face_kernel_pixels.h"
#include "kernels/pellucor_neon.h"

namespace {

// Output columns are done in chunks: their source columns and fractions are tabulated once,
// and each source row's pixel pairs at those columns are gathered once for the rows that
// read it (consecutive output rows mostly share one source row).
constexpr int kChunk = 256;

struct ColumnTable {
  int n;
  int sx[kChunk];
  uint16_t fx[kChunk];
};

// Source row r's bytes at sx and sx + 1 of every tabulated column, as one 16-bit value each
// (first byte low).
struct GatheredRow {
  int row = -1;
  uint16_t pairs[kChunk];
  void gather(const uint8_t* src, int srcW, int r, const ColumnTable& t) {
    const uint8_t* p = src + r * srcW;
    for (int k = 0; k < t.n; ++k) std::memcpy(&pairs[k], p + t.sx[k], 2);
    row = r;
  }
};

// Eight outputs of one row from table entries [k, k + 8).
inline void resize8(uint8_t* out, const GatheredRow& r0, const GatheredRow& r1,
                    const ColumnTable& t, int k, uint16_t fy) {
  const uint16x8_t top = vld1q_u16(r0.pairs + k);
  const uint16x8_t bottom = vld1q_u16(r1.pairs + k);
  const uint16x8_t low = vdupq_n_u16(255);
  const uint16x8_t p00 = vandq_u16(top, low), p01 = vshrq_n_u16(top, 8);
  const uint16x8_t p10 = vandq_u16(bottom, low), p11 = vshrq_n_u16(bottom, 8);
  const uint16x8_t fx = vld1q_u16(t.fx + k);
  const uint16_t ify = static_cast<uint16_t>(256 - fy);
  // Every weight and product fits in 16 bits except (256 - fx) (256 - fy) at fx = fy = 0;
  // its truncation equals 256 - fx - fy + ((fx fy) >> 8), computed here modulo 2^16.
  const uint16x8_t w11 = vshrq_n_u16(vmulq_n_u16(fx, fy), 8);
  const uint16x8_t w01 = vshrq_n_u16(vmulq_n_u16(fx, ify), 8);
  const uint16x8_t w10 = vshrq_n_u16(vmulq_n_u16(vsubq_u16(vdupq_n_u16(256), fx), fy), 8);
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
  if (dstW < 8) {
    FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_portable(src, dst, srcW, srcH, dstW, dstH);
    return;
  }
  ColumnTable table;
  GatheredRow rows[2];
  for (int end = 0; end < dstW;) {
    // A last chunk narrower than a group starts earlier, over columns already done.
    const int first = std::min(end, dstW - 8);
    end = std::min(first + kChunk, dstW);
    table.n = end - first;
    for (int k = 0; k < table.n; ++k) {
      const int X = (first + k) * step.x;
      table.sx[k] = X >> 8;
      table.fx[k] = static_cast<uint16_t>(X & 255);
    }
    rows[0].row = rows[1].row = -1;
    GatheredRow* top = &rows[0];
    GatheredRow* bottom = &rows[1];
    for (int y = 0; y < dstH; ++y) {
      int fy;
      const int sy = facepixel::resizeSourceRow(y, step.y, srcH, &fy);
      if (top->row != sy) {
        if (bottom->row == sy) std::swap(top, bottom);
        else top->gather(src, srcW, sy, table);
      }
      if (bottom->row != sy + 1) bottom->gather(src, srcW, sy + 1, table);
      uint8_t* out = dst + y * dstW + first;
      const int n = table.n;
      int k = 0;
      for (; k + 8 <= n; k += 8) resize8(out + k, *top, *bottom, table, k, static_cast<uint16_t>(fy));
      // A last group shifted back over outputs already done (dst is not src).
      if (k < n) resize8(out + n - 8, *top, *bottom, table, n - 8, static_cast<uint16_t>(fy));
    }
  }
}
#endif
