/*
 * Turns three planes of 16-bit values into three planes of one-byte codes, each code stored at the
 * upper left corner of its 3 x 3 neighbourhood, so a plane's last two rows and columns are left
 * unwritten.
 */
#include <cstddef>

#include "facedetect/face_kernel_pixels.h"
#include "facedetect/face_kernels.h"
#include "kernels/kernel_form.h"

void FDZQM16_GetLABData_All_arm_neon_portable(const uint16_t* planes, uint8_t* codes, int w,
                                              int h) {
  if (w < 3 || h < 3) return;
  const size_t n = static_cast<size_t>(w) * h;
  for (int p = 0; p < 3; ++p) {
    const uint16_t* plane = planes + p * n;
    uint8_t* code = codes + p * n;
    for (int y = 0; y <= h - 3; ++y)
      for (int x = 0; x <= w - 3; ++x) code[y * w + x] = facepixel::labCode(plane, w, x, y);
  }
}

void FDZQM16_GetLABData_All_arm_neon(const uint16_t* planes, uint8_t* codes, int w, int h) {
  PELLUCOR_KERNEL_FORM(FDZQM16_GetLABData_All_arm_neon)(planes, codes, w, h);
}
