// The 16 window codes of one descriptor set in one call.
#include "spm_pooler.h"
#include "spm_pooler_cells.h"

cv::Mat SPMPooler::computeMultiRegion(int sizeA, int sizeB, const cv::Mat& descriptors,
                                      const cv::Mat& frames) {
  if (!poolTypeAccepted(m_szPoolType)) return cv::Mat();
  // The cell codes of one descriptor set are its sub-code: the window stage does the rest.
  const cv::Mat cellCodes = computeSubCode(sizeA, sizeB, descriptors, frames);
  if (cellCodes.empty()) return cv::Mat();
  return postProcessSubCodeStage2(cellCodes);
}
