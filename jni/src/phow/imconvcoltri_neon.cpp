#include "phow/imconvcol.h"

#if PELLUCOR_HAVE_VECTOR
#include <cstdlib>

#include "pellucor_neon.h"
#include "phow/imconvcoltri_columns.h"

namespace {

using phow_detail::TriangularPass;

// Four adjacent columns, one 32-bit lane each; unsigned lanes so that every sum wraps.
void filterFourColumns(const TriangularPass& p, unsigned x, uint32x4_t* buf) {
  const int H = p.height;
  const int F = p.size;
  uint32x4_t* b = buf + F;
  auto load = [&](int y) {
    return vreinterpretq_u32_s32(vmovl_s16(vld1_s16(p.src + y * p.srcStride + x)));
  };
  b[H - 1] = load(H - 1);
  for (int y = H - 2; y >= 0; --y) b[y] = vaddq_u32(b[y + 1], load(y));
  if (p.continuity) {
    const uint32x4_t first = load(0);
    for (int y = -1; y >= -F; --y) b[y] = vaddq_u32(b[y + 1], first);
  } else {
    for (int y = -1; y >= -F; --y) b[y] = b[y + 1];
  }
  for (int y = -F; y <= H - F - 1; ++y) b[y] = vsubq_u32(b[y], b[y + F]);
  if (p.continuity) {
    const uint32x4_t last = load(H - 1);
    for (int j = 0; j < F; ++j) {
      b[H - F + j] = vaddq_u32(b[H - F + j], vmulq_n_u32(last, static_cast<uint32_t>(j)));
    }
  }
  for (int y = -F + 1; y <= H - 1; ++y) b[y] = vaddq_u32(b[y], b[y - 1]);

  const uint32_t scale = static_cast<uint32_t>(static_cast<int32_t>(p.scale));
  auto output = [&](unsigned k) {
    const int y = static_cast<int>(k * p.step);
    const uint32x4_t prod = vmulq_n_u32(vsubq_u32(b[y], b[y - F]), scale);
    return vmovn_s32(vshrq_n_s32(vreinterpretq_s32_u32(prod), 8));
  };
  if (!p.transpose) {
    for (unsigned k = 0; k < p.numOut; ++k) vst1_s16(p.dst + k * p.dstStride + x, output(k));
    return;
  }
  int16_t* out = p.dst + x * p.dstStride;
  const size_t ds = p.dstStride;
  unsigned k = 0;
  for (; k + 4 <= p.numOut; k += 4) {
    // Four outputs of four columns become four destination rows: a 4 x 4 transpose.
    const int16x4x2_t t01 = vtrn_s16(output(k), output(k + 1));
    const int16x4x2_t t23 = vtrn_s16(output(k + 2), output(k + 3));
    const int32x2x2_t c02 =
        vtrn_s32(vreinterpret_s32_s16(t01.val[0]), vreinterpret_s32_s16(t23.val[0]));
    const int32x2x2_t c13 =
        vtrn_s32(vreinterpret_s32_s16(t01.val[1]), vreinterpret_s32_s16(t23.val[1]));
    vst1_s16(out + k, vreinterpret_s16_s32(c02.val[0]));
    vst1_s16(out + ds + k, vreinterpret_s16_s32(c13.val[0]));
    vst1_s16(out + 2 * ds + k, vreinterpret_s16_s32(c02.val[1]));
    vst1_s16(out + 3 * ds + k, vreinterpret_s16_s32(c13.val[1]));
  }
  for (; k < p.numOut; ++k) {
    const int16x4_t o = output(k);
    out[k] = vget_lane_s16(o, 0);
    out[ds + k] = vget_lane_s16(o, 1);
    out[2 * ds + k] = vget_lane_s16(o, 2);
    out[3 * ds + k] = vget_lane_s16(o, 3);
  }
}

}  // namespace

int vl_imconvcoltri_short_vector(int16_t* dst, unsigned dstStride, const int16_t* src,
                                 unsigned srcWidth, unsigned srcHeight, unsigned srcStride,
                                 unsigned filterSize, unsigned step, unsigned flags) {
  using namespace phow_detail;
  if (srcHeight == 0) return -1;
  const size_t rows = static_cast<size_t>(srcHeight) + filterSize;
  void* work = std::malloc(rows * sizeof(uint32x4_t));
  if (work == nullptr) return -1;
  const TriangularPass p{dst,
                         dstStride,
                         src,
                         srcStride,
                         static_cast<int>(srcHeight),
                         static_cast<int>(filterSize),
                         step,
                         (srcHeight - 1) / step + 1,
                         (flags & VL_PAD_MASK) != 0,
                         (flags & VL_TRANSPOSE) != 0,
                         triangularScale(filterSize)};
  unsigned x = 0;
  for (; x + 4 < srcWidth; x += 4) filterFourColumns(p, x, static_cast<uint32x4_t*>(work));
  for (; x < srcWidth; ++x) filterTriangularColumns<1, false>(p, x, static_cast<uint32_t*>(work));
  std::free(work);
  return 0;
}
#endif
