/*
 * Takes the sign of a float matrix, alone or multiplied into a second matrix. The matrix functions
 * check type and shape, create the output and go row by row, because rows may have gaps between
 * them. Channels count as extra columns. Each row of the product goes through one row kernel,
 * blocks first and a scalar tail after.
 */
#include "kdforest_wrappers.h"
#include "kdforest_wrappers_sign.h"
#include "kernels/kernel_form.h"

namespace {

bool sameFloatShape(const cv::Mat& a, const cv::Mat& b) {
  return a.dims == 2 && b.dims == 2 && a.depth() == CV_32F && a.type() == b.type() &&
         a.size() == b.size();
}

}  // namespace

void matSignAndMulRow_portable(const float* a, const float* b, float* out, int cols) {
  // With 16 columns this is 8, so columns 8 to 15 go to the tail. The split shows in results: for
  // a NaN in a, the block gives 0 - 0 = 0, the tail -b.
  const int blocked = matsign::blockedColumns(cols);
  // The block form selects b under a > 0 and under a < 0 and subtracts the two selections:
  // b - 0, 0 - b or 0 - 0.
  for (int c = 0; c < blocked; ++c) {
    const float above = a[c] > 0.0f ? b[c] : 0.0f;
    const float below = a[c] < 0.0f ? b[c] : 0.0f;
    out[c] = above - below;
  }
  matsign::signTimesTail(a, b, out, blocked, cols);
}

void matSignAndMulRow(const float* a, const float* b, float* out, int cols) {
  PELLUCOR_KERNEL_FORM(matSignAndMulRow)(a, b, out, cols);
}

cv::Mat matSign(const cv::Mat& m) {
  if (m.dims != 2 || m.depth() != CV_32F) return cv::Mat();
  cv::Mat out;
  out.create(m.rows, m.cols, m.type());
  const int n = m.cols * m.channels();
  for (int r = 0; r < m.rows; ++r) {
    const float* src = m.ptr<float>(r);
    float* dst = out.ptr<float>(r);
    for (int c = 0; c < n; ++c) {
      const float v = src[c];
      dst[c] = v > 0.0f ? 1.0f : (v == 0.0f ? 0.0f : -1.0f);
    }
  }
  return out;
}

cv::Mat matSignAndMul(cv::Mat& a, cv::Mat& b) {
  if (!sameFloatShape(a, b)) return cv::Mat();
  cv::Mat out;
  out.create(a.rows, a.cols, a.type());
  const int n = a.cols * a.channels();
  for (int r = 0; r < a.rows; ++r) {
    matSignAndMulRow(a.ptr<float>(r), b.ptr<float>(r), out.ptr<float>(r), n);
  }
  return out;
}
