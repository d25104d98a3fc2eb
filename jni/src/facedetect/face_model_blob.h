// Layout of the face-model blob: three views of 18 stages at fixed byte offsets, each stage
// an int32 record count and an int32 threshold followed by its 274-byte weak classifiers.
// Little-endian, no alignment, no header.
#pragma once

#include <cstdint>
#include <cstring>

constexpr int kFaceViewCount = 3;
constexpr long kFaceViewOffset[kFaceViewCount] = {0, 671718, 1359876};
constexpr int kFaceStagesPerView = 18;
constexpr int kFaceLabStages[kFaceViewCount] = {9, 7, 7};
constexpr int kFaceWindowSize = 16;
constexpr long kFaceStageHeaderBytes = 8;
constexpr long kFaceRecordBytes = 274;
// Point indices name one of the 3 x 16 x 16 values of a window.
constexpr int kFacePointIndexLimit = 3 * kFaceWindowSize * kFaceWindowSize;

// A 32-bit field of the blob. Fields need not be 4-byte aligned (view 1 starts at an odd
// multiple of 2), so they are copied out rather than read through a cast pointer.
inline int32_t ZQM_ReadFaceModelInt32(const unsigned char* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// 1 when the first length bytes of data hold the three views at their offsets, 18 stages each,
// every stage and record inside length bytes and every point index below 768; else 0.
int ZQM_MultiFaceCheckModel(long length, const unsigned char* data);
