/*
 * Raises, measures and scales pooled codes. Both normalisers lift the norm to a floor, so that an
 * all-zero code gets a finite factor and stays zero, and pass the reciprocal to scaleCode. They
 * round that reciprocal differently, one in double and one in single precision, so swapping them
 * can change result bits.
 */
#include "spm_pooler_math.h"

#include <cfloat>
#include <cmath>

#include "kdforest_wrappers.h"
#include "kernels/norm_l2.h"

cv::Mat matAbsPow(const cv::Mat& src, double power) {
  cv::Mat dst(src.rows, src.cols, CV_32FC1);
  const float p = static_cast<float>(power);
  for (int r = 0; r < src.rows; ++r) {
    const float* in = src.ptr<float>(r);
    float* out = dst.ptr<float>(r);
    for (int c = 0; c < src.cols; ++c) {
      const float a = std::fabs(in[c]);
      if (a == 0.0f) {  // log gives -inf and exp of -inf is 0: skip the two calls
        out[c] = 0.0f;
        continue;
      }
      // Correctly rounded single-precision log and exp, the product by fl(power) in between.
      const float l = static_cast<float>(std::log(static_cast<double>(a)));
      // For 32 and power 0.2 this is about 3.466 * 0.2 = 0.693, and the exponential gives about 2.
      const float e = l * p;
      out[c] = static_cast<float>(std::exp(static_cast<double>(e)));
    }
  }
  return dst;
}

float codeNormL2(const cv::Mat& code) { return static_cast<float>(normL2Float(code)); }

float codeNormL1(const cv::Mat& code) { return static_cast<float>(cv::norm(code, cv::NORM_L1)); }

void scaleCode(cv::Mat& code, double factor) { code.convertTo(code, -1, factor, 0.0); }

void normalizeCodeByType(cv::Mat& code, const std::string& type) {
  float n;
  if (type == "l2") {
    n = codeNormL2(code);
  } else if (type == "l1") {
    n = codeNormL1(code);
  } else {
    return;
  }
  const float d = (n >= FLT_EPSILON) ? n : FLT_EPSILON;
  scaleCode(code, 1.0 / static_cast<double>(d));
}

void applyKernelMapAndPostNorm(cv::Mat& code, const std::string& kernelMap,
                               const std::string& postNormType) {
  if (kernelMap == "none") return;
  if (kernelMap == "hellinger") {
    const cv::Mat power = matAbsPow(code, kSignedPower);
    // matAbsPow drops the sign, so it is put back here: -32 becomes about -2.
    code = matSign(code).mul(power, 1.0);
  }
  normalizeCodeByType(code, postNormType);
}

void normalizeCodeL2Reciprocal(cv::Mat& code, float floor) {
  float n = codeNormL2(code);
  // The negated test also catches a NaN norm, which n < floor would let through.
  if (!(n >= floor)) n = floor;
  const float s = 1.0f / n;
  scaleCode(code, static_cast<double>(s));
}
