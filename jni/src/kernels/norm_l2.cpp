#include "kernels/norm_l2.h"

#include <cmath>

#include "kernels/kernel_form.h"
#include "kernels/norm_l2_tail.h"

int normL2_neon_32f_portable(const float* src, const unsigned char* /*mask*/, double* result,
                             int len, int cn) {
  const int n = len * cn;
  const int nb = n > 0 ? (n & ~31) : 0;
  float q0[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float q1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int b = 0; b < nb; b += 32) {
    for (int g = 0; g < 8; ++g) {
      float* q = (g % 2 == 0) ? q0 : q1;
      for (int l = 0; l < 4; ++l) {
        float x = src[b + 4 * g + l];
        float sq = x * x;
        q[l] = q[l] + sq;
      }
    }
  }
  float r[4];
  for (int l = 0; l < 4; ++l) r[l] = q0[l] + q1[l];
  float s02 = r[0] + r[2];
  float s13 = r[1] + r[3];
  float s = s02 + s13;
  double t = normL2TailSumOfSquares(src, nb, n);
  *result = (t + *result) + static_cast<double>(s);
  return 0;
}

int normL2_neon_32f(const float* src, const unsigned char* mask, double* result, int len, int cn) {
  return PELLUCOR_KERNEL_FORM(normL2_neon_32f)(src, mask, result, len, cn);
}

double normL2Float(const cv::Mat& src, const cv::Mat& mask) {
  if (src.depth() != CV_32F || !src.isContinuous() || !mask.empty()) {
    return cv::norm(src, cv::NORM_L2, mask);
  }
  double r = 0.0;
  normL2_neon_32f(src.ptr<float>(), nullptr, &r, static_cast<int>(src.total()) * src.channels(), 1);
  return std::sqrt(r);
}
