// The face detector's per-scale image kernels: octave images, fixed-point bilinear steps,
// the three 16-bit feature planes and their 8-bit census (LAB) codes. Every result is
// defined bit for bit, truncations included; each kernel has a portable and a vector form.
// Images are one 8-bit grey channel with rows packed; the caller owns every buffer.
#pragma once

#include <cstdint>

// Feature planes of a w x h image, plane p at planes + p * w * h: plane 0 the image, planes 1
// and 2 twice the absolute column and row differences of the 2 x 2 block ending at (x, y),
// for x >= 1 and y >= 1 (row 0 and column 0 of planes 1 and 2 are not written).
void FDZQM16_GetBlockSumHaarData_All_arm_neon(uint16_t* planes, const uint8_t* image, int w, int h);
void FDZQM16_GetBlockSumHaarData_All_arm_neon_portable(uint16_t* planes, const uint8_t* image,
                                                        int w, int h);

// LAB code of every 3 x 3 block of the three planes, at the block's top-left position, for
// x <= w - 3 and y <= h - 3; the last two rows and columns of each code plane are not written.
void FDZQM16_GetLABData_All_arm_neon(const uint16_t* planes, uint8_t* codes, int w, int h);
void FDZQM16_GetLABData_All_arm_neon_portable(const uint16_t* planes, uint8_t* codes, int w, int h);

// dst (dstW x dstH) = truncated means of 2^octave x 2^octave blocks of src (row stride srcW).
// Octaves outside 0..7 write nothing. srcH is not read.
void DownSampleImage2_FirstScale_arm_neon(uint8_t* dst, int dstW, int dstH, int octave,
                                          const uint8_t* src, int srcW, int srcH);
void DownSampleImage2_FirstScale_arm_neon_portable(uint8_t* dst, int dstW, int dstH, int octave,
                                                   const uint8_t* src, int srcW, int srcH);

// In place: the 2 x 2 block sums of the image (row stride srcW) shifted right by 2 * power,
// packed at row stride dstW, produced top to bottom and left to right. Powers outside 0..7
// write nothing. srcH is not read.
void DownSampleImage2_HalfScale_arm_neon(uint8_t* image, int dstW, int dstH, int srcW, int srcH,
                                         int power);
void DownSampleImage2_HalfScale_arm_neon_portable(uint8_t* image, int dstW, int dstH, int srcW,
                                                  int srcH, int power);

// 8.8 fixed-point bilinear resampling with separately truncated weights. Defined for
// srcW, srcH >= 2 and a shrinking column step ((dstW - 1) * xStep < (srcW - 1) * 256);
// a source smaller than 2 x 2 or an empty destination writes nothing.
void FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(const uint8_t* src, uint8_t* dst, int srcW,
                                                      int srcH, int dstW, int dstH);
void FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_portable(const uint8_t* src, uint8_t* dst,
                                                               int srcW, int srcH, int dstW,
                                                               int dstH);

#if PELLUCOR_HAVE_VECTOR
void FDZQM16_GetBlockSumHaarData_All_arm_neon_vector(uint16_t* planes, const uint8_t* image, int w,
                                                      int h);
void FDZQM16_GetLABData_All_arm_neon_vector(const uint16_t* planes, uint8_t* codes, int w, int h);
void DownSampleImage2_FirstScale_arm_neon_vector(uint8_t* dst, int dstW, int dstH, int octave,
                                                 const uint8_t* src, int srcW, int srcH);
void DownSampleImage2_HalfScale_arm_neon_vector(uint8_t* image, int dstW, int dstH, int srcW,
                                                int srcH, int power);
void FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon_vector(const uint8_t* src, uint8_t* dst,
                                                             int srcW, int srcH, int dstW,
                                                             int dstH);
#endif
