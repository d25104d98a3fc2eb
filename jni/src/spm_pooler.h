// Spatial pooling of VLAD codes: cell sub-codes over a 4 x 4 grid, the whole-image and window
// codes built from them, the general pyramid pooling and the one-call multi-region pooling.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "vlad_encoder.h"

class SPMPooler {
 public:
  explicit SPMPooler(const VLADEncoder& encoder);

  void setEncoder(const VLADEncoder& encoder);
  void setSubbinNormType(const std::string& type);
  void setNormType(const std::string& type);
  void setPostNormType(const std::string& type);
  void setPoolType(const std::string& type);
  void setQuadDivs(int divs);
  void setHorizDivs(int divs);
  void setKernelMap(const std::string& map);

  // 16 x KD raw VLAD codes, row 4a + b for the cell in quarter a of the first axis and
  // quarter b of the second; empty when the kd-forest cannot be built.
  cv::Mat computeSubCode(int sizeA, int sizeB, const cv::Mat& descriptors, const cv::Mat& frames);
  // The element-wise sum a + b of two sub-codes of this pooler.
  cv::Mat mergeSubCode(const cv::Mat& a, const cv::Mat& b);

  // 1 x KD whole-image code: the sum of the cell codes, mapped and normalised as configured.
  cv::Mat postProcessSubCodeStage1(const cv::Mat& subCode);
  // 16 x 5KD window codes of the fixed window table.
  cv::Mat postProcessSubCodeStage2(const cv::Mat& subCode);
  // 1 x (n + 1) * width code from n quadrant lists of cell indices: each quadrant sum at unit
  // length, their total, then the signed power 0.2 and unit length over the whole code.
  cv::Mat buildCodeFromSubCodeIdx(const std::vector<int>* lists, int n, const cv::Mat& subCode);

  // General pyramid pooling: quad levels, horizontal strips and the whole image in one row.
  cv::Mat compute(int sizeA, int sizeB, const cv::Mat& descriptors, const cv::Mat& frames);
  int getOutputDim() const;

  // The 16 window codes of one descriptor set in one call.
  cv::Mat computeMultiRegion(int sizeA, int sizeB, const cv::Mat& descriptors,
                             const cv::Mat& frames);

 private:
  std::string m_szSubbinNormType;
  std::string m_szNormType;
  std::string m_szPostNormType;
  std::string m_szPoolType;
  int m_nQuadDivs;
  int m_nHorizDivs;
  std::string m_szKernelMap;
  VLADEncoder m_encoder;
};
