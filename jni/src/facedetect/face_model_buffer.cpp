#include "facedetect/face_model_buffer.h"

#include "facedetect/face_model_blob.h"

#include <climits>
#include <cstdlib>
#include <cstring>

unsigned char* ZQM_MulitFaceModel_Buffer = nullptr;

int ZQM_MultiFaceLoadAllModel(long length, const unsigned char* data) {
  // Keep one blob at a time: a retried start-up must not leak the earlier one.
  ZQM_MultiFaceReleaseAllModel();
  // length + 1 must be representable; a negative length or a missing source stores nothing.
  if (length < 0 || length == LONG_MAX || data == nullptr) return 0;
  // The detector reads the blob in place and unchecked: only a well-formed one is stored.
  if (!ZQM_MultiFaceCheckModel(length, data)) return 0;
  const size_t size = static_cast<size_t>(length) + 1;
  ZQM_MulitFaceModel_Buffer = static_cast<unsigned char*>(std::malloc(size));
  if (ZQM_MulitFaceModel_Buffer == nullptr) return 0;
  std::memcpy(ZQM_MulitFaceModel_Buffer, data, size);
  return 1;
}

int ZQM_MultiFaceReleaseModel(unsigned char** buffer) {
  if (buffer != nullptr && *buffer != nullptr) {
    std::free(*buffer);
    *buffer = nullptr;
  }
  return 1;
}

int ZQM_MultiFaceReleaseAllModel() { return ZQM_MultiFaceReleaseModel(&ZQM_MulitFaceModel_Buffer); }
