#include "facedetect/face_kernel_pixels.h"
#include "facedetect/face_kernels.h"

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
#if PELLUCOR_HAVE_VECTOR
  DownSampleImage2_FirstScale_arm_neon_vector(dst, dstW, dstH, octave, src, srcW, srcH);
#else
  DownSampleImage2_FirstScale_arm_neon_portable(dst, dstW, dstH, octave, src, srcW, srcH);
#endif
}

void DownSampleImage2_HalfScale_arm_neon(uint8_t* image, int dstW, int dstH, int srcW, int srcH,
                                         int power) {
#if PELLUCOR_HAVE_VECTOR
  DownSampleImage2_HalfScale_arm_neon_vector(image, dstW, dstH, srcW, srcH, power);
#else
  DownSampleImage2_HalfScale_arm_neon_portable(image, dstW, dstH, srcW, srcH, power);
#endif
}
