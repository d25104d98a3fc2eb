/*
 * Runs one view's cascade of stages over scaled images and keeps the windows that pass as boxes in
 * input coordinates. InitModel reads the stages out of the blob, SetSize turns the early stages'
 * points into plane offsets for each scale, and DetectOneSize uses both, so they run in that
 * order. Candidates pile up over successive scales until Start clears them; CombineDetectedFaces
 * thins the list in place and GetResult copies it out. Feature records are not copied, so the blob
 * must outlive their use.
 */
#include "facedetect/multi_face_one_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "facedetect/face_merge.h"
#include "facedetect/face_model_blob.h"

CMultiFaceOneModel::CMultiFaceOneModel()
    : m_nWinHeight(0),
      m_nWinWidth(0),
      m_nStepY(1),
      m_nStepX(1),
      m_nStartScale(0),
      m_nEndScale(0),
      m_nCoarseStages(15),
      m_nMinMergeCount(2),
      m_nMinScore(0),
      m_nStageCount(0),
      m_nLabStageCount(0),
      m_pStages(nullptr),
      m_pScaleOffsets(nullptr),
      m_pCandidates(nullptr),
      m_pWindow(nullptr),
      m_nCandidateCount(0) {}

CMultiFaceOneModel::~CMultiFaceOneModel() {
  std::free(m_pStages);
  std::free(m_pCandidates);
  std::free(m_pWindow);
  ReleaseArrayModel();
}

int CMultiFaceOneModel::InitModel(int stageCount, int labStageCount, int winHeight, int winWidth,
                                  const unsigned char* viewStart) {
  if (labStageCount < 0 || labStageCount > stageCount || winHeight <= 0 || winWidth <= 0 ||
      viewStart == nullptr)
    return 0;
  std::free(m_pCandidates);
  m_pCandidates = static_cast<MultiFace_detection_data_struct*>(
      std::calloc(kCandidateCapacity, sizeof(MultiFace_detection_data_struct)));
  if (m_pCandidates == nullptr) return 0;
  m_nCandidateCount = 0;
  // The offset tables were built from the stages about to be replaced, so SetSize must run again
  // after this.
  ReleaseArrayModel();
  m_nLabStageCount = labStageCount;
  m_nWinHeight = winHeight;
  m_nWinWidth = winWidth;
  std::free(m_pStages);
  m_nStageCount = 0;
  m_pStages = static_cast<Stage*>(std::calloc(std::max(stageCount, 1), sizeof(Stage)));
  if (m_pStages == nullptr) return 0;
  m_nStageCount = stageCount;
  std::free(m_pWindow);
  m_pWindow = static_cast<uint16_t*>(
      std::malloc(3 * static_cast<size_t>(winHeight) * winWidth * sizeof(uint16_t)));
  if (m_pWindow == nullptr) return 0;
  // Settings applied before the model are fitted here: with 9 LAB stages of 18, a kept value of 4
  // becomes 9 and 30 becomes 18.
  m_nCoarseStages = std::clamp(m_nCoarseStages, m_nLabStageCount, m_nStageCount);
  return LoadFaceDetectModelBuffer(m_pStages, viewStart);
}

int CMultiFaceOneModel::LoadFaceDetectModelBuffer(Stage* stages, const unsigned char* viewStart) {
  const unsigned char* p = viewStart;
  for (int t = 0; t < m_nStageCount; ++t) {
    stages[t].nFeatureCount = ZQM_ReadFaceModelInt32(p);
    stages[t].nThreshold = ZQM_ReadFaceModelInt32(p + 4);
    stages[t].pFeatures = reinterpret_cast<const Feature*>(p + kFaceStageHeaderBytes);
    // A stage of 10 records spans 8 + 274 x 10 = 2748 bytes. The walk has no bound of its own; it
    // relies on ZQM_MultiFaceCheckModel having accepted the blob.
    p += kFaceStageHeaderBytes + kFaceRecordBytes * static_cast<long>(stages[t].nFeatureCount);
  }
  return 1;
}

void CMultiFaceOneModel::ReleaseArrayModel() {
  if (m_pScaleOffsets == nullptr) return;
  for (int s = 0; s < kScaleCount; ++s) std::free(m_pScaleOffsets[s]);
  std::free(m_pScaleOffsets);
  m_pScaleOffsets = nullptr;
}

void CMultiFaceOneModel::ApplyParam(const multi_face_detect_view_parameters& p) {
  // The end scale is excluded, so a start at or past the end turns the view off.
  m_nStartScale = std::clamp(p.startScale, 0, kScaleCount);
  m_nEndScale = std::clamp(p.endScale, 0, kScaleCount);
  m_nMinMergeCount = p.minMergeCount;
  m_nMinScore = p.minScore;
  // The stage counts come with the model: before InitModel the count is kept as given, and
  // InitModel clamps it.
  m_nCoarseStages = m_pStages != nullptr
                        ? std::clamp(p.coarseStages, m_nLabStageCount, m_nStageCount)
                        : p.coarseStages;
  // A step of 0 would never advance the scan, and a step above 2 would break DetectOneSize's loop
  // limits, which leave room for a cell of at most 2 x 2.
  m_nStepX = std::clamp(p.stepX, 1, 2);
  m_nStepY = std::clamp(p.stepY, 1, 2);
}

int CMultiFaceOneModel::SetSize(int width, int height, const MultiFace_deflate_sample_data* scales) {
  ReleaseArrayModel();
  if (scales == nullptr) return 0;
  int labFeatures = 0;
  for (int t = 0; t < m_nLabStageCount; ++t) labFeatures += m_pStages[t].nFeatureCount;
  // Zeroed so that ReleaseArrayModel can free a partly filled table when a later allocation fails.
  m_pScaleOffsets = static_cast<int**>(std::calloc(kScaleCount, sizeof(int*)));
  if (m_pScaleOffsets == nullptr) return 0;
  const int planeValues = m_nWinHeight * m_nWinWidth;
  for (int s = 0; s < kScaleCount; ++s) {
    const float scale = scales[s].fScale;
    // The division truncates: 640 / 1.25992 gives 507. DetectOneSize must get planes of exactly
    // this sw and sh, because the offsets have them built in.
    const int sw = static_cast<int>(static_cast<float>(width) / scale);
    const int sh = static_cast<int>(static_cast<float>(height) / scale);
    int* offsets = static_cast<int*>(std::malloc(std::max(labFeatures, 1) * sizeof(int)));
    if (offsets == nullptr) return 0;
    m_pScaleOffsets[s] = offsets;
    for (int t = 0; t < m_nLabStageCount; ++t) {
      const Stage& stage = m_pStages[t];
      for (int m = 0; m < stage.nFeatureCount; ++m) {
        // Point 530 of a 16 x 16 window is plane 2, row 1, column 2; with sw 100 and sh 80 its
        // offset is 2 x 8000 + 100 + 2 = 16102. The first point is enough, since the byte there is
        // already a finished code.
        const int index = stage.pFeatures[m].nPointIndex[0];
        const int plane = index / planeValues;
        const int row = (index % planeValues) / m_nWinWidth;
        const int col = index % m_nWinWidth;
        *offsets++ = plane * sw * sh + row * sw + col;
      }
    }
  }
  return 1;
}

void CMultiFaceOneModel::Start() { m_nCandidateCount = 0; }

// Offsets of successive stages lie back to back: with feature counts 4 and 6, stage 2 starts at
// entry 10.
const int* CMultiFaceOneModel::LabOffsets(int scaleIndex, int stage) const {
  const int* offsets = m_pScaleOffsets[scaleIndex];
  for (int t = 0; t < stage; ++t) offsets += m_pStages[t].nFeatureCount;
  return offsets;
}

int CMultiFaceOneModel::FastCalOneLabFeat_Single_opt(const Feature* feature,
                                                     const uint16_t* window) const {
  const uint16_t* i = feature->nPointIndex;
  // Point 0 is compared with the other eight, point k giving bit k - 1. With 60 at point 1, 70 at
  // point 3 and 50 at all others, bits 0 and 2 are set: code 5. Equal values give 0.
  const uint16_t v = window[i[0]];
  return (v < window[i[1]]) | (v < window[i[2]]) << 1 | (v < window[i[3]]) << 2 |
         (v < window[i[4]]) << 3 | (v < window[i[5]]) << 4 | (v < window[i[6]]) << 5 |
         (v < window[i[7]]) << 6 | (v < window[i[8]]) << 7;
}

int CMultiFaceOneModel::StageSum(const Stage& stage, const uint16_t* window) const {
  int sum = 0;
  for (int m = 0; m < stage.nFeatureCount; ++m) {
    const Feature& f = stage.pFeatures[m];
    sum += f.nScore[FastCalOneLabFeat_Single_opt(&f, window)];
  }
  return sum;
}

void CMultiFaceOneModel::CopyWindow(const uint16_t* planes, int sw, int sh, int x, int y) {
  const int h = m_nWinHeight, w = m_nWinWidth;
  // The window is packed plane by plane so that a point index addresses it directly: plane 2, row
  // 1 starts at (2 x 16 + 1) x 16 = 528, and column 2 is point 530.
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < h; ++r)
      std::memcpy(m_pWindow + (p * h + r) * w, planes + p * sw * sh + (y + r) * sw + x,
                  w * sizeof(uint16_t));
}

void CMultiFaceOneModel::AppendCandidate(int x, int y, int score, float scale, int winW, int winH) {
  // At most 4095 candidates count; later ones are dropped.
  if (m_nCandidateCount >= kMaxCandidates) return;
  MultiFace_detection_data_struct& c = m_pCandidates[m_nCandidateCount++];
  // A single-precision product, rounded by adding 0.5 in double precision and truncating.
  c.left = static_cast<int>(static_cast<double>(static_cast<float>(x) * scale) + 0.5);
  c.top = static_cast<int>(static_cast<double>(static_cast<float>(y) * scale) + 0.5);
  // At scale 2.51984, x = 3 gives 7.56 and left 8; a 16-wide window gives winW 40, hence right 48.
  c.right = c.left + winW;
  c.bottom = c.top + winH;
  c.score = score;
  c.count = 1;
}

void CMultiFaceOneModel::DetectOneSize(const uint16_t* planes, const uint8_t* codes, int scaleIndex,
                                       const MultiFace_deflate_sample_data* scales, int sw, int sh) {
  if (scaleIndex < m_nStartScale || scaleIndex >= m_nEndScale) return;
  if (m_pScaleOffsets == nullptr || m_pCandidates == nullptr || m_pWindow == nullptr) return;
  const float scale = scales[scaleIndex].fScale;
  const int h = m_nWinHeight, w = m_nWinWidth;
  const int lab = m_nLabStageCount, coarse = m_nCoarseStages, stages = m_nStageCount;
  const int dx0 = m_nStepX, dy0 = m_nStepY;
  const int winW = static_cast<int>(static_cast<double>(static_cast<float>(w) * scale) + 0.5);
  const int winH = static_cast<int>(static_cast<double>(static_cast<float>(h) * scale) + 0.5);
  const int* scaleOffsets = m_pScaleOffsets[scaleIndex];
  // Row 0 and column 0 are never a window's origin.
  for (int y = 1; y < sh - h; y += dy0) {
    // The bound stops one short of the last fitting column so that refinement at x + 1 still fits:
    // with sw 20 and w 16, x reaches at most 3, and 4 + 16 = 20. Rows work the same way.
    for (int x = 1; x < sw - w; x += dx0) {
      const uint8_t* at = codes + y * sw + x;
      const int* offsets = scaleOffsets;
      int total = 0;
      int t = 0;
      // LAB-plane stages compare the running total of all of them.
      for (; t < lab; ++t) {
        // Thresholds 10 and 25 with stage sums 12 and 15 pass as 12 and 27, though 15 alone would
        // miss the second.
        const Stage& stage = m_pStages[t];
        for (int m = 0; m < stage.nFeatureCount; ++m) total += stage.pFeatures[m].nScore[at[offsets[m]]];
        offsets += stage.nFeatureCount;
        if (total < stage.nThreshold) break;
      }
      if (t < lab) continue;
      CopyWindow(planes, sw, sh, x, y);
      // Window stages compare their own sum and add it only after passing.
      for (; t < coarse; ++t) {
        const int sum = StageSum(m_pStages[t], m_pWindow);
        if (sum < m_pStages[t].nThreshold) break;
        total += sum;
      }
      if (t < coarse) continue;
      if (coarse == stages) {
        AppendCandidate(x, y, total, scale, winW, winH);
        continue;
      }
      // The remaining stages at every position of the grid cell; each keeps the coarse total.
      for (int dy = 0; dy < dy0; ++dy) {
        for (int dx = 0; dx < dx0; ++dx) {
          // The cell's origin is still in m_pWindow from the coarse stages.
          if (dx != 0 || dy != 0) CopyWindow(planes, sw, sh, x + dx, y + dy);
          // A coarse total of 100 and later sums of 20 and 30 give a score of 150, whatever the
          // other positions of the cell scored.
          int sub = total;
          int u = coarse;
          for (; u < stages; ++u) {
            const int sum = StageSum(m_pStages[u], m_pWindow);
            if (sum < m_pStages[u].nThreshold) break;
            sub += sum;
          }
          if (u == stages) AppendCandidate(x + dx, y + dy, sub, scale, winW, winH);
        }
      }
    }
  }
}

int CMultiFaceOneModel::IsCoverObject(multiFace_myRect a, multiFace_myRect b) const {
  return ZQM_BoxesOverlap(a, b, 1);
}

int CMultiFaceOneModel::CombineDetectedFaces() {
  if (m_nCandidateCount <= 0 || m_pCandidates == nullptr) return 0;
  const int minScore = m_nMinScore, minCount = m_nMinMergeCount;
  // The filter sees gathered counts: three hits that all overlap end as one face of count 3, while
  // a lone hit keeps count 1 and is dropped when the minimum is 2.
  const int kept = ZQM_MergeFaces(
      m_pCandidates, m_nCandidateCount,
      [this](multiFace_myRect a, multiFace_myRect b) { return IsCoverObject(a, b); },
      ZQM_AbsorbByScore,
      [minScore, minCount](const MultiFace_detection_data_struct& f) {
        return f.score >= minScore && f.count >= minCount;
      });
  if (kept >= 0) m_nCandidateCount = kept;
  return kept;
}

void CMultiFaceOneModel::GetResult(MultiFace_detection_data_struct* out, int& count, int view,
                                   int capacity) const {
  // With 100 candidates and room for 40, the first 40 in list order are copied; a negative
  // capacity gives 0.
  count = std::max(0, std::min(m_nCandidateCount, capacity));
  for (int k = 0; k < count; ++k) {
    out[k] = m_pCandidates[k];
    out[k].view = view;
  }
}
