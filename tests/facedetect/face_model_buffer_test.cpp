#include "facedetect/face_model_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class FaceModelBuffer : public ::testing::Test {
 protected:
  void SetUp() override { ZQM_MultiFaceReleaseAllModel(); }
  void TearDown() override { ZQM_MultiFaceReleaseAllModel(); }
};

TEST_F(FaceModelBuffer, StoresLengthPlusOneBytesEndingInZero) {
  const std::vector<unsigned char> blob = {9, 8, 7, 6, 5, 0};  // L = 5, then the zero
  EXPECT_EQ(ZQM_MultiFaceLoadAllModel(5, blob.data()), 1);
  ASSERT_NE(ZQM_MulitFaceModel_Buffer, nullptr);
  EXPECT_NE(ZQM_MulitFaceModel_Buffer, blob.data());
  EXPECT_EQ(std::memcmp(ZQM_MulitFaceModel_Buffer, blob.data(), 6), 0);
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer[5], 0);
}

TEST_F(FaceModelBuffer, EmptyBlobStoresTheZeroByteAlone) {
  const unsigned char zero = 0;
  EXPECT_EQ(ZQM_MultiFaceLoadAllModel(0, &zero), 1);
  ASSERT_NE(ZQM_MulitFaceModel_Buffer, nullptr);
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer[0], 0);
}

TEST_F(FaceModelBuffer, ReleasingTwiceIsHarmless) {
  const unsigned char blob[2] = {1, 0};
  ASSERT_EQ(ZQM_MultiFaceLoadAllModel(1, blob), 1);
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
  const unsigned char first[3] = {1, 2, 0}, second[4] = {3, 4, 5, 0};
  ASSERT_EQ(ZQM_MultiFaceLoadAllModel(2, first), 1);
  ASSERT_EQ(ZQM_MultiFaceLoadAllModel(3, second), 1);
  EXPECT_EQ(std::memcmp(ZQM_MulitFaceModel_Buffer, second, 4), 0);
}

TEST_F(FaceModelBuffer, UnusableLengthStoresNothing) {
  const unsigned char blob[2] = {1, 0};
  for (long length : {-1L, -100L, LONG_MIN, LONG_MAX}) {
    ASSERT_EQ(ZQM_MultiFaceLoadAllModel(1, blob), 1);
    EXPECT_EQ(ZQM_MultiFaceLoadAllModel(length, blob), 0) << length;
    EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr) << length;
  }
}

TEST_F(FaceModelBuffer, FailedAllocationReturnsZeroAndLeavesNull) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer aborts on an impossible allocation";
#endif
  if (sizeof(long) < 8) GTEST_SKIP() << "no length is certain to fail on a 32-bit address space";
  const unsigned char blob[2] = {1, 0};
  EXPECT_EQ(ZQM_MultiFaceLoadAllModel(LONG_MAX / 2, blob), 0);
  EXPECT_EQ(ZQM_MulitFaceModel_Buffer, nullptr);
}

}  // namespace
