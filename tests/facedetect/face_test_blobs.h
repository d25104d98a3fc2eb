// Face models for the detector tests, stored the way start-up stores them.
#pragma once

#include <vector>

#include "facedetect/face_model_buffer.h"
#include "fixture/face_blob.h"
#include "fixture/face_designs.h"

namespace facetest {

inline fixture::Bytes blobOf(const fixture::FaceView& v0, const fixture::FaceView& v1,
                             const fixture::FaceView& v2) {
  fixture::FaceModel model;
  model.views = {v0, v1, v2};
  return fixture::encodeFaceBlob(model);
}

// Stores a blob as start-up does (length L, then L + 1 bytes ending in a zero) and releases
// it at the end of the scope.
class StoredBlob {
 public:
  explicit StoredBlob(fixture::Bytes blob) {
    const long length = static_cast<long>(blob.size());
    blob.push_back(0);
    loaded_ = ZQM_MultiFaceLoadAllModel(length, blob.data());
  }
  ~StoredBlob() { ZQM_MultiFaceReleaseAllModel(); }
  StoredBlob(const StoredBlob&) = delete;
  StoredBlob& operator=(const StoredBlob&) = delete;
  int loaded() const { return loaded_; }

 private:
  int loaded_ = 0;
};

}  // namespace facetest
