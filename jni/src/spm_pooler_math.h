// Whole-row arithmetic of the pooling stages: the signed power's |x|^p, the kernel map, clamped
// norms and scaling by a factor rounded to single precision. Every step has one fixed rounding so that
// the vector, portable and ARM builds give the same bits.
#pragma once

#include <opencv2/core.hpp>

#include <string>

// The exponent of the signed power x -> sign(x) |x|^p: the "hellinger" kernel map's and the
// window codes'.
constexpr double kSignedPower = 0.2;

// |x|^power for every element of a float matrix, as exp(fl(log|x|) * fl(power)) with the
// logarithm and the exponential each rounded once to single precision. 0 maps to 0.
cv::Mat matAbsPow(const cv::Mat& src, double power);

// The float L2 norm of a code (the pipeline's normL2Float) and the matrix library's L1 norm,
// both rounded to single precision.
float codeNormL2(const cv::Mat& code);
float codeNormL1(const cv::Mat& code);

// code = code * fl(factor), each product in single precision, in place.
void scaleCode(cv::Mat& code, double factor);

// Divides the code by its "l2" or "l1" norm, floored at FLT_EPSILON (a NaN norm takes the
// floor), through the reciprocal taken in double precision. Any other type leaves it as is.
void normalizeCodeByType(cv::Mat& code, const std::string& type);

// The last steps of a pooled code: with kernel map "none" the code stays as it is (not even
// post-normalised); "hellinger" replaces it by its signed power; any map but "none" then
// normalises it by postNormType.
void applyKernelMapAndPostNorm(cv::Mat& code, const std::string& kernelMap,
                               const std::string& postNormType);

// Multiplies the code by the single-precision reciprocal of its L2 norm, the norm first
// raised to floor when below it (a NaN norm takes the floor too).
void normalizeCodeL2Reciprocal(cv::Mat& code, float floor);
