/*
 * Takes an image from bytes to class scores in two stages, the second run only when the first does
 * not settle the result. sysProc checks the arguments and turns exceptions into a status, while
 * classifyImage runs the steps and returns at the first failure. Both stages share one pooler and
 * the score and rank matrices, which are copied to the caller only at the end.
 */
#include "sys_proc.h"

#include <opencv2/core.hpp>

#include "classifiers.h"
#include "model_store.h"
#include "sys_proc_faces.h"
#include "sys_proc_image.h"
#include "sys_proc_models.h"
#include "sys_proc_setup.h"

namespace {

int classifyImage(const unsigned char* pixels, int width, int height, int channels, float* scores,
                  int* aux, int* faces) {
  // When this check or makeWorkingImage fails, *faces is not written at all.
  if (!modelStoreShapesFit()) return SYS_PROC_FAILED;

  cv::Mat grey;
  int status = makeWorkingImage(pixels, width, height, channels, grey);
  if (status == SYS_PROC_OK) status = countFaces(grey, faces);
  if (status != SYS_PROC_OK) return status;
  // After the transpose image.rows is the picture's width and image.cols its height, so sizeA
  // below runs along the width.
  const cv::Mat image = makeTransposedFloatImage(grey);
  grey.release();

  PhowExtractor coarse;
  PhowExtractor fine;
  configureSysProcExtractor(coarse, kSysProcCoarseBinSize);
  configureSysProcExtractor(fine, kSysProcFineBinSize);
  const VLADEncoder encoder = makeSysProcEncoder();
  SPMPooler pooler(encoder);
  configureSysProcPooler(pooler, encoder);

  // Stage 1: bin-8 descriptors, their whole-image code and the pre-classifier.
  cv::Mat frames, descriptors;
  if (extractSysProcDescriptors(coarse, image, frames, descriptors) != SYS_PROC_OK)
    return SYS_PROC_FAILED;
  // Kept raw for the merge in stage 2; postProcessSubCodeStage1 sums it into a matrix of its own
  // and leaves it unchanged.
  const cv::Mat subCodeA = pooler.computeSubCode(image.rows, image.cols, descriptors, frames);
  if (subCodeA.empty()) return SYS_PROC_FAILED;
  const cv::Mat wholeCode = pooler.postProcessSubCodeStage1(subCodeA);
  cv::Mat windowScores = makeWindowScores();
  cv::Mat windowRanks = makeWindowRanks();
  const int settled = prePredict(wholeCode, ZQM_w_pre, ZQM_b_pre, m_fThresholds_preclasses,
                                 windowScores, windowRanks);
  // Negative means failure, 0 asks for stage 2, and a positive value lets the scores and ranks
  // stand as prePredict left them.
  if (settled < 0) return SYS_PROC_FAILED;

  // Stage 2, unless the pre-classifier settled the image: bin-4 descriptors merged with the
  // raw bin-8 sub-code, the 16 window codes and the main classifier.
  if (settled == 0) {
    cv::Mat fineFrames, fineDescriptors;
    if (extractSysProcDescriptors(fine, image, fineFrames, fineDescriptors) != SYS_PROC_OK)
      return SYS_PROC_FAILED;
    const cv::Mat subCodeB =
        pooler.computeSubCode(image.rows, image.cols, fineDescriptors, fineFrames);
    if (subCodeB.empty()) return SYS_PROC_FAILED;
    // The sub-codes are added before stage 2 brings each quadrant sum to unit length, so both
    // descriptor sets count by their raw sums. An empty result means that the merged code is not
    // float, not as wide as the codebook or short of rows.
    const cv::Mat windowCodes = pooler.postProcessSubCodeStage2(pooler.mergeSubCode(subCodeA, subCodeB));
    if (windowCodes.empty()) return SYS_PROC_FAILED;
    if (postPredict(windowCodes, ZQM_w, ZQM_b, windowScores, windowRanks) != 0)
      return SYS_PROC_FAILED;
  }

  for (int i = 0; i < kClassCount; ++i) {
    scores[i] = windowScores.at<float>(0, i);
    aux[i] = windowRanks.at<int>(0, i);
  }
  return SYS_PROC_OK;
}

}  // namespace

extern "C" int sysProc(const unsigned char* pixels, int width, int height, int channels,
                       float* scores, int* aux, int* faces) {
  if (pixels == nullptr || width <= 0 || height <= 0 || (channels != 1 && channels != 3) ||
      scores == nullptr || aux == nullptr || faces == nullptr)
    return SYS_PROC_BAD_ARGUMENTS;
  // Nothing may escape a C entry point: the matrix library reports a failed allocation or
  // check by an exception, which becomes a failed step here.
  try {
    return classifyImage(pixels, width, height, channels, scores, aux, faces);
  } catch (...) {
    return SYS_PROC_FAILED;
  }
}
