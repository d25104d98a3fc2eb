// The kd-forest over the rows of a float matrix, and small sign and image helpers of the pooler.
#pragma once

#include <opencv2/core.hpp>

#include "kdforest.h"

// A forest of numTrees trees (squared L2 distance, median splits) over the rows of data, a
// non-empty continuous CV_32FC1 matrix that must outlive the forest. 0, or -1 when the
// forest cannot be made (*forest then null) or built (*forest then holds it: free it).
int buildKDTree(const cv::Mat& data, int numTrees, _VlKDForest** forest);
// For each query row, the data row of its nearest neighbour found within budget
// comparisons (index: N x 1 CV_32S) and its squared distance (distance: N x 1 CV_32F).
// The budget stays set on the forest. -1 when no comparison can be made, or when the
// queries are not continuous CV_32FC1 rows of the forest's dimension.
int queryKDTree(_VlKDForest* forest, const cv::Mat& queries, int maxNumComparisons,
                cv::Mat& index, cv::Mat& distance);
// Deletes the forest; null is ignored. Always 0.
int freeKDTree(_VlKDForest* forest);

// Element-wise 1, 0 or -1 of a float matrix (a NaN gives -1). Empty for other depths.
cv::Mat matSign(const cv::Mat& m);
// Element-wise b where a > 0, 0 where a == 0 and -b where a < 0. a and b must have the same
// size and float type; empty otherwise.
cv::Mat matSignAndMul(cv::Mat& a, cv::Mat& b);
// One row of matSignAndMul: blocks of 8 while a column follows the block, then one at a time.
void matSignAndMulRow(const float* a, const float* b, float* out, int cols);
void matSignAndMulRow_portable(const float* a, const float* b, float* out, int cols);
#if PELLUCOR_HAVE_VECTOR
void matSignAndMulRow_vector(const float* a, const float* b, float* out, int cols);
#endif

// A grey CV_32F image of 320 rows with values scaled to [0, 1]. The source may be the
// destination; an empty source gives an empty destination.
void standardizeImage(cv::Mat& destination, const cv::Mat& source);
