/*
 * Checks the binary face model that the fixture library encodes, by decoding it again with small
 * independent readers. A blob holds three views at fixed offsets; each view has 18 stages, and a
 * stage is an 8-byte header of count and threshold followed by records of 274 bytes. The tests
 * walk that layout to check sizes, point ranges and scores, then pass a blob through the host
 * reader into the global model buffer.
 */
#include "fixture/face_blob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "facedetect/face_model_buffer.h"
#include "fixture/model_directory.h"
#include "host/model_files.h"
#include "model_store.h"

namespace {

using fixture::Bytes;

// Little-endian, whatever the host's byte order. Each byte is widened to unsigned before the
// shift, so a top byte of 128 or more does not shift into the sign bit of an int.
int32_t int32At(const Bytes& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                              static_cast<uint32_t>(b[at + 2]) << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}

// Low byte first: the bytes 255 and 2 give 255 + 2 * 256 = 767, the largest point value the tests
// accept.
uint16_t uint16At(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

struct WalkedStage {
  int32_t count, threshold;
  size_t first;  // byte offset of the first record
};

// Walks one view's 18 stages the way the detector does; the stages must lie inside the blob.
std::vector<WalkedStage> walkView(const Bytes& blob, size_t at, size_t& end) {
  std::vector<WalkedStage> stages;
  for (int s = 0; s < 18; ++s) {
    // An ASSERT macro cannot be used in a function that returns a value, so the failure is
    // recorded here and the break below keeps the header reads inside the blob. A short blob
    // therefore yields fewer than 18 stages.
    EXPECT_LE(at + 8, blob.size());
    if (at + 8 > blob.size()) break;
    WalkedStage st{int32At(blob, at), int32At(blob, at + 4), at + 8};
    EXPECT_GE(st.count, 0);
    // A record is nine 2-byte points and 256 one-byte scores, 18 + 256 = 274 bytes, so a stage
    // with one record takes 282.
    at += 8 + 274 * static_cast<size_t>(st.count);
    EXPECT_LE(at, blob.size());
    stages.push_back(st);
  }
  end = at;
  return stages;
}

int records(const std::vector<WalkedStage>& stages) {
  int n = 0;
  for (const WalkedStage& s : stages) n += s.count;
  return n;
}

TEST(FixtureFaceBlob, ViewsSitAtTheirOffsetsWithTheirRecordCounts) {
  const Bytes blob = fixture::encodeFaceBlob(fixture::makeFaceModel(1));
  size_t end0 = 0, end1 = 0, end2 = 0;
  const auto v0 = walkView(blob, 0, end0);
  const auto v1 = walkView(blob, 671718, end1);
  const auto v2 = walkView(blob, 1359876, end2);
  // The counts fix the offsets: 18 headers of 8 bytes plus 2451 records of 274 bytes make 671718,
  // and 2511 records make a view of 688158.
  EXPECT_EQ(records(v0), 2451);
  EXPECT_EQ(records(v1), 2511);
  EXPECT_EQ(records(v2), 2511);
  // Packed back to back: each view ends where the next begins, and view 2 ends the blob.
  EXPECT_EQ(end0, 671718u);
  EXPECT_EQ(end1, 1359876u);
  EXPECT_EQ(end2, blob.size());
  EXPECT_EQ(blob.size(), 2048034u);
}

TEST(FixtureFaceBlob, PointsLieInTheWindowAndBlockPointsLeaveRoomForTheBlock) {
  const Bytes blob = fixture::encodeFaceBlob(fixture::makeFaceModel(2));
  const size_t offsets[3] = {0, 671718, 1359876};
  // For each view, the number of leading stages whose records must keep their first point clear of
  // the window's edge.
  const int labStages[3] = {9, 7, 7};
  for (int v = 0; v < 3; ++v) {
    size_t end = 0;
    const auto stages = walkView(blob, offsets[v], end);
    for (int s = 0; s < static_cast<int>(stages.size()); ++s) {
      for (int m = 0; m < stages[s].count; ++m) {
        const size_t record = stages[s].first + 274 * static_cast<size_t>(m);
        for (int p = 0; p < 9; ++p) ASSERT_LT(uint16At(blob, record + 2 * p), 3 * 16 * 16);
        if (s < labStages[v]) {
          // The remainder drops the plane and leaves row * 16 + column. With both at most 13, a
          // block reaching two further ends at 15, the last index of the window.
          const int point0 = uint16At(blob, record) % 256;
          ASSERT_LE(point0 / 16, 13) << v << " " << s;
          ASSERT_LE(point0 % 16, 13) << v << " " << s;
        }
      }
    }
  }
}

// The running total after the first stage is at most the sum of each record's best score, which
// lies below the first threshold: every window is rejected at once.
TEST(FixtureFaceBlob, FirstStageOfEveryViewRejectsEveryWindow) {
  const Bytes blob = fixture::encodeFaceBlob(fixture::makeFaceModel(3));
  for (size_t offset : {size_t{0}, size_t{671718}, size_t{1359876}}) {
    const int32_t count = int32At(blob, offset), threshold = int32At(blob, offset + 4);
    ASSERT_GT(count, 0);
    int32_t best = 0;
    for (int m = 0; m < count; ++m) {
      // Skips the stage header, the earlier records and this record's 18 bytes of points.
      const size_t scores = offset + 8 + 274 * static_cast<size_t>(m) + 18;
      int8_t top = -128;
      // Scores are signed bytes; without the cast a stored -1 would count as 255 and raise the
      // maximum.
      for (int k = 0; k < 256; ++k) top = std::max(top, static_cast<int8_t>(blob[scores + k]));
      best += top;
    }
    EXPECT_LT(best, threshold) << offset;
  }
}

TEST(FixtureFaceBlob, SmallDesignsArePaddedToTheOffsets) {
  fixture::FaceModel model;
  for (fixture::FaceView& view : model.views) {
    view.stages.resize(fixture::kFaceStages);
    for (fixture::FaceStage& stage : view.stages) {
      stage.records.push_back(fixture::faceBlockRecord(2, 13, 13));
      stage.records.back().scores[255] = 5;
      stage.threshold = 5;
    }
  }
  const Bytes blob = fixture::encodeFaceBlob(model);
  // Views 0 and 1 are padded up to the next offset, but the last view is not: it ends after its 18
  // stages of 282 bytes.
  EXPECT_EQ(blob.size(), 1359876u + 18 * (8 + 274));
  size_t end = 0;
  const auto v1 = walkView(blob, 671718, end);
  ASSERT_EQ(v1.size(), 18u);
  EXPECT_EQ(v1[0].count, 1);
  EXPECT_EQ(v1[0].threshold, 5);
  EXPECT_EQ(uint16At(blob, v1[0].first), fixture::facePoint(2, 13, 13));
  // The ninth point starts at byte 16 of the record and is the far corner of the block that begins
  // at 13, 13.
  EXPECT_EQ(uint16At(blob, v1[0].first + 16), fixture::facePoint(2, 15, 15));
  EXPECT_EQ(blob[v1[0].first + 18 + 255], 5);
  EXPECT_EQ(fixture::faceStageMaximum(model.views[0].stages[0]), 5);
  EXPECT_EQ(fixture::faceStageMinimum(model.views[0].stages[0]), 0);
}

TEST(FixtureFaceBlob, UnencodableModelsAreRefused) {
  fixture::FaceModel overrun = fixture::makeFaceModel(1);
  // View 0 already fills its space to the byte, so a single extra record would run into view 1.
  overrun.views[0].stages[3].records.push_back(fixture::FaceRecord());
  EXPECT_THROW(fixture::encodeFaceBlob(overrun), std::invalid_argument);
  fixture::FaceModel badPoint = fixture::makeFaceModel(1);
  // One above the last valid point, 3 * 16 * 16 - 1 = 767.
  badPoint.views[2].stages[17].records[0].points[4] = 768;
  EXPECT_THROW(fixture::encodeFaceBlob(badPoint), std::invalid_argument);
  fixture::FaceModel fewStages = fixture::makeFaceModel(1);
  fewStages.views[1].stages.pop_back();
  EXPECT_THROW(fixture::encodeFaceBlob(fewStages), std::invalid_argument);
}

TEST(FixtureFaceBlob, ReadBackAndStoredWithItsTerminatingZero) {
  const Bytes blob = fixture::makeModelFiles().at("FaceDetectionModel.db");
  MemoryByteSource source(blob.data(), static_cast<long>(blob.size()));
  FaceBlobContents contents;
  ASSERT_EQ(readFaceBlob(source, contents), MODEL_FILE_OK);
  ASSERT_EQ(contents.length, static_cast<long>(blob.size()));
  ASSERT_EQ(loadFaceModel(contents.length, contents.bytes.get()), 1);
  EXPECT_TRUE(std::equal(blob.begin(), blob.end(), ZQM_MulitFaceModel_Buffer));
  // The stored buffer is one byte longer than the length passed in, and that extra byte is zero.
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer[blob.size()], 0);
  EXPECT_EQ(int32At(blob, 671718), fixture::makeFaceModel(1).views[1].stages[0].records.size());
  sysExit();
}

}  // namespace
