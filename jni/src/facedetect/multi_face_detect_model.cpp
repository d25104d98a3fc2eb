/*
 * Finds faces by running three view cascades over scaled copies of one image and merging what they
 * report. SetModel binds the views to the process-wide blob and builds the scale table; InitMemory
 * needs both to derive the views' offsets before it allocates the shared planes. Detect resets the
 * views, scans, merges within each view, gathers the survivors into one buffer and merges again
 * across views. The views point into the blob, so it must stay loaded while a detector uses it.
 */
#include "facedetect/multi_face_detect_model.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "facedetect/face_merge.h"
#include "facedetect/face_model_blob.h"
#include "facedetect/face_model_buffer.h"

namespace {

// Its cube is about 2, so three steps fill an octave: factors 1, 1.25992 and about 1.5874, after
// which the next octave starts at 2.
constexpr double kStepFactor = 1.25992;

// Factor of step k of an octave: 1.0f multiplied k times by the double constant, back to
// float after each product.
float stepFactor(int step) {
  float f = 1.0f;
  for (int k = 0; k < step; ++k) f = static_cast<float>(static_cast<double>(f) * kStepFactor);
  return f;
}

}  // namespace

CMultiFaceDetectModel::CMultiFaceDetectModel()
    : m_pScaleTable(nullptr),
      m_pMergedFaces(nullptr),
      m_pFeaturePlanes(nullptr),
      m_pCodePlanes(nullptr),
      m_pScaledImage(nullptr),
      m_pOctaveImage(nullptr),
      m_nHeight(0),
      m_nWidth(0),
      m_nStartScale(0),
      m_nEndScale(0) {}

CMultiFaceDetectModel::~CMultiFaceDetectModel() {
  std::free(m_pScaleTable);
  std::free(m_pMergedFaces);
  ReleaseDataMem();
}

int CMultiFaceDetectModel::SetModel() {
  // Only a blob that passed its load-time check is ever stored here.
  const unsigned char* blob = ZQM_MulitFaceModel_Buffer;
  if (blob == nullptr) return 0;
  for (int v = 0; v < kFaceViewCount; ++v)
    if (!m_views[v].InitModel(kFaceStagesPerView, kFaceLabStages[v], kFaceWindowSize,
                              kFaceWindowSize, blob + kFaceViewOffset[v]))
      return 0;
  std::free(m_pScaleTable);
  m_pScaleTable = static_cast<MultiFace_deflate_sample_data*>(
      std::malloc(kScaleCount * sizeof(MultiFace_deflate_sample_data)));
  if (m_pScaleTable == nullptr) return 0;
  std::free(m_pMergedFaces);
  m_pMergedFaces = static_cast<MultiFace_detection_data_struct*>(
      std::calloc(kMergedCapacity, sizeof(MultiFace_detection_data_struct)));
  if (m_pMergedFaces == nullptr) return 0;
  for (int octave = 0; octave < kScaleCount / 3; ++octave) {
    for (int step = 0; step < 3; ++step) {
      // Entry 7 is octave 2, step 1: nScaleFactor 4 and fScale 4 x 1.25992 = 5.03968. Scales grow
      // with the index.
      MultiFace_deflate_sample_data& e = m_pScaleTable[3 * octave + step];
      e.nScaleFactor = 1 << octave;
      e.nOctave = octave;
      e.fStepFactor = stepFactor(step);
      e.fScale = static_cast<float>(1 << octave) * e.fStepFactor;
    }
  }
  return 1;
}

void CMultiFaceDetectModel::SetParam(const multi_face_detect_parameters* params) {
  if (params == nullptr) return;
  // View ranges 2 to 10, 5 to 14 and 3 to 8 give a common range of 2 to 14, end excluded. Each
  // view still applies its own range when it scans.
  int start = kScaleCount, end = 0;
  for (int v = 0; v < kFaceViewCount; ++v) {
    m_views[v].ApplyParam(params->view[v]);
    start = std::min(start, m_views[v].m_nStartScale);
    end = std::max(end, m_views[v].m_nEndScale);
  }
  m_nStartScale = start;
  m_nEndScale = end;
}

int CMultiFaceDetectModel::InitMemory(int width, int height) {
  // Plane offsets are 32-bit: three planes of the whole input must fit in an int.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > INT_MAX / 3) return 0;
  m_nWidth = width;
  m_nHeight = height;
  if (m_pScaleTable == nullptr) return 0;
  for (int v = 0; v < kFaceViewCount; ++v)
    if (!m_views[v].SetSize(width, height, m_pScaleTable)) return 0;
  // If an allocation below fails, its pointer and those after it stay null, and Ready then keeps
  // Detect from running.
  ReleaseDataMem();
  const size_t n = static_cast<size_t>(width) * height;
  m_pFeaturePlanes = static_cast<uint16_t*>(std::calloc(3 * n, sizeof(uint16_t)));
  if (m_pFeaturePlanes == nullptr) return 0;
  m_pCodePlanes = static_cast<uint8_t*>(std::calloc(3 * n, 1));
  if (m_pCodePlanes == nullptr) return 0;
  m_pScaledImage = static_cast<uint8_t*>(std::calloc(n, 1));
  if (m_pScaledImage == nullptr) return 0;
  m_pOctaveImage = static_cast<uint8_t*>(std::calloc(n, 1));
  if (m_pOctaveImage == nullptr) return 0;
  return 1;
}

void CMultiFaceDetectModel::ReleaseDataMem() {
  std::free(m_pFeaturePlanes);
  std::free(m_pCodePlanes);
  std::free(m_pScaledImage);
  std::free(m_pOctaveImage);
  m_pFeaturePlanes = nullptr;
  m_pCodePlanes = nullptr;
  m_pScaledImage = nullptr;
  m_pOctaveImage = nullptr;
}

bool CMultiFaceDetectModel::Ready() const {
  return m_pScaleTable != nullptr && m_pMergedFaces != nullptr && m_pFeaturePlanes != nullptr &&
         m_pCodePlanes != nullptr && m_pScaledImage != nullptr && m_pOctaveImage != nullptr;
}

// The count must not be negative, as it becomes a byte size; out needs room for min(count, 500)
// records.
int CMultiFaceDetectModel::CopyFaces(MultiFace_detection_data_struct* out, int count) const {
  const int written = std::min(count, kMaxOutputFaces);
  std::memcpy(out, m_pMergedFaces, written * sizeof(MultiFace_detection_data_struct));
  return written;
}

int CMultiFaceDetectModel::Detect(const uint8_t* image, MultiFace_detection_data_struct* out) {
  if (!Ready() || image == nullptr || out == nullptr) return -1;
  for (CMultiFaceOneModel& view : m_views) view.Start();
  if (!DetectFaceRect(image, out, -1)) return -1;
  int n = 0;
  for (int v = 0; v < kFaceViewCount; ++v) {
    // Each view is thinned by its own thresholds first, so only survivors take room in the merged
    // buffer.
    if (m_views[v].CombineDetectedFaces() < 0) return -1;
    // GetResult stamps v on each record; the cross-view rule picks the survivor by that number.
    int count = 0;
    // Gathering stops when the merged buffer is full.
    m_views[v].GetResult(m_pMergedFaces + n, count, v, kMergedCapacity - n);
    n += count;
  }
  const int m = CombineDetectedFaces(n);
  // Both 0 (no face) and -1 (merge failed) are passed on without copying any record.
  if (m <= 0) return m;
  // More than 500 faces: the first 500 are written and 500 is returned.
  return CopyFaces(out, m);
}

int CMultiFaceDetectModel::Detect_OneView(const uint8_t* image, MultiFace_detection_data_struct* out,
                                          int view) {
  if (view < 0 || view >= kFaceViewCount || !Ready() || image == nullptr || out == nullptr) return -1;
  m_views[view].Start();
  if (!DetectFaceRect(image, out, view)) return -1;
  if (m_views[view].CombineDetectedFaces() < 0) return -1;
  int count = 0;
  m_views[view].GetResult(m_pMergedFaces, count, 0);
  return CopyFaces(out, count);
}

// A shift of 2 asks for a quarter of the smaller area, where the merge within a view asks for
// half. Boxes of area 1600 and 400 must share at least 100.
int CMultiFaceDetectModel::IsCoverObject(multiFace_myRect a, multiFace_myRect b) const {
  return ZQM_BoxesOverlap(a, b, 2);
}

int CMultiFaceDetectModel::CombineDetectedFaces(int count) {
  if (count <= 0 || m_pMergedFaces == nullptr) return 0;
  const int width = m_nWidth, height = m_nHeight;
  // ZQM_MergeFaces reads both rectangles afresh for each pair, so a box reshaped by one merge
  // meets the later faces in its new shape.
  return ZQM_MergeFaces(
      m_pMergedFaces, std::min(count, static_cast<int>(kMergedCapacity)),
      [this](multiFace_myRect a, multiFace_myRect b) { return IsCoverObject(a, b); },
      [width, height](MultiFace_detection_data_struct& i, MultiFace_detection_data_struct& j) {
        if (i.view == j.view) return ZQM_AbsorbByScore(i, j);
        // Across views the lower view index survives, squared to the larger width.
        const bool iSurvives = i.view < j.view;
        MultiFace_detection_data_struct& keep = iSurvives ? i : j;
        const MultiFace_detection_data_struct& gone = iSurvives ? j : i;
        // A survivor with left 10, right 50 and top 20 that absorbs a face 60 wide gets w = 60 and
        // bottom 80. Its score stays its own.
        const int w = std::max(keep.right - keep.left, gone.right - gone.left);
        keep.bottom = keep.top + w;
        // The box widens on one side only: an absorbed view 1 face moves the right edge (to 70
        // here), an absorbed view 2 face the left one (50 - 60 = -10, then clipped to 0).
        if (gone.view == 1) {
          keep.right = keep.left + w;
        } else {
          keep.left = keep.right - w;
        }
        // Clipped to height - 1 and width - 1, not to the size itself.
        if (keep.bottom >= height) keep.bottom = height - 1;
        if (keep.right >= width) keep.right = width - 1;
        if (keep.left < 0) keep.left = 0;
        keep.count += gone.count;
        // True tells ZQM_MergeFaces that i is the absorbed one.
        return !iSurvives;
      },
      [](const MultiFace_detection_data_struct&) { return true; });
}
