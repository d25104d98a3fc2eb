/*
 * Checks the image preparation ahead of classification: scaled sizes, resizing by a factor, grey
 * conversion, the two-step reduction to 320 rows, the size bounds and the transposed float image.
 * Inputs come from a repeatable pattern, and results are compared pixel for pixel with OpenCV's
 * own calls or with values worked out by hand. Several tests run the same call twice while new
 * matrices are pre-filled with two different bytes, so a pixel that was never written shows up as
 * a difference. Sizes matter as much as pixels here, because the wanted width rounds halves up
 * where OpenCV rounds them to even.
 */
#include "sys_proc_image.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <cstdint>
#include <vector>

#include "support/mat_fill.h"

namespace {

// A smooth pattern with some texture, so that resampling differences show.
cv::Mat patternImage(int rows, int cols, uint32_t seed, int channels = 1) {
  // A freshly created matrix has no gaps between its rows, so the tests can pass its data pointer
  // on without a row stride.
  cv::Mat m(rows, cols, CV_8UC(channels));
  uint32_t s = seed;
  for (int r = 0; r < rows; ++r) {
    uint8_t* p = m.ptr<uint8_t>(r);
    for (int i = 0; i < cols * channels; ++i) {
      // Unsigned arithmetic wraps by definition, so a seed gives the same image on every platform.
      // The texture is taken from the top byte because the low bits of such a generator repeat
      // after short periods.
      s = s * 1664525u + 1013904223u;
      // A slope of 3 per row and 5 per byte plus a texture of 0 to 31, wrapped at 256. In a
      // three-channel image i counts bytes, so the channels of one pixel differ too.
      p[i] = static_cast<uint8_t>((r * 3 + i * 5 + ((s >> 24) & 31)) & 255);
    }
  }
  return m;
}

// Size and type are tested first because OpenCV throws when matrices of different shape are
// compared. The reshape to one channel is needed since countNonZero takes single-channel input
// only; it lets the same helper serve grey and colour images.
bool sameImage(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() &&
         cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0;
}

// image resized in place by resizeImageByFactor with every new matrix filled with fill.
cv::Mat resizedWithFill(const cv::Mat& image, double factor, int interpolation, unsigned char fill) {
  // Set before the clone and alive until the return, so the fill covers the matrices made inside
  // the resize as well.
  testsupport::ScopedMatFill scoped(fill);
  cv::Mat out = image.clone();
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
  // void.
  EXPECT_EQ(resizeImageByFactor(out, factor, interpolation), 0);
  return out;
}

// 1001 * 0.5 = 500.5 must give 501. A product that rounds to zero is returned as 0 and is no error
// at this level, while one beyond int gives -1: 2^30 * 320 is about 3.4e11.
TEST(ScaledImageSize, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(scaledImageSize(1001, 1024.0 / 2048), 501);
  EXPECT_EQ(scaledImageSize(501, 320.0 / 1024), 157);  // 156.5625
  EXPECT_EQ(scaledImageSize(480, 320.0 / 640), 240);
  EXPECT_EQ(scaledImageSize(2048, 1024.0 / 2048), 1024);
  EXPECT_EQ(scaledImageSize(1, 0.4), 0);
  EXPECT_EQ(scaledImageSize(1 << 30, 320.0), -1);
}

struct WorkingHeightCase {
  int cols, rows;
  int expectCols, expectRows;
};

class WorkingHeight : public ::testing::TestWithParam<WorkingHeightCase> {};

TEST_P(WorkingHeight, EndsWith320RowsAndTheRoundedWidth) {
  const WorkingHeightCase& c = GetParam();
  const cv::Mat source = patternImage(c.rows, c.cols, 7);
  cv::Mat image;
  ASSERT_EQ(makeWorkingImage(source.data, c.cols, c.rows, 1, image), 0);
  EXPECT_EQ(image.cols, c.expectCols);
  EXPECT_EQ(image.rows, c.expectRows);
  EXPECT_EQ(image.type(), CV_8UC1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WorkingHeight,
                         ::testing::Values(WorkingHeightCase{480, 640, 240, 320},
                                           WorkingHeightCase{1001, 2048, 157, 320},  // via 501 x 1024
                                           WorkingHeightCase{133, 100, 426, 320},    // enlarged
                                           WorkingHeightCase{427, 320, 427, 320},
                                           WorkingHeightCase{1365, 1024, 427, 320}));

// Mapping by target over source would step 1001 / 501 = 1.998 source columns per output column
// instead of exactly 2, and the sampling would drift away from the library's across the width.
TEST(ResizeImageByFactor, MapsPixelsByTheFactorNotByTargetOverSource) {
  // 1001 x 2048 halved: 501 columns. Mapped by the factor, the first 500 columns are the
  // library's own resize by 0.5 (which makes 500 columns); the 501st comes from the extension.
  const cv::Mat source = patternImage(2048, 1001, 3);
  cv::Mat ours = source.clone();
  ASSERT_EQ(resizeImageByFactor(ours, 0.5), 0);
  ASSERT_EQ(ours.size(), cv::Size(501, 1024));
  cv::Mat library;
  cv::resize(source, library, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
  // OpenCV rounds 500.5 to the even 500. The sizes are asserted first because the comparison below
  // needs equal shapes.
  ASSERT_EQ(library.size(), cv::Size(500, 1024));
  EXPECT_EQ(cv::countNonZero(ours.colRange(0, 500) != library), 0);

  // A non-dyadic factor: 501 x 1024 by 320 / 1024 gives 157 columns.
  cv::Mat second = ours.clone();
  ASSERT_EQ(resizeImageByFactor(second, 320.0 / 1024), 0);
  ASSERT_EQ(second.size(), cv::Size(157, 320));
  cv::Mat libraryFactor;
  cv::resize(ours, libraryFactor, cv::Size(), 320.0 / 1024, 320.0 / 1024, cv::INTER_LINEAR);
  ASSERT_EQ(libraryFactor.size(), cv::Size(157, 320));  // 156.5625 rounds up either way
  EXPECT_EQ(cv::countNonZero(second != libraryFactor), 0);
}

struct ExtensionCase {
  int cols, rows;
  double factor;
  cv::Size extension;
};

// An extension is due only when the scaled side ends in exactly one half above an even number. 5 *
// 0.5 = 2.5 makes 2 in the library but 3 here, so one more source column is needed; 241.5 goes up
// to 242 under both rules. Columns and rows are decided independently, as the 5 x 5 case shows.
TEST(ResizeExtension, OneColumnOrRowWhereTheLibraryRoundsAHalfDown) {
  const ExtensionCase cases[] = {
      {481, 640, 0.5, {1, 0}},           // 240.5: 240 made, 241 wanted
      {1001, 2048, 0.5, {1, 0}},         // 500.5
      {483, 640, 0.5, {0, 0}},           // 241.5: both round to 242
      {480, 640, 0.5, {0, 0}},
      {5, 4, 0.5, {1, 0}},
      {4, 5, 0.5, {0, 1}},
      {5, 5, 0.5, {1, 1}},
      {1282, 1280, 1024.0 / 1280, {0, 0}},  // 1025.6
      {10, 4096, 1024.0 / 4096, {1, 0}},     // 2.5
      {9, 128, 320.0 / 128, {1, 0}},         // 22.5, enlarged
      {1, 640, 0.5, {1, 0}},                 // 0.5: the library would make no column at all
      {501, 1024, 320.0 / 1024, {0, 0}},     // 156.5625
  };
  for (const ExtensionCase& c : cases)
    EXPECT_EQ(resizeExtension(cv::Size(c.cols, c.rows), c.factor), c.extension)
        << c.cols << " x " << c.rows << " by " << c.factor;
}

struct ResizeCase {
  int cols, rows, channels;
  double factor;
  int interpolation;
};

// The pipeline's factors (halving at 640 and 2048 rows, 1024 / 4096, 1024 / 1280, 320 / 1024)
// and an enlargement, bilinear as in the pipeline and bicubic as in standardizeImage.
const ResizeCase kResizeCases[] = {
    {481, 640, 1, 0.5, cv::INTER_LINEAR},         {481, 640, 3, 0.5, cv::INTER_LINEAR},
    {1001, 2048, 1, 0.5, cv::INTER_LINEAR},       {483, 641, 1, 0.5, cv::INTER_LINEAR},
    {5, 5, 1, 0.5, cv::INTER_LINEAR},             {10, 4096, 1, 0.25, cv::INTER_LINEAR},
    {1282, 1280, 1, 0.8, cv::INTER_LINEAR},       {501, 1024, 1, 0.3125, cv::INTER_LINEAR},
    {9, 128, 1, 2.5, cv::INTER_LINEAR},           {9, 128, 3, 2.5, cv::INTER_LINEAR},
    {481, 640, 1, 0.5, cv::INTER_CUBIC},          {481, 640, 3, 0.5, cv::INTER_CUBIC},
    {13, 256, 1, 1.25, cv::INTER_CUBIC},          {480, 640, 1, 0.5, cv::INTER_CUBIC},
};

// The fills 0x11 and 0xEE differ in every bit, so a pixel left unwritten would be 17 in one result
// and 238 in the other. Equal images therefore mean that the initial content reached no pixel.
TEST(ResizeImageByFactor, WritesEveryPixelWhateverNewMatricesHeld) {
  for (const ResizeCase& c : kResizeCases) {
    const cv::Mat source = patternImage(c.rows, c.cols, 11, c.channels);
    const cv::Mat a = resizedWithFill(source, c.factor, c.interpolation, 0x11);
    const cv::Mat b = resizedWithFill(source, c.factor, c.interpolation, 0xEE);
    EXPECT_EQ(a.size(), cv::Size(scaledImageSize(c.cols, c.factor), scaledImageSize(c.rows, c.factor)));
    EXPECT_TRUE(a.isContinuous());
    EXPECT_TRUE(sameImage(a, b)) << c.cols << " x " << c.rows << " x " << c.channels << " by " << c.factor;
  }
}

// What the library's own resize makes stays as it is; a column or row it does not make is what
// it makes of the source extended by repeating its last column and row.
TEST(ResizeImageByFactor, TheMissingColumnOrRowComesFromTheRepeatedLastOne) {
  for (const ResizeCase& c : kResizeCases) {
    const cv::Mat source = patternImage(c.rows, c.cols, 12, c.channels);
    cv::Mat ours = source.clone();
    ASSERT_EQ(resizeImageByFactor(ours, c.factor, c.interpolation), 0);
    cv::Mat library, extended, fromExtended;
    cv::resize(source, library, cv::Size(), c.factor, c.factor, c.interpolation);
    // The border arguments are top, bottom, left and right: one row is added below and one column
    // to the right. The origin stays put, so source coordinates are unchanged.
    cv::copyMakeBorder(source, extended, 0, 1, 0, 1, cv::BORDER_REPLICATE);
    // Resized by the factor and not to a given size, so output pixels fall on the same source
    // positions as in the plain resize. The result may be larger than needed: 9 columns extended
    // to 10 give 25 at factor 2.5, of which only column 22 is compared.
    cv::resize(extended, fromExtended, cv::Size(), c.factor, c.factor, c.interpolation);
    // Guards the rectangles below, since taking a region outside a matrix throws.
    ASSERT_LE(library.cols, ours.cols);
    ASSERT_LE(library.rows, ours.rows);
    const cv::Rect made(0, 0, library.cols, library.rows);
    EXPECT_TRUE(sameImage(ours(made), library)) << c.cols << " x " << c.rows << " by " << c.factor;
    if (ours.cols > library.cols) {
      // Runs over the full height, so for 5 x 5 halved to 3 x 3 it includes the corner pixel (2,
      // 2), which depends on both the repeated column and the repeated row.
      const cv::Rect column(library.cols, 0, ours.cols - library.cols, ours.rows);
      EXPECT_TRUE(sameImage(ours(column), fromExtended(column))) << c.cols << " x " << c.rows;
    }
    if (ours.rows > library.rows) {
      const cv::Rect row(0, library.rows, ours.cols, ours.rows - library.rows);
      EXPECT_TRUE(sameImage(ours(row), fromExtended(row))) << c.cols << " x " << c.rows;
    }
  }
}

TEST(ResizeImageByFactor, TheExtendedColumnOfAFiveColumnImage) {
  // Halved, 5 x 4 becomes 3 x 2; the library makes 2 columns. The third is the 2 x 2 mean over
  // the last column and its repetition, halves rounded up as in the library's exact halving:
  // (10 + 10 + 11 + 11 + 2) / 4 = 11 and (200 + 200 + 255 + 255 + 2) / 4 = 228.
  cv::Mat image(4, 5, CV_8UC1, cv::Scalar(0));
  const uint8_t lastColumn[4] = {10, 11, 200, 255};
  for (int r = 0; r < 4; ++r) image.at<uint8_t>(r, 4) = lastColumn[r];
  ASSERT_EQ(resizeImageByFactor(image, 0.5), 0);
  ASSERT_EQ(image.size(), cv::Size(3, 2));
  EXPECT_EQ(image.at<uint8_t>(0, 2), 11);
  EXPECT_EQ(image.at<uint8_t>(1, 2), 228);
  // Output column 1 averages source columns 2 and 3, which are zero, so the bright last column
  // must not leak into it.
  EXPECT_EQ(image.at<uint8_t>(0, 1), 0);
}

// 1 * 0.32 rounds to 0 columns. The failure must leave the caller's image as it was, which the
// size check after the call confirms.
TEST(ResizeImageByFactor, AWidthThatRoundsToZeroFails) {
  cv::Mat image = patternImage(1000, 1, 1);
  EXPECT_EQ(resizeImageByFactor(image, 320.0 / 1000), 3);
  EXPECT_EQ(image.size(), cv::Size(1, 1000));
}

// The grey weights add up to one, so three equal channels must return their common value exactly,
// with no rounding error of a single level.
TEST(MakeGreyImage, ThreeEqualChannelsGiveTheirChannel) {
  const cv::Mat grey = patternImage(31, 17, 5);
  cv::Mat bgr;
  cv::merge(std::vector<cv::Mat>{grey, grey, grey}, bgr);
  cv::Mat out;
  ASSERT_EQ(makeGreyImage(bgr.data, 17, 31, 3, out), 0);
  ASSERT_EQ(out.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero(out != grey), 0);
  // out still holds the first result, so this call also covers an output matrix that is not empty.
  ASSERT_EQ(makeGreyImage(grey.data, 17, 31, 1, out), 0);
  EXPECT_EQ(cv::countNonZero(out != grey), 0);
}

// 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits. 40000 * 20000 * 3 = 2.4e9 still fits an
// unsigned 32-bit number but not a signed one, and INT_MAX columns plus one extension column
// overflow the width itself. Only one byte stands behind the pointer, so the refusal has to come
// before any pixel is read.
TEST(MakeGreyImage, ABufferBeyondA32BitByteCountFails) {
  unsigned char pixel = 0;
  cv::Mat out;
  EXPECT_EQ(makeGreyImage(&pixel, 65536, 65536, 1, out), 3);
  EXPECT_EQ(makeGreyImage(&pixel, 40000, 20000, 3, out), 3);
  EXPECT_EQ(makeGreyImage(&pixel, INT_MAX, INT_MAX, 3, out), 3);
  EXPECT_EQ(makeGreyImage(&pixel, INT_MAX, 1, 1, out, cv::Size(1, 0)), 3);
  EXPECT_TRUE(out.empty());
}

TEST(MakeGreyImage, AnExtendedImageRepeatsTheLastColumnAndRow) {
  const cv::Mat grey = patternImage(7, 6, 2);
  cv::Mat bgr;
  cv::merge(std::vector<cv::Mat>{grey, grey, grey}, bgr);
  cv::Mat expected;
  cv::copyMakeBorder(grey, expected, 0, 1, 0, 1, cv::BORDER_REPLICATE);
  for (const cv::Mat& input : {grey, bgr}) {
    cv::Mat a, b;
    {
      // The inner block ends this fill before the next one is set. Both results are compared with
      // the expected image and not just with each other.
      testsupport::ScopedMatFill fill(0x11);
      ASSERT_EQ(makeGreyImage(input.data, 6, 7, input.channels(), a, cv::Size(1, 1)), 0);
    }
    {
      testsupport::ScopedMatFill fill(0xEE);
      ASSERT_EQ(makeGreyImage(input.data, 6, 7, input.channels(), b, cv::Size(1, 1)), 0);
    }
    EXPECT_TRUE(sameImage(a, expected)) << input.channels() << " channels";
    EXPECT_TRUE(sameImage(b, expected)) << input.channels() << " channels";
  }
}

TEST(MakeWorkingImage, IsTheStepByStepResizeWithEveryPixelWritten) {
  struct Case {
    int cols, rows, channels, workingCols;
  };
  // The last number is the final width. For 10 x 4096 it is reached through 2.5, rounded to 3, and
  // then 3 * 0.3125 = 0.94, rounded to 1. The 640-row and 100-row cases take a single resize.
  for (const Case& c : {Case{481, 640, 1, 241}, Case{481, 640, 3, 241}, Case{1001, 2048, 1, 157},
                        Case{1001, 2048, 3, 157}, Case{10, 4096, 1, 1}, Case{133, 100, 3, 426}}) {
    const cv::Mat input = patternImage(c.rows, c.cols, 4, c.channels);
    cv::Mat stepwise;
    // Grey conversion comes before the resizes in this reference. Each step rounds to whole bytes,
    // so another order could change pixels.
    if (c.channels == 3)
      cv::cvtColor(input, stepwise, cv::COLOR_BGR2GRAY);
    else
      stepwise = input.clone();
    if (c.rows > kSysProcMaxRows) {
      ASSERT_EQ(resizeImageByFactor(stepwise, 1024.0 / c.rows), 0);
    }
    // The factor uses the rows left by the first step: 320 / 1024 after a reduction, 320 / c.rows
    // otherwise.
    ASSERT_EQ(resizeImageByFactor(stepwise, 320.0 / stepwise.rows), 0);
    cv::Mat a, b;
    {
      testsupport::ScopedMatFill fill(0x11);
      ASSERT_EQ(makeWorkingImage(input.data, c.cols, c.rows, c.channels, a), 0);
    }
    {
      testsupport::ScopedMatFill fill(0xEE);
      ASSERT_EQ(makeWorkingImage(input.data, c.cols, c.rows, c.channels, b), 0);
    }
    EXPECT_EQ(a.size(), cv::Size(c.workingCols, kSysProcWorkingRows));
    EXPECT_TRUE(a.isContinuous());
    EXPECT_TRUE(sameImage(a, stepwise)) << c.cols << " x " << c.rows << " x " << c.channels;
    EXPECT_TRUE(sameImage(a, b)) << c.cols << " x " << c.rows << " x " << c.channels;
  }
}

// The width alone, without an image. 4000 x 3000 goes through 1365.33, rounded to 1365, and 1365 *
// 0.3125 = 426.56, rounded to 427. Zero is a valid answer for a very narrow image, while -1
// reports that the width does not fit an int.
TEST(WorkingImageWidth, FollowsBothResizes) {
  EXPECT_EQ(workingImageWidth(640, 480), 427);
  EXPECT_EQ(workingImageWidth(481, 640), 241);
  EXPECT_EQ(workingImageWidth(1001, 2048), 157);  // via 501
  EXPECT_EQ(workingImageWidth(4000, 3000), 427);  // via 1365
  EXPECT_EQ(workingImageWidth(2, 8000), 0);
  EXPECT_EQ(workingImageWidth(600, 1), 192000);
  EXPECT_EQ(workingImageWidth(INT_MAX, 1), -1);
}

struct BoundsCase {
  int cols, rows, status;
};

// Two limits apply independently. 10000 x 5001 is only 640 working columns wide but has 50,010,000
// pixels, while 600 x 1 has few pixels but would grow to 192000 columns.
TEST(CheckImageBounds, AcceptsUpTo2560WorkingColumnsAnd50Megapixels) {
  const BoundsCase cases[] = {
      {2560, 320, 0},      {2561, 320, 3},         // the working width itself
      {8192, 1024, 0},     {8194, 1024, 3},        // 2560.0 and 2560.6
      {16384, 2048, 0},    {16388, 2048, 3},       // 8 : 1 through 1024 rows
      {640, 480, 0},       {4000, 3000, 0},        {8160, 6120, 0},  // photos up to 50 MP
      {10000, 5000, 0},    {10000, 5001, 3},       // the source's pixel count
      {1080, 20000, 0},    {1, 1000, 0},           // long screenshots; 0 columns fail later
      {600, 1, 3},         {1, 600, 0},            {8000, 2, 3},     {2, 8000, 0},
      {4096, 2, 3},        {2048, 8, 3},           {63336, 498, 3},  {498, 63336, 0},
      {INT_MAX, INT_MAX, 3}, {INT_MAX, 1, 3},      {1, INT_MAX, 3},
      {0, 10, 3},          {10, -1, 3},
  };
  for (const BoundsCase& c : cases)
    EXPECT_EQ(checkImageBounds(c.cols, c.rows), c.status) << c.cols << " x " << c.rows;
}

// Row c of the float image is column c of the grey one, hence the swapped indices. Values 0 to 255
// are exact in a float and are not scaled, so exact equality holds.
TEST(MakeTransposedFloatImage, HoldsTheUprightImageColumnByColumn) {
  const cv::Mat grey = patternImage(5, 3, 9);
  const cv::Mat f = makeTransposedFloatImage(grey);
  ASSERT_EQ(f.type(), CV_32FC1);
  ASSERT_EQ(f.size(), cv::Size(5, 3));
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(f.at<float>(c, r), grey.at<uint8_t>(r, c));
}

}  // namespace
