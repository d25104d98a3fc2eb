// VLAD codes: each descriptor goes to its nearest visual word through a kd-forest, and
// each word's code is the sum of the residuals of its descriptors.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

#include "kdforest.h"

class VLADEncoder {
 public:
  VLADEncoder();

  // The 1 x K*D CV_32F raw residual sums of N packed CV_32F descriptor rows of D values,
  // or an empty matrix on failure. forest is built over the rows of m_mCodebook. With a
  // budget of -1 the forest is not touched and the code is all zeros.
  cv::Mat encode(const cv::Mat& descriptors, _VlKDForest* forest) const;

  cv::Mat m_mCodebook;     // K x D CV_32F, one visual word per row; shared, never written
  int m_nMaxComparisons;  // kd-forest comparison budget per descriptor; -1: none set
};

// Flags of vl_vlad_encode, applied per word in the order 8, 2, 1.
enum {
  VL_VLAD_NORMALIZE_WORDS = 1,      // L2 normalisation of each word (norm floored at 1e-12)
  VL_VLAD_SIGNED_SQUARE_ROOT = 2,   // signed square root of each element
  VL_VLAD_RESIDUAL_FROM_MEAN = 8,   // weighted mean of the assigned points minus the word
};

// Writes numWords x dimension floats to code: for each word, the weighted sum of the
// points minus the total weight times the word (or, with RESIDUAL_FROM_MEAN, the weighted
// mean minus the word). assignments holds numPoints x numWords weight bytes, read unsigned.
void vl_vlad_encode(float* code, const float* means, unsigned dimension, unsigned numWords,
                    const float* data, unsigned numPoints, const char* assignments, int flags);

// vl_vlad_encode with flags 0 and weights of 1 for point i to word words[i] and 0 elsewhere
// (words in 0 .. numWords - 1), without the assignment bytes: the same floats, each word's
// points added in ascending order.
void vl_vlad_encode_nearest(float* code, const float* means, unsigned dimension,
                            unsigned numWords, const float* data, unsigned numPoints,
                            const int32_t* words);

// The vector forms of the word loops: c[j] += x[j] * w, and the residual from the word m,
// c[j] -= mass * m[j] or (with the mean) c[j] = c[j] * inverse - m[j].
void vl_vlad_accumulate(float* c, const float* x, float w, unsigned n);
void vl_vlad_subtract_mass(float* c, const float* m, float mass, unsigned n);
void vl_vlad_subtract_from_mean(float* c, const float* m, float inverse, unsigned n);
void vl_vlad_accumulate_portable(float* c, const float* x, float w, unsigned n);
void vl_vlad_subtract_mass_portable(float* c, const float* m, float mass, unsigned n);
void vl_vlad_subtract_from_mean_portable(float* c, const float* m, float inverse, unsigned n);
#if PELLUCOR_HAVE_VECTOR
void vl_vlad_accumulate_vector(float* c, const float* x, float w, unsigned n);
void vl_vlad_subtract_mass_vector(float* c, const float* m, float mass, unsigned n);
void vl_vlad_subtract_from_mean_vector(float* c, const float* m, float inverse, unsigned n);
#endif
