// The driver's steps run one by one on an image, every intermediate result kept: a reference
// for the driver's outputs and for the bits of each step.
#pragma once

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "spm_pooler.h"
#include "sys_proc_image.h"
#include "sys_proc_setup.h"

namespace sysproctest {

struct SysProcSteps {
  cv::Mat grey, floatImage, frames8, descriptors8, frames4, descriptors4;
  cv::Mat subCodeA, wholeCode, subCodeB, windowCodes;

  // Through the same public steps and settings as sysProc, both stages whatever the model.
  explicit SysProcSteps(const cv::Mat& input) {
    EXPECT_EQ(makeWorkingImage(input.data, input.cols, input.rows, input.channels(), grey), 0);
    floatImage = makeTransposedFloatImage(grey);
    PhowExtractor coarse, fine;
    configureSysProcExtractor(coarse, kSysProcCoarseBinSize);
    configureSysProcExtractor(fine, kSysProcFineBinSize);
    const VLADEncoder encoder = makeSysProcEncoder();
    SPMPooler pooler(encoder);
    configureSysProcPooler(pooler, encoder);
    EXPECT_EQ(extractSysProcDescriptors(coarse, floatImage, frames8, descriptors8), 0);
    EXPECT_EQ(extractSysProcDescriptors(fine, floatImage, frames4, descriptors4), 0);
    // The grid's first axis runs along the upright width, its second along the 320 rows.
    const int uprightWidth = grey.cols;
    subCodeA = pooler.computeSubCode(uprightWidth, kSysProcWorkingRows, descriptors8, frames8);
    wholeCode = pooler.postProcessSubCodeStage1(subCodeA);
    subCodeB = pooler.computeSubCode(uprightWidth, kSysProcWorkingRows, descriptors4, frames4);
    windowCodes = pooler.postProcessSubCodeStage2(pooler.mergeSubCode(subCodeA, subCodeB));
  }
};

}  // namespace sysproctest
