// One view's boosted cascade: scans one scale of the pyramid, keeps the windows that pass as
// candidates, and merges overlapping candidates.
#pragma once

#include <cstdint>

#include "facedetect/multi_face_types.h"

class CMultiFaceOneModel {
 public:
  using Stage = FDZQM16_fast_face_level_detect_model_one_block_small_size;
  using Feature = MultiFace_fastadaboost_feature_train_detect_param_one_block_small_size;

  static constexpr int kScaleCount = 24;
  static constexpr int kCandidateCapacity = 4096;
  static constexpr int kMaxCandidates = 4095;

  CMultiFaceOneModel();
  ~CMultiFaceOneModel();
  CMultiFaceOneModel(const CMultiFaceOneModel&) = delete;
  CMultiFaceOneModel& operator=(const CMultiFaceOneModel&) = delete;

  // Points the stages into the view's part of a blob that has passed ZQM_MultiFaceCheckModel.
  // 1, or 0 when memory runs out or the counts are not 0 <= labStageCount <= stageCount.
  int InitModel(int stageCount, int labStageCount, int winHeight, int winWidth,
                const unsigned char* viewStart);
  int LoadFaceDetectModelBuffer(Stage* stages, const unsigned char* viewStart);
  void ReleaseArrayModel();
  // The seven settings of the view, clamped so that no scan leaves a table or a plane:
  // scale indices into 0..24, the coarse count into K..stage count (by InitModel when it comes
  // first), the steps into 1..2.
  void ApplyParam(const multi_face_detect_view_parameters& p);
  // Offset tables of the LAB-plane stages for every scale of a width x height input.
  int SetSize(int width, int height, const MultiFace_deflate_sample_data* scales);
  void Start();
  // sw and sh must be the scale's sizes as SetSize computed them.
  void DetectOneSize(const uint16_t* planes, const uint8_t* codes, int scaleIndex,
                     const MultiFace_deflate_sample_data* scales, int sw, int sh);
  int FastCalOneLabFeat_Single_opt(const Feature* feature, const uint16_t* window) const;
  int IsCoverObject(multiFace_myRect a, multiFace_myRect b) const;
  int CombineDetectedFaces();
  // Copies the candidates (at most capacity of them) to out, marking each with view.
  void GetResult(MultiFace_detection_data_struct* out, int& count, int view,
                 int capacity = kCandidateCapacity) const;

  // Stage tests that the scan does not use; they judge one window the way it does.
  int FastCalOneLabFeat_Single(const Feature* feature, const uint16_t* window) const;
  int JudgeCandidateRectImage_LAB(const Stage* stage, const int* offsets, const uint8_t* codes,
                                  int pos, int* sum, int start) const;
  int JudgeCandidateRectImage_Single(const Stage* stage, const uint16_t* window, int* sum) const;
  int JudgeCandidateRectImage(const uint16_t* planes, const uint8_t* codes, int scaleIndex,
                              int from, int to, int pos, int* stageReached, int* total) const;

  int m_nWinHeight;
  int m_nWinWidth;
  int m_nStepY;
  int m_nStepX;
  int m_nStartScale;
  int m_nEndScale;
  int m_nCoarseStages;
  int m_nMinMergeCount;
  int m_nMinScore;
  int m_nStageCount;
  int m_nLabStageCount;
  Stage* m_pStages;
  // Per scale, the offsets of the LAB-plane classifiers' point 0 in that scale's planes,
  // stage after stage; an entry is null where it was not built.
  int** m_pScaleOffsets;
  MultiFace_detection_data_struct* m_pCandidates;
  uint16_t* m_pWindow;
  int m_nCandidateCount;

 private:
  int StageSum(const Stage& stage, const uint16_t* window) const;
  void CopyWindow(const uint16_t* planes, int sw, int sh, int x, int y);
  void AppendCandidate(int x, int y, int score, float scale, int winW, int winH);
  const int* LabOffsets(int scaleIndex, int stage) const;
};
