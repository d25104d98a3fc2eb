#include "sys_proc_faces.h"

#include <memory>

#include "facedetect/multi_face_detect_model.h"

namespace {

constexpr int kFaceRecordCapacity = 500;  // the detector writes at most this many records

// The same settings for each of the three views.
constexpr multi_face_detect_view_parameters kViewParameters = {
    /*startScale=*/0, /*endScale=*/24, /*minMergeCount=*/4, /*minScore=*/25,
    /*coarseStages=*/10, /*stepX=*/2, /*stepY=*/2};

}  // namespace

int countFaces(const cv::Mat& grey, int* faces) {
  // Every failure of the detector leaves the count at -1, not only a failed detection.
  *faces = -1;
  auto detector = std::make_unique<CMultiFaceDetectModel>();
  if (detector->SetModel() == 0) return SYS_PROC_FAILED;
  std::unique_ptr<MultiFace_detection_data_struct[]> records(
      new (std::nothrow) MultiFace_detection_data_struct[kFaceRecordCapacity]);
  if (!records) return SYS_PROC_FAILED;
  multi_face_detect_parameters parameters;
  for (multi_face_detect_view_parameters& view : parameters.view) view = kViewParameters;
  detector->SetParam(&parameters);
  if (detector->InitMemory(grey.cols, grey.rows) == 0) return SYS_PROC_FAILED;
  const int count = detector->Detect(grey.data, records.get());
  if (count == -1) return SYS_PROC_FAILED;
  *faces = count;
  return SYS_PROC_OK;
}
