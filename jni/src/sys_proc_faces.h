// The pipeline's face count: the multi-view detector with its fixed parameters.
#pragma once

#include <opencv2/core.hpp>

// Counts the faces of the 8-bit grey image (continuous) into *faces. Returns 0, or 3 with
// *faces = -1 when the detector cannot be set up or the detection fails.
int countFaces(const cv::Mat& grey, int* faces);
