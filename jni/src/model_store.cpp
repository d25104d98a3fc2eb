#include "model_store.h"

#include <cstring>
#include <exception>

#include "facedetect/face_model_buffer.h"

// Constructed empty by this unit's static initialiser, before any entry point can run, and
// destroyed at process exit.
cv::Mat ZQM_codebook;
cv::Mat ZQM_lowProj;
cv::Mat ZQM_w;
cv::Mat ZQM_b;
cv::Mat ZQM_w_pre;
cv::Mat ZQM_b_pre;
std::vector<float> m_fThresholds_preclasses;

namespace {

// Mat::create keeps the storage when shape and type already match, which in-place reloads rely on.
int loadMatrix(cv::Mat& target, int rows, int cols, const float* data) {
  if (rows < 0 || cols < 0) {
    // Mat::create would raise on a negative size; such a shape leaves the target empty.
    target.release();
    return 0;
  }
  try {
    target.create(rows, cols, CV_32F);
  } catch (const std::exception&) {
    // The matrix library reports storage it cannot allocate by an exception; it must not leave
    // this C entry point. The target was released before the allocation was tried.
    target.release();
    return 0;
  }
  if (target.empty()) return 0;
  std::memcpy(target.data, data, target.total() * sizeof(float));
  return 1;
}

int loadWeightsAndBias(cv::Mat& weights, cv::Mat& bias, int rows, int cols, const float* w, int n,
                       const float* b) {
  if (!loadMatrix(weights, rows, cols, w)) return 0;
  if (!loadMatrix(bias, 1, n, b)) return 0;
  return 1;
}

}  // namespace

extern "C" {

int loadClassifierFile(int rows, int cols, const float* weights, int n, const float* bias) {
  return loadWeightsAndBias(ZQM_w, ZQM_b, rows, cols, weights, n, bias);
}

int loadPreClassifierFile(int rows, int cols, const float* weights, int n, const float* bias) {
  return loadWeightsAndBias(ZQM_w_pre, ZQM_b_pre, rows, cols, weights, n, bias);
}

int loadCodebook(int rows, int cols, const float* data) {
  return loadMatrix(ZQM_codebook, rows, cols, data);
}

int loadReducerMatrix(int rows, int cols, const float* data) {
  return loadMatrix(ZQM_lowProj, rows, cols, data);
}

int loadPreClassifierThreshold(const std::vector<float>& values) {
  m_fThresholds_preclasses = values;
  return 1;
}

int loadFaceModel(long length, const unsigned char* data) {
  return ZQM_MultiFaceLoadAllModel(length, data);
}

int sysExit() {
  ZQM_codebook.release();
  ZQM_lowProj.release();
  ZQM_w.release();
  ZQM_b.release();
  ZQM_MultiFaceReleaseAllModel();
  return 0;
}

}  // extern "C"
