/*
 * Turns a set of descriptors into one row vector that holds, for each codebook word, the summed
 * differences between its assigned descriptors and the word itself. The encode method finds words
 * through the kd-forest, checks them and hands them to the nearest-word routine, which accumulates
 * points first and subtracts the means afterwards. A general routine takes byte weights for every
 * point and word instead, with optional scaling by flags. Both share the small kernels in between.
 */
#include "vlad_encoder.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "kdforest_wrappers.h"
#include "kernels/kernel_form.h"
#include "vector_comparison.h"

// While the budget stays at -1, encode runs no search and returns an all-zero code, so a budget
// must be set before real use.
VLADEncoder::VLADEncoder() : m_nMaxComparisons(-1) {}

cv::Mat VLADEncoder::encode(const cv::Mat& descriptors, _VlKDForest* forest) const {
  const cv::Mat& codebook = m_mCodebook;
  if (codebook.dims != 2 || codebook.type() != CV_32FC1 || !codebook.isContinuous()) {
    return cv::Mat();
  }
  const int numWords = codebook.rows;
  const int dimension = codebook.cols;
  cv::Mat index;
  int numPoints = 0;
  if (m_nMaxComparisons != -1) {
    cv::Mat distance;  // not used
    if (queryKDTree(forest, descriptors, m_nMaxComparisons, index, distance) == -1) return cv::Mat();
    numPoints = index.rows;
    // The descriptors are read as rows of the codebook's width.
    if (numPoints > 0 && descriptors.cols != dimension) return cv::Mat();
  }

  // Every word is checked before encoding starts, because the encoding loop uses it unchecked as
  // an index into the masses and the code.
  for (int i = 0; i < numPoints; ++i) {
    const int32_t word = index.at<int32_t>(i, 0);
    // A forest over another codebook could name a row this one does not have.
    if (word < 0 || word >= numWords) return cv::Mat();
  }
  // Word k owns the columns from k * dimension on; with dimension 4, word 2 fills columns 8 to 11.
  cv::Mat code(1, numWords * dimension, CV_32F);
  vl_vlad_encode_nearest(code.ptr<float>(), codebook.ptr<float>(), static_cast<unsigned>(dimension),
                         static_cast<unsigned>(numWords),
                         numPoints > 0 ? descriptors.ptr<float>() : nullptr,
                         static_cast<unsigned>(numPoints),
                         numPoints > 0 ? index.ptr<int32_t>() : nullptr);
  return code;
}

// Subtracting count times mean once equals summing the residuals: points 3 and 5 at mean 2 give 8
// - 2 * 2 = 4, which is 1 + 3. The caller provides room for dimension * numWords floats.
void vl_vlad_encode_nearest(float* code, const float* means, unsigned dimension,
                            unsigned numWords, const float* data, unsigned numPoints,
                            const int32_t* words) {
  const size_t d = dimension;
  for (size_t e = 0; e < d * numWords; ++e) code[e] = 0.0f;
  std::vector<float> mass(numWords, 0.0f);
  // Point by point: each word still adds its points in ascending order, one weight of 1 each.
  for (unsigned i = 0; i < numPoints; ++i) {
    const unsigned k = static_cast<unsigned>(words[i]);
    mass[k] = mass[k] + 1.0f;
    vl_vlad_accumulate(code + k * d, data + i * d, 1.0f, dimension);
  }
  for (unsigned k = 0; k < numWords; ++k) {
    // A word without points keeps its zeros.
    if (mass[k] > 0.0f) vl_vlad_subtract_mass(code + k * d, means + k * d, mass[k], dimension);
  }
}

void vl_vlad_accumulate_portable(float* c, const float* x, float w, unsigned n) {
  for (unsigned j = 0; j < n; ++j) c[j] = c[j] + x[j] * w;
}

void vl_vlad_subtract_mass_portable(float* c, const float* m, float mass, unsigned n) {
  for (unsigned j = 0; j < n; ++j) c[j] = c[j] - mass * m[j];
}

// With inverse = 1 / mass this yields the average residual: a sum of 8 over mass 2 at mean 2 gives
// 8 * 0.5 - 2 = 2.
void vl_vlad_subtract_from_mean_portable(float* c, const float* m, float inverse, unsigned n) {
  for (unsigned j = 0; j < n; ++j) c[j] = c[j] * inverse - m[j];
}

void vl_vlad_accumulate(float* c, const float* x, float w, unsigned n) {
  PELLUCOR_KERNEL_FORM(vl_vlad_accumulate)(c, x, w, n);
}

void vl_vlad_subtract_mass(float* c, const float* m, float mass, unsigned n) {
  PELLUCOR_KERNEL_FORM(vl_vlad_subtract_mass)(c, m, mass, n);
}

void vl_vlad_subtract_from_mean(float* c, const float* m, float inverse, unsigned n) {
  PELLUCOR_KERNEL_FORM(vl_vlad_subtract_from_mean)(c, m, inverse, n);
}

void vl_vlad_encode(float* code, const float* means, unsigned dimension, unsigned numWords,
                    const float* data, unsigned numPoints, const char* assignments, int flags) {
  const size_t d = dimension;
  for (size_t e = 0; e < d * numWords; ++e) code[e] = 0.0f;
  for (unsigned k = 0; k < numWords; ++k) {
    float* c = code + k * d;
    const float* m = means + k * d;
    float mass = 0.0f;
    for (unsigned i = 0; i < numPoints; ++i) {
      // Weights lie point by point, numWords bytes to a point. The unsigned cast keeps bytes above
      // 127 positive where char is signed, so 200 does not become -56.
      const float w = static_cast<unsigned char>(assignments[static_cast<size_t>(i) * numWords + k]);
      if (w == 0.0f) continue;
      mass = mass + w;
      vl_vlad_accumulate(c, data + i * d, w, dimension);
    }
    if (mass > 0.0f) {
      if (flags & VL_VLAD_RESIDUAL_FROM_MEAN) {
        vl_vlad_subtract_from_mean(c, m, 1.0f / mass, dimension);
      } else {
        vl_vlad_subtract_mass(c, m, mass, dimension);
      }
    }
    if (flags & VL_VLAD_SIGNED_SQUARE_ROOT) {
      // The root is taken of the magnitude and the sign put back, so -9 becomes -3 instead of NaN.
      // It precedes the normalisation, which would otherwise no longer leave unit length.
      for (size_t j = 0; j < d; ++j) c[j] = c[j] >= 0.0f ? std::sqrt(c[j]) : -std::sqrt(-c[j]);
    }
    if (flags & VL_VLAD_NORMALIZE_WORDS) {
      // The squares go through the two-lane sum, starting at this word's first element.
      float norm = std::sqrt(_vl_kernel_l2_f(dimension, c, c));
      // The floor prevents a division by zero; an all-zero word stays all zero.
      if (norm < 1e-12f) norm = 1e-12f;
      const float inverse = 1.0f / norm;
      for (size_t j = 0; j < d; ++j) c[j] = c[j] * inverse;
    }
  }
}
