#include "sys_proc_faces.h"

#include <memory>

#include "facedetect/multi_face_detect_model.h"

namespace {

constexpr int kFaceRecordCapacity = 500;  // the detector writes at most this many records

// startScale, endScale, minMergeCount, minScore, coarseStages, stepX, stepY: the same for each view.
constexpr int kViewParameters[7] = {0, 24, 4, 25, 10, 2, 2};

}  // namespace

int countFaces(const cv::Mat& grey, int* faces) {
  // Every failure of the detector leaves the count at -1, not only a failed detection.
  *faces = -1;
  auto detector = std::make_unique<CMultiFaceDetectModel>();
  if (detector->SetModel() == 0) return 3;
  std::unique_ptr<MultiFace_detection_data_struct[]> records(
      new (std::nothrow) MultiFace_detection_data_struct[kFaceRecordCapacity]);
  if (!records) return 3;
  multi_face_detect_parameters parameters;
  setAllViewParameters(parameters, kViewParameters);
  detector->SetParam(&parameters);
  if (detector->InitMemory(grey.cols, grey.rows) == 0) return 3;
  const int count = detector->Detect(const_cast<unsigned char*>(grey.data), records.get());
  if (count == -1) return 3;
  *faces = count;
  return 0;
}
