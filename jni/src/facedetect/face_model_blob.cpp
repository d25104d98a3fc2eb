#include "facedetect/face_model_blob.h"

namespace {

// Walks one view's stages; 0 as soon as anything lies outside the blob or names a point
// outside the window.
int checkView(long length, const unsigned char* data, long offset) {
  long pos = offset;
  for (int t = 0; t < kFaceStagesPerView; ++t) {
    if (pos > length - kFaceStageHeaderBytes) return 0;
    const int32_t n = ZQM_ReadFaceModelInt32(data + pos);
    pos += kFaceStageHeaderBytes;
    if (n < 0 || n > (length - pos) / kFaceRecordBytes) return 0;
    for (int32_t m = 0; m < n; ++m, pos += kFaceRecordBytes) {
      for (int k = 0; k < 9; ++k) {
        uint16_t index;
        std::memcpy(&index, data + pos + 2 * k, sizeof index);
        if (index >= kFacePointIndexLimit) return 0;
      }
    }
  }
  return 1;
}

}  // namespace

int ZQM_MultiFaceCheckModel(long length, const unsigned char* data) {
  if (data == nullptr || length <= 0) return 0;
  for (int v = 0; v < kFaceViewCount; ++v)
    if (!checkView(length, data, kFaceViewOffset[v])) return 0;
  return 1;
}
