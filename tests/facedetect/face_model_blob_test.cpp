#include "facedetect/face_model_blob.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "face_test_blobs.h"

namespace {

using fixture::faceBlockCodeRecord;
using fixture::FaceView;

// Views with a few records each, so that every check has something to look at.
std::vector<unsigned char> smallBlob() {
  FaceView v = fixture::passingFaceView();
  v.stages[0] = {1, {faceBlockCodeRecord(0, 1, 2, {28}, 1, 0),
                     fixture::faceCodeRecord({fixture::facePoint(2, 15, 15)}, {3}, 1, 0)}};
  v.stages[17] = {0, {fixture::faceConstantRecord(1)}};
  return facetest::blobOf(v, v, v);
}

// Byte offset of stage `stage` of view `view` in smallBlob().
long stageOffset(int view, int stage) {
  long pos = kFaceViewOffset[view];
  for (int t = 0; t < stage; ++t) pos += 8 + (t == 0 ? 2 : t == 17 ? 1 : 0) * kFaceRecordBytes;
  return pos;
}

void putInt32(std::vector<unsigned char>& b, long at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
void putIndex(std::vector<unsigned char>& b, long record, int point, uint16_t v) {
  std::memcpy(b.data() + record + 2 * point, &v, 2);
}

// The check reads exactly the bytes it is given: each case gets a heap copy of that length.
int check(const std::vector<unsigned char>& blob, long length) {
  std::vector<unsigned char> exact(blob.begin(), blob.begin() + length);
  return ZQM_MultiFaceCheckModel(length, exact.data());
}

TEST(FaceModelBlob, ThreeViewsAtTheirOffsetsPass) {
  const std::vector<unsigned char> blob = smallBlob();
  EXPECT_EQ(check(blob, blob.size()), 1);
  EXPECT_EQ(stageOffset(2, 18), static_cast<long>(blob.size()));
}

TEST(FaceModelBlob, FieldsAreReadAtUnalignedOffsets) {
  std::vector<unsigned char> b(12, 0);
  putInt32(b, 6, -123456);
  EXPECT_EQ(ZQM_ReadFaceModelInt32(b.data() + 6), -123456);
  EXPECT_EQ(kFaceViewOffset[1] % 4, 2);
}

TEST(FaceModelBlob, TruncatedBlobsFail) {
  const std::vector<unsigned char> blob = smallBlob();
  for (long length : {static_cast<long>(blob.size()) - 1, stageOffset(2, 17) + 8 + 100,
                      stageOffset(2, 3) + 4, kFaceViewOffset[2], kFaceViewOffset[1] - 1, 300L, 1L})
    EXPECT_EQ(check(blob, length), 0) << length;
  EXPECT_EQ(ZQM_MultiFaceCheckModel(0, blob.data()), 0);
  EXPECT_EQ(ZQM_MultiFaceCheckModel(100, nullptr), 0);
}

TEST(FaceModelBlob, RecordCountsMustStayInsideTheBlob) {
  struct Case {
    int view, stage;
    int32_t count;
  } cases[] = {{2, 17, 2}, {2, 0, 1000}, {0, 5, INT_MAX}, {1, 0, -1}, {0, 0, INT_MIN}};
  for (const Case& c : cases) {
    std::vector<unsigned char> blob = smallBlob();
    putInt32(blob, stageOffset(c.view, c.stage), c.count);
    EXPECT_EQ(check(blob, blob.size()), 0) << c.view << " " << c.stage << " " << c.count;
  }
}

TEST(FaceModelBlob, PointIndicesMustNameAWindowValue) {
  for (int point : {0, 8}) {
    std::vector<unsigned char> blob = smallBlob();
    const long record = stageOffset(1, 0) + 8 + kFaceRecordBytes;  // view 1, stage 0, record 1
    putIndex(blob, record, point, 767);
    EXPECT_EQ(check(blob, blob.size()), 1);
    putIndex(blob, record, point, 768);
    EXPECT_EQ(check(blob, blob.size()), 0) << point;
    putIndex(blob, record, point, 65535);
    EXPECT_EQ(check(blob, blob.size()), 0) << point;
  }
}

}  // namespace
