#include <algorithm>

#include "facedetect/face_kernel_pixels.h"
#include "facedetect/face_kernels.h"

void FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_portable(const uint8_t* src, uint8_t* dst,
                                                               int srcW, int srcH, int dstW,
                                                               int dstH) {
  if (srcW < 2 || srcH < 2 || dstW <= 0 || dstH <= 0) return;
  const int xStep = (srcW * 256) / std::max(dstW, 1);
  const int yStep = (srcH * 256) / std::max(dstH, 1);
  for (int y = 0; y < dstH; ++y) {
    const int Y = y * yStep;
    const int fy = Y & 255;
    // Only the source row is clamped; fy keeps its value.
    const int sy = std::min(Y >> 8, srcH - 2);
    const uint8_t* row0 = src + sy * srcW;
    const uint8_t* row1 = row0 + srcW;
    for (int x = 0; x < dstW; ++x) {
      const int X = x * xStep;
      dst[y * dstW + x] = facepixel::bilinear(row0, row1, X >> 8, X & 255, fy);
    }
  }
}

void FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(const uint8_t* src, uint8_t* dst, int srcW,
                                                      int srcH, int dstW, int dstH) {
#if PELLUCOR_HAVE_VECTOR
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_vector(src, dst, srcW, srcH, dstW, dstH);
#else
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_portable(src, dst, srcW, srcH, dstW, dstH);
#endif
}
