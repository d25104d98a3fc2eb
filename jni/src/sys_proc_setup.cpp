/*
 * Applies the fixed settings and the model store's matrices to the extractor, the encoder and the
 * pooler that takes that encoder, and creates the window matrices with their starting values.
 */
#include "sys_proc_setup.h"

#include "classifiers.h"
#include "model_store.h"

void configureSysProcExtractor(PhowExtractor& extractor, int binSize) {
  extractor.setStride(kSysProcStride);
  // The pointer is to this function's own parameter, so it is valid only during the call.
  extractor.setBinSize(&binSize, 1);
  extractor.setReducerMatrix(ZQM_lowProj);
}

VLADEncoder makeSysProcEncoder() {
  VLADEncoder encoder;
  // Assigning a cv::Mat copies the header only, so writing elements through the encoder would
  // change the store's codebook.
  encoder.m_mCodebook = ZQM_codebook;
  encoder.m_nMaxComparisons = kSysProcMaxComparisons;
  return encoder;
}

void configureSysProcPooler(SPMPooler& pooler, const VLADEncoder& encoder) {
  pooler.setEncoder(encoder);
  pooler.setHorizDivs(0);
  pooler.setSubbinNormType("none");
  pooler.setNormType("none");
  pooler.setPoolType("sum");
  pooler.setKernelMap("hellinger");
  pooler.setPostNormType("l2");
}

int extractSysProcDescriptors(PhowExtractor& extractor, const cv::Mat& floatImage,
                              cv::Mat& frames, cv::Mat& descriptors) {
  // The transposed image: its column count is the extractor's width.
  const int status = extractor.compute(floatImage.ptr<float>(), floatImage.cols, floatImage.rows,
                                       frames, descriptors);
  return status == 0 ? SYS_PROC_OK : SYS_PROC_FAILED;
}

cv::Mat makeWindowScores() {
  return cv::Mat(kSysProcWindowRows, kClassCount, CV_32FC1, cv::Scalar(kScoreSentinel));
}

// Ranks are 32-bit integers, so elements are read as int, unlike the float scores.
cv::Mat makeWindowRanks() { return cv::Mat::zeros(kSysProcWindowRows, kClassCount, CV_32SC1); }
