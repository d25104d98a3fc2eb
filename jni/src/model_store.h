// The process-wide model store: the learned matrices every request reads, filled by the loaders
// at start-up and partly released by sysExit. All matrices are single-channel CV_32F.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

extern cv::Mat ZQM_codebook;  // K x D, one visual word per row
extern cv::Mat ZQM_lowProj;   // 128 x D, the descriptor projection
extern cv::Mat ZQM_w;         // 5*K*D x 39, main classifier weights
extern cv::Mat ZQM_b;         // 1 x 39, main classifier bias
extern cv::Mat ZQM_w_pre;     // K*D x P, pre-classifier weights
extern cv::Mat ZQM_b_pre;     // 1 x P, pre-classifier bias

// The pre-classifier thresholds: element i belongs to pre-classifier output i.
extern std::vector<float> m_fThresholds_preclasses;

// The loaders copy what they are given and return 1 on success, 0 when the target matrix stays
// empty (a zero or negative count, or storage that cannot be had). A target that already has the
// requested shape keeps its storage and is overwritten in place.
extern "C" {

// ZQM_w becomes the rows x cols weights (row-major), then ZQM_b the 1 x n bias. A failing bias
// leaves the new weights in place.
int loadClassifierFile(int rows, int cols, const float* weights, int n, const float* bias);

// The same for ZQM_w_pre and ZQM_b_pre.
int loadPreClassifierFile(int rows, int cols, const float* weights, int n, const float* bias);

// ZQM_codebook becomes the rows x cols matrix.
int loadCodebook(int rows, int cols, const float* data);

// ZQM_lowProj becomes the rows x cols matrix.
int loadReducerMatrix(int rows, int cols, const float* data);

// m_fThresholds_preclasses becomes a copy of values. Always returns 1.
int loadPreClassifierThreshold(const std::vector<float>& values);

// Hands length + 1 bytes (the last one zero) to the face detector's model buffer; returns its
// result: 1, or 0 when the blob cannot be stored.
int loadFaceModel(long length, const unsigned char* data);

// Releases ZQM_codebook, ZQM_lowProj, ZQM_w, ZQM_b and the face-model blob. The pre-classifier
// and its thresholds stay. Returns 0.
int sysExit();

}  // extern "C"
