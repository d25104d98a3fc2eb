/*
 * Shrinks grey images by averaging square blocks, either from src into a separate dst or by
 * halving within one buffer. Out-of-range octaves and powers return before anything is written,
 * and the public functions only forward to the selected form.
 */
#include "facedetect/face_kernel_pixels.h"
#include "facedetect/face_kernels.h"
#include "kernels/kernel_form.h"

void DownSampleImage2_FirstScale_arm_neon_portable(uint8_t* dst, int dstW, int dstH, int octave,
                                                   const uint8_t* src, int srcW, int /*srcH*/) {
  if (octave < 0 || octave > 7) return;
  for (int y = 0; y < dstH; ++y)
    for (int x = 0; x < dstW; ++x)
      dst[y * dstW + x] = facepixel::boxMean(src, srcW, octave, x, y);
}

void DownSampleImage2_HalfScale_arm_neon_portable(uint8_t* image, int dstW, int dstH, int srcW,
                                                  int /*srcH*/, int power) {
  if (power < 0 || power > 7) return;
  // Row by row from the top, left to right: each output lands at or before every source byte
  // a later output reads.
  for (int y = 0; y < dstH; ++y)
    for (int x = 0; x < dstW; ++x)
      image[y * dstW + x] = facepixel::halfMean(image, srcW, x, y, 2 * power);
}

void DownSampleImage2_FirstScale_arm_neon(uint8_t* dst, int dstW, int dstH, int octave,
                                          const uint8_t* src, int srcW, int srcH) {
  PELLUCOR_KERNEL_FORM(DownSampleImage2_FirstScale_arm_neon)(dst, dstW, dstH, octave, src, srcW,
      srcH);
}

void DownSampleImage2_HalfScale_arm_neon(uint8_t* image, int dstW, int dstH, int srcW, int srcH,
                                         int power) {
  PELLUCOR_KERNEL_FORM(DownSampleImage2_HalfScale_arm_neon)(image, dstW, dstH, srcW, srcH, power);
}
