/*
 * Holds the extraction settings and hands the work to the phow functions, together with the
 * build's kernel table. Setters only store their value, which takes effect at the next call. The
 * two thread bodies run single stages on argument records that carry their own extractor, while
 * the static matrix products are plain loops that use neither settings nor kernels.
 */
#include "phow/phow_extractor.h"

#include <cstdint>
#include <memory>

#include "phow/phow_extraction.h"

// The defaults give smoothing sigmas of 4 / 6 = 0.667 and 8 / 6 = 1.333. The projection matrix
// starts empty, which makes compute skip the projection.
PhowExtractor::PhowExtractor()
    : m_nBinSizes{4, 8},
      m_bFlatWindow(true),
      m_nStride(3),
      m_dContrastThreshold(0.005),
      m_dWindowSize(1.5),
      m_dMagnif(6.0),
      m_bFloatDescriptors(false) {}

// The sizes are copied, so the array need not outlive the call; a count of 0 or less gives an
// empty list.
PhowExtractor::PhowExtractor(int* binSizes, int count, bool flatWindow, int stride,
                             double contrastThreshold, double windowSize, double magnif,
                             bool floatDescriptors)
    : m_nBinSizes(binSizes, binSizes + (count > 0 ? count : 0)),
      m_bFlatWindow(flatWindow),
      m_nStride(stride),
      m_dContrastThreshold(contrastThreshold),
      m_dWindowSize(windowSize),
      m_dMagnif(magnif),
      m_bFloatDescriptors(floatDescriptors) {}

// Copies get their own bin size list but share the data of the projection matrix, so writing into
// that matrix in place shows in all of them.
PhowExtractor::PhowExtractor(const PhowExtractor& other) = default;
PhowExtractor& PhowExtractor::operator=(const PhowExtractor& other) = default;
PhowExtractor::~PhowExtractor() = default;

// sizes must not point into m_nBinSizes itself, which assign does not allow.
void PhowExtractor::setBinSize(int const* sizes, int count) {
  m_nBinSizes.assign(sizes, sizes + (count > 0 ? count : 0));
}

void PhowExtractor::setStride(int stride) { m_nStride = stride; }
void PhowExtractor::setWindowSize(double windowSize) { m_dWindowSize = windowSize; }
void PhowExtractor::setMagnif(double magnif) { m_dMagnif = magnif; }
void PhowExtractor::toggleFlatWindow(bool flatWindow) { m_bFlatWindow = flatWindow; }
void PhowExtractor::toggleFloatDescriptors(bool floatDescriptors) {
  m_bFloatDescriptors = floatDescriptors;
}
// A fraction is lost before the call: 0.005 arrives as 0, and 0 zeroes no frame of non-negative
// norm.
void PhowExtractor::setContrastThreshold(int threshold) {
  m_dContrastThreshold = static_cast<double>(threshold);
}
void PhowExtractor::setReducerMatrix(cv::Mat const& reducer) { m_mReducer = reducer; }

int PhowExtractor::compute(const float* image, int width, int height, cv::Mat& frames,
                           cv::Mat& descriptors) {
  return phowCompute(*this, phowKernels(), image, width, height, frames, descriptors);
}

int PhowExtractor::computeDsiftFeature(const float* image, int width, int height,
                                       DsiftFeatureParams const& params, cv::Mat& frames,
                                       cv::Mat& descriptors) {
  return phowComputeDsiftFeature(phowKernels(), image, width, height, params, frames,
                                 descriptors);
}

int PhowExtractor::smoothGrayImage(float* out, const float* in, int width, int height,
                                   double sigma) {
  return phowSmoothGrayImage(phowKernels(), out, in, width, height, sigma);
}

// status is written only on failure, so whoever fills the record must set it to a success value
// beforehand.
void* PhowExtractor::extractFeatures_Proc(void* args) {
  PhowExtractFeaturesArgs* a = static_cast<PhowExtractFeaturesArgs*>(args);
  if (a->width < 2 || a->height < 2) {
    a->status = -1;
    return nullptr;
  }
  // Each call has its own plane, so threads working on different records do not overwrite each
  // other's smoothed image.
  std::unique_ptr<float[]> scratch(new float[static_cast<size_t>(a->width) * a->height]);
  if (phowExtractBinSize(a->extractor, phowKernels(), a->binIndex, a->image, a->width, a->height,
                         scratch.get(), a->frames, a->descriptors) == -1) {
    a->status = -1;
  }
  return nullptr;
}

void* PhowExtractor::matMultiply_Proc(void* args) {
  PhowMatMultiplyArgs* a = static_cast<PhowMatMultiplyArgs*>(args);
  // The empty matrix and the factor 0.0 leave the product without an added term.
  phowKernels().product(a->input, a->extractor.m_mReducer, 1.0, cv::Mat(), 0.0, a->output);
  return nullptr;
}

// colsA is also taken as the row count of B. For a 2 x 3 A and a 3 x 2 B, C[2] is A[3] B[0] + A[4]
// B[2] + A[5] B[4]. C must not overlap A or B, which are still read after its first elements are
// written.
int PhowExtractor::MatrixMulti(float* A, int rowsA, int colsA, float* B, int /*rowsB*/, int colsB,
                               float* C) {
  for (int i = 0; i < rowsA; ++i) {
    for (int j = 0; j < colsB; ++j) {
      float acc = 0.0f;
      for (int k = 0; k < colsA; ++k) {
        const float product = A[i * colsA + k] * B[k * colsB + j];
        acc = acc + product;
      }
      C[i * colsB + j] = acc;
    }
  }
  return 1;
}

int PhowExtractor::MatrixMultiInt(int* A, int rowsA, int colsA, int* B, int /*rowsB*/, int colsB,
                                  int* C) {
  for (int i = 0; i < rowsA; ++i) {
    for (int j = 0; j < colsB; ++j) {
      uint32_t acc = 0;  // wraps
      for (int k = 0; k < colsA; ++k) {
        // Unsigned arithmetic keeps overflow defined: 65536 x 65536 adds 0, and -1 x 1 gives
        // 4294967295, which turns back into -1 below.
        acc += static_cast<uint32_t>(A[i * colsA + k]) * static_cast<uint32_t>(B[k * colsB + j]);
      }
      C[i * colsB + j] = static_cast<int>(acc);
    }
  }
  return 1;
}
