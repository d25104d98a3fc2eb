/*
 * Shrinks a grey image by fixed-point bilinear sampling, one output at a time; the public function
 * passes its arguments on to the form PELLUCOR_KERNEL_FORM selects.
 */
#include "facedetect/face_kernel_pixels.h"
#include "facedetect/face_kernels.h"
#include "kernels/kernel_form.h"

void FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_portable(const uint8_t* src, uint8_t* dst,
                                                               int srcW, int srcH, int dstW,
                                                               int dstH) {
  if (srcW < 2 || srcH < 2 || dstW <= 0 || dstH <= 0) return;
  const facepixel::ResizeSteps step = facepixel::resizeSteps(srcW, srcH, dstW, dstH);
  for (int y = 0; y < dstH; ++y) {
    int fy;
    const int sy = facepixel::resizeSourceRow(y, step.y, srcH, &fy);
    const uint8_t* row0 = src + sy * srcW;
    const uint8_t* row1 = row0 + srcW;
    for (int x = 0; x < dstW; ++x) {
      // Position in 1/256 source pixels. From 640 to 480 columns the step is 163840 / 480 = 341,
      // so x = 3 gives 1023: column 3, fraction 255.
      const int X = x * step.x;
      dst[y * dstW + x] = facepixel::bilinear(row0, row1, X >> 8, X & 255, fy);
    }
  }
}

void FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(const uint8_t* src, uint8_t* dst, int srcW,
                                                      int srcH, int dstW, int dstH) {
  PELLUCOR_KERNEL_FORM(FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon)(src, dst, srcW, srcH, dstW,
      dstH);
}
