#include "facedetect/face_model_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "facedetect/face_model_blob.h"
#include "fixture/face_blob.h"

namespace {

using fixture::Bytes;

// A generated face model as start-up hands it over: its L bytes, then a zero.
Bytes storedForm(const Bytes& blob) {
  Bytes b = blob;
  b.push_back(0);
  return b;
}

Bytes modelBlob(uint64_t seed) { return fixture::encodeFaceBlob(fixture::makeFaceModel(seed)); }

class FaceModelBuffer : public ::testing::Test {
 protected:
  void SetUp() override { ZQM_MultiFaceReleaseAllModel(); }
  void TearDown() override { ZQM_MultiFaceReleaseAllModel(); }
};

TEST_F(FaceModelBuffer, StoresLengthPlusOneBytesEndingInZero) {
  const Bytes blob = storedForm(modelBlob(1));
  const long length = static_cast<long>(blob.size()) - 1;
  EXPECT_EQ(ZQM_MultiFaceLoadAllModel(length, blob.data()), 1);
  ASSERT_NE(ZQM_MulitFaceModel_Buffer, nullptr);
  EXPECT_NE(ZQM_MulitFaceModel_Buffer, blob.data());
  EXPECT_EQ(std::memcmp(ZQM_MulitFaceModel_Buffer, blob.data(), blob.size()), 0);
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer[length], 0);
}

TEST_F(FaceModelBuffer, ReleasingTwiceIsHarmless) {
  const Bytes blob = storedForm(modelBlob(1));
  ASSERT_EQ(ZQM_MultiFaceLoadAllModel(static_cast<long>(blob.size()) - 1, blob.data()), 1);
  EXPECT_EQ(ZQM_MultiFaceReleaseAllModel(), 1);
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr);
  EXPECT_EQ(ZQM_MultiFaceReleaseAllModel(), 1);
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr);
}

TEST_F(FaceModelBuffer, ReleaseModelFreesAnyBufferAndNullsIt) {
  unsigned char* own = static_cast<unsigned char*>(std::malloc(4));
  EXPECT_EQ(ZQM_MultiFaceReleaseModel(&own), 1);
  EXPECT_EQ(own, nullptr);
  EXPECT_EQ(ZQM_MultiFaceReleaseModel(&own), 1);
  EXPECT_EQ(ZQM_MultiFaceReleaseModel(nullptr), 1);
}

// A second load replaces the first blob and frees it (the leak checker of the sanitizer build
// would report a lost one).
TEST_F(FaceModelBuffer, SecondLoadReplacesTheFirst) {
  const Bytes first = storedForm(modelBlob(1)), second = storedForm(modelBlob(2));
  ASSERT_EQ(ZQM_MultiFaceLoadAllModel(static_cast<long>(first.size()) - 1, first.data()), 1);
  ASSERT_EQ(ZQM_MultiFaceLoadAllModel(static_cast<long>(second.size()) - 1, second.data()), 1);
  EXPECT_EQ(std::memcmp(ZQM_MulitFaceModel_Buffer, second.data(), second.size()), 0);
}

TEST_F(FaceModelBuffer, UnusableLengthStoresNothing) {
  const Bytes blob = storedForm(modelBlob(1));
  for (long length : {-1L, -100L, LONG_MIN, LONG_MAX}) {
    ASSERT_EQ(ZQM_MultiFaceLoadAllModel(static_cast<long>(blob.size()) - 1, blob.data()), 1);
    EXPECT_EQ(ZQM_MultiFaceLoadAllModel(length, blob.data()), 0) << length;
    EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr) << length;
  }
}

// Corrupt blobs are rejected before anything is stored; each is checked in an exactly sized
// heap copy, so that a read past its end is caught by the sanitizer build.
TEST_F(FaceModelBuffer, BlobsThatAreNoFaceModelAreNotStored) {
  const Bytes good = modelBlob(3);
  const long stage0 = kFaceViewOffset[2];  // stage 0 of view 2
  std::vector<Bytes> bad;
  bad.push_back({});                                                // empty
  bad.push_back({9, 8, 7, 6, 5});                                   // a few bytes
  bad.push_back(Bytes(good.begin(), good.end() - 1));               // truncated by one byte
  bad.push_back(Bytes(good.begin(), good.begin() + stage0 + 4));    // cut inside a stage header
  Bytes count = good;
  count[stage0 + 1] = 0x7f;  // stage 0 of view 2 announces far more records than there are
  bad.push_back(count);
  Bytes index = good;
  const long record = kFaceViewOffset[1] + kFaceStageHeaderBytes;  // view 1, first record
  index[record + 2 * 4] = 0x00;
  index[record + 2 * 4 + 1] = 0x03;  // point 4 becomes 768
  bad.push_back(index);
  for (size_t k = 0; k < bad.size(); ++k) {
    const Bytes ok = storedForm(good);
    ASSERT_EQ(ZQM_MultiFaceLoadAllModel(static_cast<long>(good.size()), ok.data()), 1);
    const Bytes blob = storedForm(bad[k]);
    EXPECT_EQ(ZQM_MultiFaceLoadAllModel(static_cast<long>(bad[k].size()), blob.data()), 0) << k;
    EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr) << k;
  }
}

TEST_F(FaceModelBuffer, FailedAllocationReturnsZeroAndLeavesNull) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer aborts on an impossible allocation";
#endif
  if (sizeof(long) < 8) GTEST_SKIP() << "no length is certain to fail on a 32-bit address space";
  // A well-formed model passes the check (which reads only its stages) whatever length follows.
  const Bytes blob = storedForm(modelBlob(1));
  EXPECT_EQ(ZQM_MultiFaceLoadAllModel(LONG_MAX / 2, blob.data()), 0);
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr);
}

}  // namespace
