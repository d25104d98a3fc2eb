// The detector's image pyramid: per scale the octave image, the scaled image, its feature
// and code planes, and the scans of the views.
#include <algorithm>
#include <cstring>

#include "facedetect/face_kernels.h"
#include "facedetect/multi_face_detect_model.h"

namespace {

// Code planes hold no code in their last two columns and rows; a LAB-plane classifier at
// window row or column 15 reads there at the last grid position. Code 0 is kept there at
// every scale, so no read depends on what an earlier scale left.
void clearMissingCodes(uint8_t* codes, int sw, int sh) {
  const size_t n = static_cast<size_t>(sw) * sh;
  for (int p = 0; p < 3; ++p) {
    uint8_t* plane = codes + p * n;
    for (int y = 0; y < sh - 2; ++y) {
      plane[y * sw + sw - 2] = 0;
      plane[y * sw + sw - 1] = 0;
    }
    std::memset(plane + (sh - 2) * sw, 0, 2 * static_cast<size_t>(sw));
  }
}

}  // namespace

int CMultiFaceDetectModel::DetectFaceRect(const uint8_t* image,
                                          MultiFace_detection_data_struct* /*out*/, int view) {
  if (view < -1 || view > 2 || !Ready() || image == nullptr) return 0;
  int minW = 10000, minH = 10000;
  for (const CMultiFaceOneModel& v : m_views) {
    minW = std::min(minW, v.m_nWinWidth);
    minH = std::min(minH, v.m_nWinHeight);
  }
  const int W = m_nWidth, H = m_nHeight;
  const size_t inputBytes = static_cast<size_t>(W) * H;
  int prevOw = 0, prevOh = 0;
  for (int s = m_nStartScale; s < m_nEndScale; ++s) {
    const MultiFace_deflate_sample_data& e = m_pScaleTable[s];
    const int sw = static_cast<int>(static_cast<float>(W) / e.fScale);
    const int sh = static_cast<int>(static_cast<float>(H) / e.fScale);
    // The first scale below the smallest window ends the pyramid; equality still runs.
    if (sw < minW || sh < minH) return 1;
    const int ow = W >> e.nOctave, oh = H >> e.nOctave;
    int ok = 1;
    if (s == m_nStartScale) {
      if (e.fScale == 1.0f) {
        std::memcpy(m_pOctaveImage, image, inputBytes);
      } else {
        ok &= DownSampleImage2_FirstScale(m_pOctaveImage, ow, oh, e.nOctave, image, W, H);
      }
    } else if (e.fStepFactor == 1.0f) {
      ok &= DownSampleImage2_HalfScale(m_pOctaveImage, ow, oh, prevOw, prevOh, 1);
    }
    if (s == 0) {
      std::memcpy(m_pScaledImage, image, inputBytes);
      std::memcpy(m_pOctaveImage, image, inputBytes);
    } else if (e.fStepFactor == 1.0f) {
      std::memcpy(m_pScaledImage, m_pOctaveImage, static_cast<size_t>(ow) * oh);
    } else {
      ok &= BilinearResize_8u_1D_1R(m_pOctaveImage, m_pScaledImage, ow, oh, sw, sh);
    }
    ok &= GetBlockSumHaarData_All(m_pFeaturePlanes, m_pScaledImage, sw, sh);
    ok &= GetLABData_All(m_pFeaturePlanes, m_pCodePlanes, sw, sh);
    clearMissingCodes(m_pCodePlanes, sw, sh);
    for (int v = 0; v < 3; ++v)
      if (view == -1 || view == v)
        m_views[v].DetectOneSize(m_pFeaturePlanes, m_pCodePlanes, s, m_pScaleTable, sw, sh);
    if (!ok) return 0;
    prevOw = ow;
    prevOh = oh;
  }
  return 1;
}

int CMultiFaceDetectModel::GetBlockSumHaarData_All(uint16_t* planes, const uint8_t* image, int w,
                                                   int h) {
  FDZQM16_GetBlockSumHaarData_All_arm_neon(planes, image, w, h);
  return 1;
}

int CMultiFaceDetectModel::GetLABData_All(const uint16_t* planes, uint8_t* codes, int w, int h) {
  FDZQM16_GetLABData_All_arm_neon(planes, codes, w, h);
  return 1;
}

int CMultiFaceDetectModel::DownSampleImage2_FirstScale(uint8_t* dst, int dstW, int dstH, int octave,
                                                       const uint8_t* src, int srcW, int srcH) {
  DownSampleImage2_FirstScale_arm_neon(dst, dstW, dstH, octave, src, srcW, srcH);
  return 1;
}

int CMultiFaceDetectModel::DownSampleImage2_HalfScale(uint8_t* image, int dstW, int dstH, int srcW,
                                                      int srcH, int power) {
  DownSampleImage2_HalfScale_arm_neon(image, dstW, dstH, srcW, srcH, power);
  return 1;
}

int CMultiFaceDetectModel::BilinearResize_8u_1D_1R(const uint8_t* src, uint8_t* dst, int srcW,
                                                   int srcH, int dstW, int dstH) {
  FDZQM16_AlgFace_BilinearResize_8u_1D_1R_arm_neon(src, dst, srcW, srcH, dstW, dstH);
  return 1;
}
