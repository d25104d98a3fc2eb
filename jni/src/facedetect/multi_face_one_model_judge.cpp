// The one-window stage tests of a view cascade, which the scan does not call.
#include <algorithm>

#include "facedetect/multi_face_one_model.h"

int CMultiFaceOneModel::FastCalOneLabFeat_Single(const Feature* feature,
                                                 const uint16_t* window) const {
  return FastCalOneLabFeat_Single_opt(feature, window);
}

int CMultiFaceOneModel::JudgeCandidateRectImage_LAB(const Stage* stage, const int* offsets,
                                                    const uint8_t* codes, int pos, int* sum,
                                                    int start) const {
  int s = start;
  for (int m = 0; m < stage->nFeatureCount; ++m) s += stage->pFeatures[m].nScore[codes[pos + offsets[m]]];
  *sum = s;
  return s >= stage->nThreshold ? 1 : 0;
}

int CMultiFaceOneModel::JudgeCandidateRectImage_Single(const Stage* stage, const uint16_t* window,
                                                       int* sum) const {
  *sum = StageSum(*stage, window);
  return *sum >= stage->nThreshold ? 1 : 0;
}

// Stages from .. to - 1 on the window at pos of the given scale; the window stages read the
// scratch window, which the caller fills. The range is cut to the stages that exist.
int CMultiFaceOneModel::JudgeCandidateRectImage(const uint16_t* /*planes*/, const uint8_t* codes,
                                                int scaleIndex, int from, int to, int pos,
                                                int* stageReached, int* total) const {
  if (from == 0) *total = 0;
  from = std::max(from, 0);
  to = std::min(to, m_nStageCount);
  if (to <= from) {
    *stageReached = from;
    return 1;
  }
  int labSum = 0;
  for (int t = from; t < to; ++t) {
    int sum = 0;
    int pass;
    if (t < m_nLabStageCount) {
      if (m_pScaleOffsets == nullptr || scaleIndex < 0 || scaleIndex >= kScaleCount) return 0;
      pass = JudgeCandidateRectImage_LAB(&m_pStages[t], LabOffsets(scaleIndex, t), codes, pos,
                                         &sum, labSum);
      labSum = sum;
      *total = labSum;
    } else {
      pass = JudgeCandidateRectImage_Single(&m_pStages[t], m_pWindow, &sum);
      if (pass) *total += sum;
    }
    if (!pass) {
      *stageReached = t;
      return 0;
    }
  }
  *stageReached = to;
  return 1;
}
