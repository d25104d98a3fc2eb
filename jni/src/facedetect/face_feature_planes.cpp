/*
 * Fills three consecutive w x h planes of 16-bit values: the widened image, then two difference
 * planes. Those loops start at 1 because haar reads the pixels above and to the left.
 */
#include <cstddef>

#include "facedetect/face_kernel_pixels.h"
#include "facedetect/face_kernels.h"
#include "kernels/kernel_form.h"

void FDZQM16_GetBlockSumHaarData_All_arm_neon_portable(uint16_t* planes, const uint8_t* image,
                                                        int w, int h) {
  if (w <= 0 || h <= 0) return;
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i) planes[i] = image[i];
  uint16_t* plane1 = planes + n;
  uint16_t* plane2 = planes + 2 * n;
  for (int y = 1; y < h; ++y)
    for (int x = 1; x < w; ++x) facepixel::haar(plane1, plane2, image, w, x, y);
}

void FDZQM16_GetBlockSumHaarData_All_arm_neon(uint16_t* planes, const uint8_t* image, int w, int h) {
  PELLUCOR_KERNEL_FORM(FDZQM16_GetBlockSumHaarData_All_arm_neon)(planes, image, w, h);
}
