// The extractor's algorithm over one set of kernel forms, so that the whole extraction can run
// in its portable and its vector form side by side.
#pragma once

#include <opencv2/core.hpp>

#include "phow/descriptor_bytes.h"
#include "phow/dsift.h"
#include "phow/phow_extractor.h"

struct PhowKernels {
  int (*convolveColumns)(float*, unsigned, const float*, unsigned, unsigned, unsigned,
                         const float*, int, int, int, unsigned);
  int (*dsiftProcess)(VlDsiftFilter_*, const float*);
  int (*dsiftProcessToBytes)(const VlDsiftFilter_*, const float*, VlDsiftFrame*, unsigned char*);
  int (*product)(const cv::Mat&, const cv::Mat&, double, const cv::Mat&, double, cv::Mat&);
};

// The build's forms (vector when built), and the portable forms in every build.
const PhowKernels& phowKernels();
const PhowKernels& phowKernels_portable();
#if PELLUCOR_HAVE_VECTOR
const PhowKernels& phowKernels_vector();
#endif

int phowCompute(const PhowExtractor& extractor, const PhowKernels& kernels, const float* image,
                int width, int height, cv::Mat& frames, cv::Mat& descriptors);
// Steps 1 to 4 of one bin size of compute: smoothing, the dense SIFT pass and the contrast
// threshold, into frames and descriptors (replaced, not appended).
int phowExtractBinSize(const PhowExtractor& extractor, const PhowKernels& kernels, int binIndex,
                       const float* image, int width, int height, float* scratch,
                       cv::Mat& frames, cv::Mat& descriptors);
int phowComputeDsiftFeature(const PhowKernels& kernels, const float* image, int width,
                            int height, const DsiftFeatureParams& params, cv::Mat& frames,
                            cv::Mat& descriptors);
// projected = bytes (N x 128 of CV_8U, N > 0) as floats times reducer (128 x D), the product of
// kernels.product. Rows of zero bytes (the frames under the contrast threshold, flat regions)
// are multiplied once: every element of the product is the sequential sum of its own row's
// products wherever the row lies, so all of them get that one row's result. 0, or -1 when the
// product fails.
int projectSharingZeroRows(const PhowKernels& kernels, const cv::Mat& bytes, const cv::Mat& reducer,
                           cv::Mat& projected);
int phowSmoothGrayImage(const PhowKernels& kernels, float* out, const float* in, int width,
                        int height, double sigma);
