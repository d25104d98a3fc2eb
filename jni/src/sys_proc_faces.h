// The pipeline's face count: the multi-view detector with its fixed parameters.
#pragma once

#include <opencv2/core.hpp>

#include "sys_proc_status.h"

// Counts the faces of the 8-bit grey image (continuous) into *faces. Returns SYS_PROC_OK, or
// SYS_PROC_FAILED with *faces = -1 when the detector cannot be set up or the detection fails.
int countFaces(const cv::Mat& grey, int* faces);
