// Small hand-made cascades for the face-detector tests, laid out as the model blob holds them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "facedetect/face_model_blob.h"
#include "facedetect/face_model_buffer.h"

namespace facetest {

struct Feature {
  std::array<uint16_t, 9> points{};
  std::array<int8_t, 256> scores{};
};

struct Stage {
  int threshold = 0;
  std::vector<Feature> features;
};

using View = std::vector<Stage>;

inline uint16_t pointIndex(int plane, int row, int col) {
  return static_cast<uint16_t>(plane * 256 + row * 16 + col);
}

// A classifier scoring `yes` for the listed codes and `no` for every other code.
inline Feature codeFeature(std::array<uint16_t, 9> points, std::initializer_list<int> codes, int yes,
                           int no) {
  Feature f;
  f.points = points;
  f.scores.fill(static_cast<int8_t>(no));
  for (int c : codes) f.scores[c] = static_cast<int8_t>(yes);
  return f;
}

// A LAB-plane classifier at the block whose top-left value is (row, col) of plane.
inline Feature labFeature(int plane, int row, int col, std::initializer_list<int> codes, int yes,
                          int no) {
  return codeFeature({pointIndex(plane, row, col)}, codes, yes, no);
}

// A classifier giving `score` to every code.
inline Feature constantFeature(int score) { return codeFeature({}, {}, 0, score); }

// Stages with no classifiers and threshold 0: every window passes them with its total unchanged.
inline View passingView(int stages = kFaceStagesPerView) { return View(stages); }

// Stage 0 needs a total of 1, which no classifier gives: every window is rejected.
inline View rejectingView() {
  View v = passingView();
  v[0].threshold = 1;
  return v;
}

inline void appendInt32(std::vector<unsigned char>& out, int32_t v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

inline std::vector<unsigned char> viewBytes(const View& view) {
  std::vector<unsigned char> out;
  for (const Stage& s : view) {
    appendInt32(out, static_cast<int32_t>(s.features.size()));
    appendInt32(out, s.threshold);
    for (const Feature& f : s.features) {
      unsigned char b[kFaceRecordBytes];
      std::memcpy(b, f.points.data(), 18);
      std::memcpy(b + 18, f.scores.data(), 256);
      out.insert(out.end(), b, b + kFaceRecordBytes);
    }
  }
  return out;
}

// The three views at their fixed offsets, zeros between them.
inline std::vector<unsigned char> blobBytes(const View& v0, const View& v1, const View& v2) {
  const View* views[3] = {&v0, &v1, &v2};
  std::vector<unsigned char> blob;
  for (int v = 0; v < kFaceViewCount; ++v) {
    if (blob.size() > static_cast<size_t>(kFaceViewOffset[v])) std::abort();  // a view too long
    blob.resize(kFaceViewOffset[v], 0);
    const std::vector<unsigned char> bytes = viewBytes(*views[v]);
    blob.insert(blob.end(), bytes.begin(), bytes.end());
  }
  return blob;
}

// Stores a blob as start-up does (length L, then L + 1 bytes ending in a zero) and releases
// it at the end of the scope.
class StoredBlob {
 public:
  explicit StoredBlob(std::vector<unsigned char> blob) {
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
