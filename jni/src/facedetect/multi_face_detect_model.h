// The multi-view face detector: three view cascades over one image pyramid of 8 octaves with
// 3 steps each, their candidates merged per view and then across views.
//
// Use: construct, SetModel (a face-model blob must be loaded), SetParam, InitMemory(width,
// height), then Detect for an image of that size; destroy.
#pragma once

#include <cstdint>

#include "facedetect/multi_face_one_model.h"
#include "facedetect/multi_face_types.h"

class CMultiFaceDetectModel {
 public:
  static constexpr int kScaleCount = CMultiFaceOneModel::kScaleCount;
  static constexpr int kMergedCapacity = 4096;
  static constexpr int kMaxOutputFaces = 500;

  CMultiFaceDetectModel();
  ~CMultiFaceDetectModel();
  CMultiFaceDetectModel(const CMultiFaceDetectModel&) = delete;
  CMultiFaceDetectModel& operator=(const CMultiFaceDetectModel&) = delete;

  // Points the three views into the loaded blob and builds the scale table. 1, or 0 when no
  // blob is loaded or memory runs out.
  int SetModel();
  // Seven settings per view, clamped into range (see CMultiFaceOneModel::ApplyParam).
  void SetParam(const multi_face_detect_parameters* params);
  // Sizes everything for a width x height input. 1, or 0 when memory runs out or the size is
  // not positive or too large for 32-bit plane offsets.
  int InitMemory(int width, int height);
  void ReleaseDataMem();
  // Writes at most 500 faces to out and returns their number (500 when more were kept), or
  // -1 on failure. image is width x height bytes, rows packed.
  int Detect(const uint8_t* image, MultiFace_detection_data_struct* out);
  // The pyramid and the scans of one view (0 to 2) or of all three (-1). 1, or 0 on failure.
  int DetectFaceRect(const uint8_t* image, MultiFace_detection_data_struct* out, int view);
  int IsCoverObject(multiFace_myRect a, multiFace_myRect b) const;
  // Merges the first count records of the merged buffer in place across views.
  int CombineDetectedFaces(int count);
  // Detection with one view and no cross-view merge; every record carries view 0.
  int Detect_OneView(const uint8_t* image, MultiFace_detection_data_struct* out, int view);

  int GetBlockSumHaarData_All(uint16_t* planes, const uint8_t* image, int w, int h);
  int GetLABData_All(const uint16_t* planes, uint8_t* codes, int w, int h);
  int DownSampleImage2_FirstScale(uint8_t* dst, int dstW, int dstH, int octave, const uint8_t* src,
                                  int srcW, int srcH);
  int DownSampleImage2_HalfScale(uint8_t* image, int dstW, int dstH, int srcW, int srcH, int power);
  int BilinearResize_8u_1D_1R(const uint8_t* src, uint8_t* dst, int srcW, int srcH, int dstW,
                              int dstH);

  CMultiFaceOneModel m_views[3];
  MultiFace_deflate_sample_data* m_pScaleTable;
  MultiFace_detection_data_struct* m_pMergedFaces;
  uint16_t* m_pFeaturePlanes;
  uint8_t* m_pCodePlanes;
  uint8_t* m_pScaledImage;
  uint8_t* m_pOctaveImage;
  int m_nHeight;
  int m_nWidth;
  int m_nStartScale;
  int m_nEndScale;

 private:
  bool Ready() const;
  int CopyFaces(MultiFace_detection_data_struct* out, int count) const;
};
