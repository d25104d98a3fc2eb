// The objects one request builds, with the pipeline's fixed settings.
#pragma once

#include <opencv2/core.hpp>

#include "phow/phow_extractor.h"
#include "spm_pooler.h"
#include "sys_proc_status.h"
#include "vlad_encoder.h"

constexpr int kSysProcStride = 6;
constexpr int kSysProcCoarseBinSize = 8;  // stage 1
constexpr int kSysProcFineBinSize = 4;    // stage 2
constexpr int kSysProcMaxComparisons = 25;
constexpr int kSysProcWindowRows = 16;
constexpr float kScoreSentinel = -100.0f;  // a class no stage scored

// Stride 6, the one bin size, and the model store's projection.
void configureSysProcExtractor(PhowExtractor& extractor, int binSize);
// The model store's codebook (shared) and a budget of 25 comparisons.
VLADEncoder makeSysProcEncoder();
// Sub-bin and whole-code normalisation none, sum pooling, no strips, the signed power map
// and L2 post normalisation.
void configureSysProcPooler(SPMPooler& pooler, const VLADEncoder& encoder);

// Runs the extractor on the transposed float image; SYS_PROC_OK, or SYS_PROC_FAILED when it
// fails.
int extractSysProcDescriptors(PhowExtractor& extractor, const cv::Mat& floatImage,
                              cv::Mat& frames, cv::Mat& descriptors);

// The window score matrix (every element -100) and the window rank matrix (zeros).
cv::Mat makeWindowScores();
cv::Mat makeWindowRanks();
