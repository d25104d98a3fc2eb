/*
 * Checks dense descriptor extraction from its settings down to its kernels: smoothing, byte
 * conversion, column order, whole extractions, thread entry points and plain matrix products. The
 * extraction tests feed a synthetic image to an extractor and compare the frame and descriptor
 * matrices with hand-worked values, a separately run filter or a second extraction. Row k of the
 * frames describes row k of the descriptors, so a test can find a frame by its position or norm
 * and then read its descriptor. Vector kernels, where built, are held to the portable results.
 * Tests share no state.
 */
#include "phow/phow_extractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kernels/gemm_float.h"
#include "phow/descriptor_bytes.h"
#include "phow/phow_extraction.h"
#include "phow/test_images.h"
#include "support/forms_tester.h"
#include "support/random_data.h"

namespace {

// The address passed to setBinSize is that of a parameter that dies on return, so this helper
// relies on the extractor copying the sizes. With a single size in the list the sampling bounds
// start at 0.
PhowExtractor pipelineExtractor(int binSize) {
  PhowExtractor e;
  e.setStride(6);
  e.setBinSize(&binSize, 1);
  return e;
}

using testsupport::randomMatrix;

// Compares row by row because a row range or another view may have gaps between its rows. memcmp
// is stricter than == on floats in one way, telling -0 from +0, and looser in another, accepting
// NaNs with equal bits.
bool sameBits(const cv::Mat& a, const cv::Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  for (int r = 0; r < a.rows; ++r) {
    if (std::memcmp(a.ptr(r), b.ptr(r), a.cols * a.elemSize()) != 0) return false;
  }
  return true;
}

// ------------------------------------------------------------------ configuration

// The pipeline default-constructs its extractors and then sets only the stride, the bin size
// and the projection: the flat window, contrast threshold 0.005, window size 1.5, magnif 6 and
// byte descriptors below are the settings every descriptor of the pipeline is computed with.
// Bin sizes {4, 8}, stride 3 and no projection are what an extractor holds until configured.
TEST(PhowExtractorSetup, DefaultConstructorGivesTheSettingsThePipelineKeeps) {
  PhowExtractor e;
  EXPECT_EQ(e.m_nBinSizes, (std::vector<int>{4, 8}));
  EXPECT_TRUE(e.m_bFlatWindow);
  EXPECT_EQ(e.m_nStride, 3);
  EXPECT_EQ(e.m_dContrastThreshold, 0.005);
  EXPECT_EQ(e.m_dWindowSize, 1.5);
  EXPECT_EQ(e.m_dMagnif, 6.0);
  EXPECT_FALSE(e.m_bFloatDescriptors);
  EXPECT_TRUE(e.m_mReducer.empty());
}

TEST(PhowExtractorSetup, FullConstructorCopiesTheBinSizes) {
  int sizes[] = {2, 6, 10};
  PhowExtractor e(sizes, 3, false, 4, 0.25, 2.0, 3.0, true);
  // An extractor that kept the caller's pointer instead of copying would now report 99 as its
  // first size.
  sizes[0] = 99;
  EXPECT_EQ(e.m_nBinSizes, (std::vector<int>{2, 6, 10}));
  EXPECT_FALSE(e.m_bFlatWindow);
  EXPECT_EQ(e.m_nStride, 4);
  EXPECT_EQ(e.m_dContrastThreshold, 0.25);
  EXPECT_EQ(e.m_dWindowSize, 2.0);
  EXPECT_EQ(e.m_dMagnif, 3.0);
  EXPECT_TRUE(e.m_bFloatDescriptors);
  EXPECT_TRUE(e.m_mReducer.empty());
}

// A copy gets its own list of bin sizes but only a new cv::Mat header for the reducer. Equal data
// pointers prove that the 128 x 8 floats are shared, so writing into the matrix through one
// extractor would change the projection of the others.
TEST(PhowExtractorSetup, CopiesDuplicateBinSizesAndShareTheReducer) {
  PhowExtractor a;
  cv::Mat reducer = randomMatrix(128, 8, 1);
  a.setReducerMatrix(reducer);
  PhowExtractor b(a);
  PhowExtractor c;
  c = a;
  const int four = 4;
  // Changing b after both copies exist shows that neither the copy constructor nor the assignment
  // left the lists linked.
  b.setBinSize(&four, 1);
  EXPECT_EQ(a.m_nBinSizes, (std::vector<int>{4, 8}));
  EXPECT_EQ(c.m_nBinSizes, (std::vector<int>{4, 8}));
  EXPECT_EQ(b.m_mReducer.data, reducer.data);
  EXPECT_EQ(c.m_mReducer.data, reducer.data);
  EXPECT_EQ(a.m_mReducer.data, reducer.data);
}

TEST(PhowExtractorSetup, SettersStoreTheirValues) {
  PhowExtractor e;
  const int sizes[] = {3, 5};
  e.setBinSize(sizes, 2);
  e.setStride(7);
  e.setWindowSize(2.5);
  e.setMagnif(4.0);
  e.toggleFlatWindow(false);
  e.toggleFloatDescriptors(true);
  e.setContrastThreshold(1);
  EXPECT_EQ(e.m_nBinSizes, (std::vector<int>{3, 5}));
  EXPECT_EQ(e.m_nStride, 7);
  EXPECT_EQ(e.m_dWindowSize, 2.5);
  EXPECT_EQ(e.m_dMagnif, 4.0);
  EXPECT_FALSE(e.m_bFlatWindow);
  EXPECT_TRUE(e.m_bFloatDescriptors);
  EXPECT_EQ(e.m_dContrastThreshold, 1.0);
  cv::Mat reducer = randomMatrix(128, 4, 2);
  e.setReducerMatrix(reducer);
  e.setReducerMatrix(e.m_mReducer);  // itself: nothing changes
  EXPECT_EQ(e.m_mReducer.data, reducer.data);
  EXPECT_EQ(e.m_mReducer.rows, 128);
}

// ------------------------------------------------------------------ pieces

TEST(PhowSmoothing, GaussianTapsOfBothBinSizes) {
  // An impulse comes back as the outer product of the taps: row c holds tap(0) * tap(j).
  struct Case {
    int binSize;
    std::vector<double> taps;  // from the centre outwards
  };
  // Sigma is binSize / 6, so 1.333 for bin 8 and 0.667 for bin 4. For bin 4 the tap one pixel out
  // is 0.5982 * exp(-1 / (2 * 0.4444)) = 0.1942.
  const Case cases[] = {{8, {0.2992069}}, {4, {0.5982281, 0.1942163, 0.0066457, 0.0000240}}};
  for (const Case& c : cases) {
    const int n = 31, mid = 15;
    // Pixel 15 of 31 leaves 15 pixels on each side, more than the widest kernel reaches, so no
    // border handling enters the result. The output starts at -1, which makes a pixel left
    // unwritten fail the comparisons below.
    std::vector<float> img(n * n, 0.0f), out(n * n, -1.0f);
    img[mid * n + mid] = 1.0f;
    PhowExtractor e;
    ASSERT_EQ(e.smoothGrayImage(out.data(), img.data(), n, n, c.binSize / 6.0), 0);
    // The centre pixel is tap(0) squared, so its root is tap(0). Dividing pixel tap(0) * tap(j) by
    // it leaves tap(j) alone.
    const double centre = std::sqrt(static_cast<double>(out[mid * n + mid]));
    for (size_t j = 0; j < c.taps.size(); ++j) {
      EXPECT_NEAR(out[mid * n + mid + j] / centre, c.taps[j], 5e-7) << "bin " << c.binSize;
      EXPECT_EQ(out[mid * n + mid + j], out[(mid + j) * n + mid]);  // upright again
    }
    // The half widths equal four sigma rounded up: 5.33 gives 6 for bin 8 and 2.67 gives 3 for bin
    // 4. The last tap must still be non-zero and the pixel after it exactly zero.
    const int W = c.binSize == 8 ? 6 : 3;
    EXPECT_NE(out[mid * n + mid + W], 0.0f);
    EXPECT_EQ(out[mid * n + mid + W + 1], 0.0f);  // 2W + 1 taps
  }
}

// The rule is 512 * v, cut to a whole number and limited to 0..255, with negative values and NaN
// giving 0. For instance 0.001 gives 0.512 and so 0, and the filler 0.1 gives 51.2 and so 51. Both
// the dispatching function and the portable one must follow it.
TEST(PhowDescriptorBytes, ConversionExamples) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> v = {0.2f, 0.5f, -0.1f, 0.0f, 0.001f, 0.4970703125f, 1.0f, nan};
  v.resize(32, 0.1f);
  for (auto fn : {descriptorToBytes, descriptorToBytes_portable}) {
    std::vector<unsigned char> b(v.size(), 7);
    fn(v.data(), b.data(), static_cast<int>(v.size()));
    EXPECT_EQ(b[0], 102);  // 102.4 truncated
    EXPECT_EQ(b[1], 255);  // 256 limited
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(b[5], 254);  // 254.5 truncated
    EXPECT_EQ(b[6], 255);
    EXPECT_EQ(b[7], 0);
    EXPECT_EQ(b[8], 51);
  }
  // The float form applies the same scale and limits but keeps the fraction: 0.9 gives 460.8,
  // limited to 255, while 0.2 stays near 102.4 instead of becoming 102.
  EXPECT_EQ(descriptorToFloat(0.2f), 512.0f * 0.2f);
  EXPECT_EQ(descriptorToFloat(-0.2f), 0.0f);
  EXPECT_EQ(descriptorToFloat(0.9f), 255.0f);
}

#if PELLUCOR_HAVE_VECTOR
TEST(PhowDescriptorBytes, VectorFormEqualsPortableForm) {
  for (int n : testsupport::sizeSweep(0, 40)) {
    // Values from -0.2 to 0.7 reach both limits, since anything from about 0.498 upwards scales to
    // 255 or more. The buffer holds n + 128 values, enough for the longer of the two counts; the
    // short counts exercise the leftover elements of a vector loop.
    std::vector<float> v = testsupport::randomFloats(n + 128, n + 1, -0.2f, 0.7f);
    for (int count : {n, n + 128}) {
      // One byte past the count: never written.
      ASSERT_TRUE(testsupport::formsAgree<unsigned char>(
          count + 1, descriptorToBytes_vector, descriptorToBytes_portable,
          [&](auto form, unsigned char* out) { form(v.data(), out, count); },
          testsupport::shapeOf("count", count),
          [count](size_t i) { return i == static_cast<size_t>(count); }));
    }
  }
}
#endif

TEST(PhowDescriptorOrder, OrderedBytesPutEveryValueInItsColumn) {
  // Value i of the filter is i / 512 + a fraction: its byte is i, found in its output column.
  std::vector<float> v(128);
  // The quarter keeps the scaled value at i + 0.25, clear of a whole number, so rounding in the
  // division cannot turn byte i into i - 1.
  for (int i = 0; i < 128; ++i) v[i] = (i + 0.25f) / 512.0f;
  for (auto fn : {descriptorToOrderedBytes, descriptorToOrderedBytes_portable}) {
    std::vector<unsigned char> b(129, 7);
    fn(v.data(), b.data());
    for (int by = 0; by < 4; ++by) {
      for (int bx = 0; bx < 4; ++bx) {
        for (int t = 0; t < 8; ++t) {
          // The right side is the position in the filter's own order: orientation fastest, then
          // bx, then by. Since all 128 bytes differ, a swapped or repeated column cannot go
          // unnoticed.
          EXPECT_EQ(b[phowDescriptorColumn(t, bx, by, 8, 4)], t + 8 * bx + 32 * by);
        }
      }
    }
    EXPECT_EQ(b[128], 7);
  }
}

#if PELLUCOR_HAVE_VECTOR
TEST(PhowDescriptorOrder, OrderedBytesVectorFormEqualsPortableForm) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // These sit at the edges of the conversion: 0.49999997 scales to just under 256 and 0.5 to
  // exactly 256, 0.0019531 to just under 1, and 1e20 far beyond the range of an int.
  const float specials[] = {nan, -0.0f, -1.0f, -1e20f, 0.49999997f, 0.5f, 1e20f, 0.0019531f};
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::vector<float> v = testsupport::randomFloats(128, seed, -0.1f, 0.6f);
    // The seed picks both the value and its place: seed 9 puts specials[1], which is -0, at
    // element 9. Seeds up to 200 pass 128, so every element receives a special value at least
    // once.
    v[seed % 128] = specials[seed % 8];
    ASSERT_TRUE(testsupport::formsAgree<unsigned char>(
        128, descriptorToOrderedBytes_vector, descriptorToOrderedBytes_portable,
        [&](auto form, unsigned char* out) { form(v.data(), out); },
        testsupport::shapeOf("seed", seed, "special", specials[seed % 8], "at", seed % 128)));
  }
}
#endif

// For 8 orientations and 4 x 4 bins the expected column is (2 - t) mod 8 + 32 * bx + 8 * by.
// Orientation 3 gives -1 mod 8 = 7, and t = bx = by = 3 gives 7 + 96 + 24 = 127, the last column.
// Swapping the factors of bx and by transposes the bins, which undoes the transposed image the
// pipeline passes in.
TEST(PhowDescriptorOrder, OrientationsMirroredAndBinsTransposed) {
  const int want[8] = {2, 1, 0, 7, 6, 5, 4, 3};
  for (int t = 0; t < 8; ++t) EXPECT_EQ(phowDescriptorColumn(t, 0, 0, 8, 4), want[t]);
  EXPECT_EQ(phowDescriptorColumn(0, 1, 0, 8, 4), 34);  // bin column 1 starts at column 32
  EXPECT_EQ(phowDescriptorColumn(2, 1, 0, 8, 4), 32);
  EXPECT_EQ(phowDescriptorColumn(2, 0, 1, 8, 4), 8);
  EXPECT_EQ(phowDescriptorColumn(3, 3, 3, 8, 4), 3 * 8 + 3 * 32 + 7);
}

// ------------------------------------------------------------------ compute

TEST(PhowCompute, BothBinSizesStartOnTheSamePixel) {
  // Bin size 4 uses bounds from 6, bin size 8 from 0: both first centres at pixel 12.
  const int w = 60, h = 50;
  std::vector<float> img = phowtest::naturalImage(w, h, 21);
  PhowExtractor e;
  e.setStride(6);
  cv::Mat frames, descriptors;
  ASSERT_EQ(e.compute(img.data(), w, h, frames, descriptors), 0);
  // Bin 4: (59 - 6 - 12) / 6 + 1 = 7 across, (49 - 6 - 12) / 6 + 1 = 6 down; bin 8: 6 x 5.
  ASSERT_EQ(frames.rows, 42 + 30);
  ASSERT_EQ(descriptors.rows, 72);
  EXPECT_EQ(frames.type(), CV_64F);
  EXPECT_EQ(frames.cols, 3);
  EXPECT_EQ(descriptors.type(), CV_32F);
  EXPECT_EQ(descriptors.cols, 128);
  // Rows 0 to 41 come from bin size 4 and rows 42 to 71 from bin size 8. Positions are stored plus
  // one, so pixel 12 reads 13. Column 1 advances fastest, by the stride of 6.
  for (int first : {0, 42}) {
    EXPECT_EQ(frames.at<double>(first, 0), 13.0);
    EXPECT_EQ(frames.at<double>(first, 1), 13.0);
    EXPECT_EQ(frames.at<double>(first + 1, 1), 19.0);
  }
  // Each pass alone, as its own first frame row shows.
  EXPECT_EQ(frames.at<double>(7, 0), 19.0);
  // The second line of frames begins after 7 rows in the bin 4 pass but after 6 in the bin 8 pass,
  // hence rows 7 and 48.
  EXPECT_EQ(frames.at<double>(42 + 6, 0), 19.0);
}

TEST(PhowCompute, SingleBinSizeStartsAtZero) {
  const int w = 40, h = 30;
  std::vector<float> img = phowtest::naturalImage(w, h, 22);
  PhowExtractor e = pipelineExtractor(4);
  cv::Mat frames, descriptors;
  ASSERT_EQ(e.compute(img.data(), w, h, frames, descriptors), 0);
  EXPECT_EQ(frames.at<double>(0, 0), 7.0);  // 0 + 1.5 * 4, plus 1
  EXPECT_EQ(frames.at<double>(0, 1), 7.0);
}

TEST(PhowCompute, ContrastThresholdZeroesOnlyFramesStrictlyBelow) {
  const int w = 48, h = 40;
  std::vector<float> img = phowtest::naturalImage(w, h, 23);
  PhowExtractor e = pipelineExtractor(4);
  // No norm lies below zero, so this run keeps every descriptor and serves as the reference for
  // the two runs that follow.
  e.m_dContrastThreshold = 0.0;
  cv::Mat frames, descriptors;
  ASSERT_EQ(e.compute(img.data(), w, h, frames, descriptors), 0);
  // A frame whose descriptor is already all zero could not show whether the threshold cleared it,
  // so the first one with content is used.
  int j = 0;
  while (j < descriptors.rows && cv::countNonZero(descriptors.row(j)) == 0) ++j;
  ASSERT_LT(j, descriptors.rows);
  const double norm = frames.at<double>(j, 2);
  ASSERT_GT(norm, 0.0);

  e.m_dContrastThreshold = norm;  // equal: kept
  cv::Mat f1, d1;
  ASSERT_EQ(e.compute(img.data(), w, h, f1, d1), 0);
  EXPECT_TRUE(sameBits(d1.row(j), descriptors.row(j)));

  // nextafter gives the neighbouring double towards 1.0, which is the smallest step up for a norm
  // below 1. Together with the equal case it pins the comparison to a strict one.
  e.m_dContrastThreshold = std::nextafter(norm, 1.0);  // just above the norm: zeroed
  cv::Mat f2, d2;
  ASSERT_EQ(e.compute(img.data(), w, h, f2, d2), 0);
  EXPECT_EQ(cv::countNonZero(d2.row(j)), 0);
  EXPECT_TRUE(sameBits(f2, frames));  // the frame rows stay
}

TEST(PhowCompute, NormColumnIsTheFilterNormOver65280) {
  const int w = 40, h = 40;
  std::vector<float> img = phowtest::naturalImage(w, h, 24);
  PhowExtractor e = pipelineExtractor(4);
  DsiftFeatureParams p;
  p.size = 4;
  p.step = 6;
  p.norm = true;
  cv::Mat frames, descriptors;
  ASSERT_EQ(e.computeDsiftFeature(img.data(), w, h, p, frames, descriptors), 0);
  // A filter with the same step and bin size runs beside the extractor as the reference. Its
  // frames belong to it, so they must be read before vl_dsift_delete.
  VlDsiftFilter_* f = vl_dsift_new_basic(w, h, 6, 4);
  ASSERT_EQ(vl_dsift_process(f, img.data()), 0);
  ASSERT_EQ(frames.rows, f->numFrames);
  EXPECT_EQ(descriptors.type(), CV_8U);
  for (int k = 0; k < f->numFrames; ++k) {
    // The filter's y goes to column 0 and its x to column 1, because the image arrives transposed:
    // y there is the upright column.
    EXPECT_EQ(frames.at<double>(k, 0), f->frames[k].y + 1);
    EXPECT_EQ(frames.at<double>(k, 1), f->frames[k].x + 1);
    // The factor is 1 / 65280 rounded to float and then widened. The exact comparison would fail
    // with the double quotient, which differs from the eighth digit on.
    EXPECT_EQ(frames.at<double>(k, 2), f->frames[k].norm * 1.5318628356908448e-05);
  }
  vl_dsift_delete(f);
}

TEST(PhowCompute, ProjectionIsTheFloatProductOfTheDescriptors) {
  const int w = 64, h = 48;
  std::vector<float> img = phowtest::naturalImage(w, h, 25);
  PhowExtractor plain = pipelineExtractor(8);
  cv::Mat frames, descriptors;
  ASSERT_EQ(plain.compute(img.data(), w, h, frames, descriptors), 0);
  ASSERT_GT(descriptors.rows, 0);
  cv::Mat reducer = randomMatrix(128, 20, 3);
  cv::Mat expected;
  // The n x 128 descriptors times the 128 x 20 reducer give n x 20. They hold whole byte values as
  // floats, so the projection is expected to work on the truncated descriptors, not on the
  // filter's raw output.
  ASSERT_EQ(gemmFloat(descriptors, reducer, 1.0, cv::Mat(), 0.0, expected), 0);

  PhowExtractor projecting = pipelineExtractor(8);
  projecting.setReducerMatrix(reducer);
  cv::Mat f2, d2;
  ASSERT_EQ(projecting.compute(img.data(), w, h, f2, d2), 0);
  EXPECT_EQ(d2.cols, 20);
  EXPECT_TRUE(sameBits(d2, expected));
  EXPECT_TRUE(sameBits(f2, frames));
}

TEST(PhowCompute, ReducerWithoutTheDescriptorLengthFails) {
  const int w = 64, h = 48;
  std::vector<float> img = phowtest::naturalImage(w, h, 26);
  PhowExtractor e = pipelineExtractor(8);
  // A reducer needs 128 rows to match the descriptor columns. Setting one with 64 is accepted; the
  // mismatch only surfaces in compute, once descriptors exist.
  e.setReducerMatrix(randomMatrix(64, 20, 4));
  cv::Mat frames, descriptors;
  testing::internal::CaptureStderr();
  const int status = e.compute(img.data(), w, h, frames, descriptors);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, -1);
  EXPECT_NE(err.find("(-215:Assertion failed) mDescriptors.cols == m_mReducer.rows in function "
                     "'compute'"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("jni/src/phow/"), std::string::npos) << err;
  EXPECT_EQ(descriptors.cols, 128);  // not projected
}

TEST(PhowCompute, NoFrameGivesEmptyMatricesAndSuccess) {
  const int w = 320, h = 20;  // fewer than 25 rows: no bin-8 frame
  std::vector<float> img = phowtest::naturalImage(w, h, 27);
  for (bool project : {false, true}) {
    PhowExtractor e = pipelineExtractor(8);
    // With frames present, a reducer of 64 rows makes compute return -1, as the test above shows.
    // Success here proves that an extraction without frames returns before that check.
    if (project) e.setReducerMatrix(randomMatrix(64, 8, 5));  // not even checked
    cv::Mat frames, descriptors;
    testing::internal::CaptureStderr();
    EXPECT_EQ(e.compute(img.data(), w, h, frames, descriptors), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(descriptors.empty());
  }
}

TEST(PhowCompute, ImagesBelowTwoPixelsFailUntouched) {
  // Exactly as large as the image: ASan reports any access outside it.
  for (auto [w, h] : {std::pair{1, 60}, std::pair{60, 1}, std::pair{0, 0}}) {
    std::vector<float> img(static_cast<size_t>(w) * h, 10.0f);
    PhowExtractor e = pipelineExtractor(4);
    cv::Mat frames, descriptors;
    // Too small an image is an error, unlike an image that merely has no room for a frame, which
    // succeeds with empty matrices.
    EXPECT_EQ(e.compute(img.data(), w, h, frames, descriptors), -1) << w << "x" << h;
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(descriptors.empty());
  }
}

TEST(PhowCompute, AppendsToTheMatricesGiven) {
  const int w = 40, h = 40;
  std::vector<float> img = phowtest::naturalImage(w, h, 28);
  PhowExtractor e = pipelineExtractor(4);
  cv::Mat frames, descriptors;
  ASSERT_EQ(e.compute(img.data(), w, h, frames, descriptors), 0);
  const int n = frames.rows;
  // Deep copies are needed because the next call works on these same matrices.
  cv::Mat f0 = frames.clone(), d0 = descriptors.clone();
  ASSERT_EQ(e.compute(img.data(), w, h, frames, descriptors), 0);
  ASSERT_EQ(frames.rows, 2 * n);
  EXPECT_TRUE(sameBits(frames.rowRange(n, 2 * n), f0));
  EXPECT_TRUE(sameBits(descriptors.rowRange(n, 2 * n), d0));
  // Rows of another width cannot take the descriptors.
  cv::Mat narrow(3, 20, CV_32F, cv::Scalar(1.0f)), f;
  EXPECT_EQ(e.compute(img.data(), w, h, f, narrow), -1);
  EXPECT_EQ(narrow.rows, 3);
}

TEST(PhowCompute, FloatDescriptorsKeepTheUnroundedValues) {
  const int w = 40, h = 40;
  std::vector<float> img = phowtest::naturalImage(w, h, 29);
  PhowExtractor bytes = pipelineExtractor(4);
  PhowExtractor floats = pipelineExtractor(4);
  floats.toggleFloatDescriptors(true);
  cv::Mat fb, db, ff, df;
  ASSERT_EQ(bytes.compute(img.data(), w, h, fb, db), 0);
  ASSERT_EQ(floats.compute(img.data(), w, h, ff, df), 0);
  ASSERT_EQ(db.rows, df.rows);
  // The byte path truncates the same values.
  cv::Mat diff = cv::abs(df - db);
  double maxDiff;
  cv::minMaxLoc(diff, nullptr, &maxDiff);
  EXPECT_LT(maxDiff, 1.0);
  EXPECT_GT(cv::countNonZero(df != db), 0);  // some value has a fraction
}

// A straight edge, upright, given transposed as the pipeline gives its image: the mass goes to
// the orientation and the bins of the upright edge.
TEST(PhowCompute, StraightEdgeLandsInItsOrientationAndBins) {
  const int uw = 48, uh = 40;  // upright size
  struct Case {
    bool vertical;    // vertical edge (dark left) or horizontal edge (dark top)
    int orientation;  // upright orientation bin of the gradient
  };
  for (const Case c : {Case{true, 0}, Case{false, 2}}) {
    cv::Mat upright(uh, uw, CV_32F);
    for (int y = 0; y < uh; ++y)
      for (int x = 0; x < uw; ++x)
        upright.at<float>(y, x) = (c.vertical ? x >= 24 : y >= 20) ? 200.0f : 20.0f;
    // compute receives a bare pointer with no row step, so the pixels must lie without gaps, as
    // they do in this newly created matrix. Its width is the upright height, 40.
    cv::Mat transposed = upright.t();
    PhowExtractor e = pipelineExtractor(4);
    // A stride of 6 would put the centres on rows 6, 12, 18 and 24 and miss row 20; a stride of 1
    // reaches both edges.
    e.setStride(1);
    cv::Mat frames, descriptors;
    ASSERT_EQ(e.compute(transposed.ptr<float>(), transposed.cols, transposed.rows, frames,
                        descriptors),
              0);
    // The frame centred on the edge: upright column 24 (vertical) or row 20 (horizontal).
    int k = 0;
    // Column 0 holds the upright column plus one and column 1 the upright row plus one, so 25 and
    // 21 mean pixel (24, 20). That point lies on the edge in both cases.
    while (k < frames.rows && !(frames.at<double>(k, 0) == 25.0 && frames.at<double>(k, 1) == 21.0))
      ++k;
    ASSERT_LT(k, frames.rows);
    const float* d = descriptors.ptr<float>(k);
    double total = 0, inOrientation = 0, inBins = 0;
    for (int col = 0; col < 128; ++col) {
      // Undoes the output layout: column 43 is orientation 3, bx = 5 % 4 = 1 and by = 1. The bin
      // centres lie 6 and 2 pixels to either side of the frame centre, so an edge through it falls
      // between bins 1 and 2.
      const int t = col % 8, bx = (col / 8) % 4, by = col / 32;
      total += d[col];
      if (t == c.orientation) inOrientation += d[col];
      if (t == c.orientation && (c.vertical ? (bx == 1 || bx == 2) : (by == 1 || by == 2)))
        inBins += d[col];
    }
    ASSERT_GT(total, 0.0);
    EXPECT_GT(inOrientation, 0.9 * total) << (c.vertical ? "vertical" : "horizontal");
    EXPECT_GT(inBins, 0.9 * total) << (c.vertical ? "vertical" : "horizontal");
  }
}

TEST(PhowThreadBodies, ExtractFeaturesRunsOneBinSize) {
  const int w = 60, h = 50;
  std::vector<float> img = phowtest::naturalImage(w, h, 30);
  PhowExtractor e;
  e.setStride(6);
  cv::Mat frames, descriptors;
  ASSERT_EQ(e.compute(img.data(), w, h, frames, descriptors), 0);
  PhowExtractFeaturesArgs args{e, 0, img.data(), w, h, cv::Mat(), cv::Mat(), 0};
  EXPECT_EQ(PhowExtractor::extractFeatures_Proc(&args), nullptr);
  EXPECT_EQ(args.status, 0);
  // Sampled alone from 0, bin size 4 would give 8 across and 7 down, 56 frames. Getting 7 x 6 = 42
  // shows that the thread body shifts its bounds by the largest size in the list.
  ASSERT_EQ(args.frames.rows, 42);  // bin size 4 with the bounds of the list {4, 8}
  EXPECT_EQ(args.descriptors.type(), CV_8U);
  cv::Mat asFloat;
  // The thread body leaves the descriptors as bytes, while compute returns floats, so they are
  // converted before the bitwise comparison.
  args.descriptors.convertTo(asFloat, CV_32F);
  EXPECT_TRUE(sameBits(asFloat, descriptors.rowRange(0, 42)));
  EXPECT_TRUE(sameBits(args.frames, frames.rowRange(0, 42)));

  // Index 2 is one past the two bin sizes. The status goes in as 0, so the -1 must come from the
  // thread body; the returned pointer tells nothing about failure.
  PhowExtractFeaturesArgs bad{e, 2, img.data(), w, h, cv::Mat(), cv::Mat(), 0};
  PhowExtractor::extractFeatures_Proc(&bad);
  EXPECT_EQ(bad.status, -1);
}

TEST(PhowThreadBodies, MatMultiplyUsesTheReducer) {
  PhowExtractor e;
  cv::Mat reducer = randomMatrix(128, 6, 6);
  e.setReducerMatrix(reducer);
  PhowMatMultiplyArgs args{e, randomMatrix(5, 128, 7), cv::Mat()};
  EXPECT_EQ(PhowExtractor::matMultiply_Proc(&args), nullptr);
  cv::Mat expected;
  ASSERT_EQ(gemmFloat(args.input, reducer, 1.0, cv::Mat(), 0.0, expected), 0);
  EXPECT_TRUE(sameBits(args.output, expected));
}

TEST(PhowPlainProducts, FloatAndWrappingIntegerProducts) {
  float a[] = {1, 2, 3, 4, 5, 6};           // 2 x 3
  float b[] = {1, 0, 0, 1, 1, 1};           // 3 x 2
  float c[4] = {};
  EXPECT_EQ(PhowExtractor::MatrixMulti(a, 2, 3, b, 3, 2, c), 1);
  EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{4, 5, 10, 11}));
  // 2^24 + 1 lies halfway between two floats and rounds back to 2^24, so each added 1 vanishes.
  // Adding the ones first would give 16777218. The starting -1 in r also shows that the output is
  // overwritten, not added to.
  float big[] = {16777216.0f, 1.0f, 1.0f};  // summed from +0 in increasing k: 1s absorbed
  float ones[] = {1.0f, 1.0f, 1.0f};
  float r = -1.0f;
  PhowExtractor::MatrixMulti(big, 1, 3, ones, 3, 1, &r);
  EXPECT_EQ(r, 16777216.0f);

  int ia[] = {65536, 2};
  int ib[] = {65536, 3};
  int ic = 0;
  EXPECT_EQ(PhowExtractor::MatrixMultiInt(ia, 1, 2, ib, 2, 1, &ic), 1);
  EXPECT_EQ(ic, 6);  // 2^32 wraps to 0
}

#if PELLUCOR_HAVE_VECTOR
TEST(PhowForms, VectorEqualsPortableForTheWholeExtraction) {
  // The pipeline's transposed 320-row image: 320 wide, 427 high, both bin sizes, projected.
  const int w = 320, h = 427;
  std::vector<float> img = phowtest::naturalImage(w, h, 31);
  cv::Mat reducer = randomMatrix(128, 64, 8);
  for (int bin : {8, 4}) {
    PhowExtractor e = pipelineExtractor(bin);
    e.setReducerMatrix(reducer);
    EXPECT_TRUE(testsupport::matFormsAgree(
        &phowKernels_vector(), &phowKernels_portable(),
        [&](const PhowKernels* kernels) {
          // phowCompute takes the kernel table as an argument, so the same extraction runs once
          // per table and both result matrices are compared.
          cv::Mat frames, descriptors;
          EXPECT_EQ(phowCompute(e, *kernels, img.data(), w, h, frames, descriptors), 0);
          // Guards against agreement on little or no data: bin 8 yields 50 x 68 = 3400 frames and
          // bin 4 yields 52 x 70 = 3640.
          EXPECT_GT(descriptors.rows, 3000);
          return std::vector<cv::Mat>{frames, descriptors};
        },
        testsupport::shapeOf("bin", bin)));
  }
}
#endif

}  // namespace
