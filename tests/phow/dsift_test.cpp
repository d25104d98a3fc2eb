/*
 * Runs the dense descriptor filter from creation to finished descriptors and, where a vector form
 * is built, holds it to the portable form bit for bit. A test sets step, bin size or bounds,
 * processes a float image and reads planes, frames and descriptors straight out of the filter.
 * Those buffers belong to the filter and the next process overwrites them, so results needed later
 * are copied first. Small images have expected values worked by hand, while larger ones are
 * checked by comparing the two forms.
 */
#include "phow/dsift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "phow/dsift_kernels.h"
#include "phow/test_images.h"
#include "support/forms_tester.h"

namespace {

// Lets unique_ptr release a filter through the library's own delete function. unique_ptr skips the
// deleter when it holds null, so a failed creation needs no special case.
struct FilterDeleter {
  void operator()(VlDsiftFilter_* f) const { vl_dsift_delete(f); }
};
using Filter = std::unique_ptr<VlDsiftFilter_, FilterDeleter>;

// Step comes before bin size here, the reverse of the field order in ProcessCase. A null result
// becomes an empty Filter, which tests catch with ASSERT_TRUE(f).
Filter makeFilter(int width, int height, int step, int binSize) {
  return Filter(vl_dsift_new_basic(width, height, step, binSize));
}

// Planes are stored row by row without padding, so the row stride is imageWidth. Values are signed
// 16-bit, which is why large magnitudes can read back as negative.
int16_t planeAt(const VlDsiftFilter_* f, int t, int x, int y) {
  return f->gradientPlanes[t][y * f->imageWidth + x];
}

// Expects exactly the given plane values at (x, y) and zeros in the other planes.
void expectPlanes(const VlDsiftFilter_* f, int x, int y, int t0, int v0, int t1, int v1) {
  for (int t = 0; t < 8; ++t) {
    // If t0 equals t1, v0 wins. Callers that expect one non-zero plane pass another plane with v1
    // = 0, which checks the same as leaving it out.
    const int want = t == t0 ? v0 : (t == t1 ? v1 : 0);
    EXPECT_EQ(planeAt(f, t, x, y), want) << "plane " << t << " at " << x << "," << y;
  }
}

TEST(DsiftFilter, NewFilterHasTheCreationValues) {
  Filter f(vl_dsift_new(40, 30));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->frameStepX, 5);
  EXPECT_EQ(f->frameStepY, 5);
  EXPECT_EQ(f->binSizeX, 5);
  EXPECT_EQ(f->binSizeY, 5);
  EXPECT_EQ(f->boundMinX, 0);
  EXPECT_EQ(f->boundMinY, 0);
  // The upper bounds are inclusive: width 40 gives 39 and height 30 gives 29.
  EXPECT_EQ(f->boundMaxX, 39);
  EXPECT_EQ(f->boundMaxY, 29);
  EXPECT_EQ(f->numOrientations, 8);
  EXPECT_EQ(f->numBinsX, 4);
  EXPECT_EQ(f->numBinsY, 4);
  EXPECT_EQ(f->windowSize, 2.0);
  // 8 orientations * 4 bins across * 4 bins down = 128 floats for one frame.
  EXPECT_EQ(f->descriptorSize, 128);
  // rangeX = 39 - 15 = 24 -> 5 frames across; rangeY = 29 - 15 = 14 -> 3 down.
  EXPECT_EQ(f->numFrames, 15);
  // Creation counts the frames but reserves no descriptor storage, whereas the convolution buffers
  // must already be there.
  EXPECT_EQ(f->descriptorCapacity, 0);
  EXPECT_NE(f->convBuffer1, nullptr);
  EXPECT_NE(f->convBuffer2, nullptr);
}

TEST(DsiftFilter, OneRowOfFramesAt320x25) {
  // Four bins of 8 span 3 * 8 = 24 pixels between the outer bin centres. Across, (319 - 24) / 6 +
  // 1 = 50 frames; down, 24 - 24 = 0 still leaves room for one row.
  Filter f = makeFilter(320, 25, 6, 8);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->numFrames, 50);
  std::vector<float> img = phowtest::naturalImage(320, 25, 1);
  ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  ASSERT_EQ(f->numFrames, 50);
  for (int i = 0; i < 50; ++i) {
    // A frame's position is its centre, 1.5 bins from its first bin centre: 1.5 * 8 = 12, then one
    // step of 6 per frame.
    EXPECT_EQ(f->frames[i].x, 12.0 + 6 * i);
    EXPECT_EQ(f->frames[i].y, 12.0);
  }
}

TEST(DsiftFilter, NoFrameAt320x24) {
  // One row fewer makes the vertical range 23 - 24 = -1. Integer division alone would give -1 / 6
  // + 1 = 1 frame, so a negative range has to be treated as zero frames. Processing such an image
  // still succeeds.
  Filter f = makeFilter(320, 24, 6, 8);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->numFrames, 0);
  std::vector<float> img = phowtest::naturalImage(320, 24, 2);
  EXPECT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  EXPECT_EQ(f->numFrames, 0);
}

TEST(DsiftFilter, BinSize4GivesFiftyTwoFramesAcross320) {
  Filter f = makeFilter(320, 13, 6, 4);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->numFrames, 52);  // 307 / 6 + 1 across, one row
}

TEST(DsiftFilter, BoundsMoveTheFrames) {
  Filter f = makeFilter(60, 50, 6, 4);
  f->boundMinX = 6;
  f->boundMinY = 6;
  // The bounds are written straight into the fields, so the frame count is stale until this call
  // recomputes it.
  _vl_dsift_update_buffers(f.get());
  // rangeX = 59 - 6 - 12 = 41 -> 7 across; rangeY = 49 - 6 - 12 = 31 -> 6 down.
  EXPECT_EQ(f->numFrames, 42);
  std::vector<float> img = phowtest::naturalImage(60, 50, 3);
  ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  // Lower bound 6 plus 1.5 * 4 = 6 puts the first centre at 12. Frames run along x first, and with
  // 7 across, index 8 is column 1 of row 1.
  EXPECT_EQ(f->frames[0].x, 12.0);
  EXPECT_EQ(f->frames[0].y, 12.0);
  EXPECT_EQ(f->frames[8].x, 18.0);  // second row, second frame
  EXPECT_EQ(f->frames[8].y, 18.0);
}

// A horizontal ramp of slope 2: gx = 2 everywhere (the border differences are not halved).
TEST(DsiftGradient, SlopeTwoPutsMagnitude512InPlane0) {
  const int w = 12, h = 4;
  std::vector<float> img(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img[y * w + x] = 2.0f * x;
  // Step 1 and bin size 1 keep the descriptor work small; the gradient planes are what is checked.
  Filter f = makeFilter(w, h, 1, 1);
  ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) expectPlanes(f.get(), x, y, 0, 512, 7, 0);
}

TEST(DsiftGradient, DiagonalSlopeOnePutsMagnitude362InPlane1) {
  const int w = 12, h = 5;
  std::vector<float> img(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img[y * w + x] = static_cast<float>(x + y);
  Filter f = makeFilter(w, h, 1, 1);
  ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) expectPlanes(f.get(), x, y, 1, 362, 2, 0);
}

TEST(DsiftGradient, StrongEdgesWrapTheSixteenBitPlanes) {
  // Left border: I(1, y) - I(0, y) = 255 gives M = 65280, stored as -256.
  const int w = 8, h = 8;
  std::vector<float> step(w * h, 255.0f);
  for (int y = 0; y < h; ++y) step[y * w] = 0.0f;
  Filter f = makeFilter(w, h, 1, 1);
  // Only the low 16 bits of a stored magnitude survive: 255 * 256 = 65280, and 65280 - 65536 =
  // -256. Saturating at 32767 instead would fail here.
  ASSERT_EQ(vl_dsift_process(f.get(), step.data()), 0);
  for (int y = 0; y < h; ++y) expectPlanes(f.get(), 0, y, 0, -256, 7, 0);

  // A corner at (3, 4): gx = gy = 127.5 there, M = 46160, stored in plane 1 as -19376.
  std::vector<float> corner(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) corner[y * w + x] = (x > 3 || y > 4) ? 255.0f : 0.0f;
  // The same filter is used again, so the zeros expected in the other planes also depend on the
  // first image leaving nothing behind.
  ASSERT_EQ(vl_dsift_process(f.get(), corner.data()), 0);
  expectPlanes(f.get(), 3, 4, 1, -19376, 2, 0);
}

TEST(DsiftGradient, FourPixelGroupsBinTheAngleInSinglePrecision) {
  // gx = -127.5, gy = 74 at (2, 1): plane 4 gets 12180 from the one-pixel form and 12179 from
  // the four-pixel form. Width 5 leaves columns 1..3 to single pixels; width 6 groups 1..4.
  for (int w : {5, 6}) {
    std::vector<float> img(w * 3, 0.0f);
    img[1 * w + 1] = 255.0f;
    img[2 * w + 2] = 148.0f;
    Filter f = makeFilter(w, 3, 1, 1);
    ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
    expectPlanes(f.get(), 2, 1, 3, 25560, 4, w == 5 ? 12180 : 12179);
  }
}

TEST(DsiftGradient, NewtonStepsAndArcTangentMultiplyLeftToRight) {
  // Border differences gx, gy at every pixel of a 2 x 2 image. With 0.5 m2 y^2 and 0.1821 r^2
  // formed square first the shares would be 1152 / 28818 and 7896 / 35586.
  struct Case {
    float gx, gy;
    int plane1, plane2;
  };
  for (const Case c : {Case{4, 117, 1152, 28817}, Case{25, 168, 7895, 35586 - 65536}}) {
    // With two pixels per axis every difference is a one-sided border difference. These four
    // values make it gx along both rows and gy along both columns, so one expectation holds for
    // the whole image.
    std::vector<float> img = {0.0f, c.gx, c.gy, c.gx + c.gy};
    Filter f = makeFilter(2, 2, 1, 1);
    ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) expectPlanes(f.get(), x, y, 1, c.plane1, 2, c.plane2);
  }
}

TEST(DsiftGradient, TinyThresholdMatchesTheDoubleComparison) {
  using phow_detail::kTinyFloat;
  // The constant is the smallest float that is not below 1e-8 when widened to double. Comparing
  // floats against it therefore decides exactly like the double comparison; one float lower
  // already counts as tiny.
  EXPECT_FALSE(static_cast<double>(kTinyFloat) < 1e-8);
  EXPECT_TRUE(static_cast<double>(std::nextafter(kTinyFloat, 0.0f)) < 1e-8);
}

TEST(DsiftDescriptors, FlatImageGivesZeroDescriptorsAndNorms) {
  std::vector<float> img(40 * 40, 77.0f);
  Filter f = makeFilter(40, 40, 3, 4);
  ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  // Guards the loop below from passing without checking a frame.
  ASSERT_GT(f->numFrames, 0);
  for (int k = 0; k < f->numFrames; ++k) {
    EXPECT_EQ(f->frames[k].norm, 0.0);
    // With a zero norm, a plain division would turn 0 / 0 into NaN, and NaN fails this equality.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(f->descriptors[k * 128 + i], 0.0f);
  }
}

using NormalizeFn = void (*)(float*, VlDsiftFrame*, int, float);

// The parameter is the normalising function itself, so each test body runs against every form
// listed in the instantiation below.
class DsiftNormalize : public ::testing::TestWithParam<NormalizeFn> {};

TEST_P(DsiftNormalize, ZeroDescriptorStaysZero) {
  std::vector<float> d(128, 0.0f);
  VlDsiftFrame fr{};
  GetParam()(d.data(), &fr, 1, 1.0f / 625.0f);
  EXPECT_EQ(fr.norm, 0.0);
  for (float v : d) EXPECT_EQ(v, 0.0f);
}

TEST_P(DsiftNormalize, SingleValueIsClampedAndScaledToAboutOne) {
  std::vector<float> d(128, 0.0f);
  const float v = 3000.0f;
  d[37] = v;
  VlDsiftFrame fr{};
  GetParam()(d.data(), &fr, 1, 1.0f / 625.0f);
  // The recorded norm is the length before normalising, multiplied by the last argument: 3000 /
  // 625 = 4.8. The product is formed in float and then widened, so the comparison is exact.
  EXPECT_EQ(fr.norm, static_cast<double>(v * (1.0f / 625.0f)));
  // The lone value is normalised, cut to the clamp level and normalised again, which brings it
  // back to about 1. The tolerance leaves room for an approximate square root.
  EXPECT_NEAR(d[37], 1.0f, 1e-4f);
  for (int i = 0; i < 128; ++i) {
    if (i != 37) {
      EXPECT_EQ(d[i], 0.0f);
    }
  }
}

TEST_P(DsiftNormalize, ValuesAboveTheClampShareTheLevel) {
  // Two equal large values and many small ones: both large values end equal, at most 1.
  std::vector<float> d(128, 1.0f);
  // The length is sqrt(2 * 500 * 500 + 126) = 707.2, so the large values start near 0.707 and the
  // small ones near 0.0014. Their order must survive the clamp.
  d[0] = d[100] = 500.0f;
  VlDsiftFrame fr{};
  GetParam()(d.data(), &fr, 1, 1.0f);
  EXPECT_EQ(d[0], d[100]);
  EXPECT_LT(d[0], 1.0f);
  EXPECT_GT(d[0], d[1]);
}

#if PELLUCOR_HAVE_VECTOR
INSTANTIATE_TEST_SUITE_P(Forms, DsiftNormalize,
                         ::testing::Values(phow_detail::_vl_dsift_normalize_descriptors_portable,
                                           phow_detail::_vl_dsift_normalize_descriptors_vector));
#else
// Without a vector form the suite is still instantiated; GoogleTest can report a parameterised
// suite that has no instantiation as a failure.
INSTANTIATE_TEST_SUITE_P(Forms, DsiftNormalize,
                         ::testing::Values(phow_detail::_vl_dsift_normalize_descriptors_portable));
#endif

TEST(DsiftDescriptors, BinWindowMeansForWindowSize1Point5) {
  using phow_detail::_vl_dsift_bin_window_mean;
  // The arguments are bin size, bin count, bin index and window size. Bin 0 averages a Gaussian
  // over the seven offsets -3..3 around a centre 6 pixels from the middle, with sigma 4 * 1.5 = 6:
  // about 4.2385 / 7 = 0.6055.
  EXPECT_NEAR(_vl_dsift_bin_window_mean(4, 4, 0, 1.5), 0.605502f, 1e-6f);
  EXPECT_NEAR(_vl_dsift_bin_window_mean(4, 4, 1, 1.5), 0.901179f, 1e-6f);
  // Bins mirror about the frame centre, 0 with 3 and 1 with 2, and the mirrored means must be
  // identical, not just close.
  EXPECT_EQ(_vl_dsift_bin_window_mean(4, 4, 2, 1.5), _vl_dsift_bin_window_mean(4, 4, 1, 1.5));
  EXPECT_EQ(_vl_dsift_bin_window_mean(4, 4, 3, 1.5), _vl_dsift_bin_window_mean(4, 4, 0, 1.5));
  EXPECT_NEAR(_vl_dsift_bin_window_mean(8, 4, 0, 1.5), 0.605117f, 1e-6f);
  EXPECT_NEAR(_vl_dsift_bin_window_mean(8, 4, 1, 1.5), 0.894133f, 1e-6f);
}

TEST(DsiftDescriptors, NewKernelIsTriangleTimesBinGaussian) {
  // Bin index -1 asks for the bare triangle without the Gaussian. The kernel belongs to the caller
  // and is released with free, not delete.
  std::unique_ptr<float, void (*)(void*)> tri(_vl_dsift_new_kernel(4, 4, -1, 1.5), std::free);
  ASSERT_TRUE(tri);
  const float want[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f};
  // A kernel for bin size 4 has 2 * 4 - 1 = 7 taps, with the peak at index 3. Quarters are exact
  // in float, so equality is fair.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(tri.get()[i], want[i]);
  std::unique_ptr<float, void (*)(void*)> k(_vl_dsift_new_kernel(4, 4, 0, 1.5), std::free);
  ASSERT_TRUE(k);
  for (int u = -3; u <= 3; ++u) {
    // Bin 0 is centred 1.5 bins before the frame centre. At u = 0, z = 6 / 6 = 1 and the tap is 1
    // * exp(-0.5) = 0.6065.
    const double z = (u - 4 * (0 - 1.5)) / (4 * 1.5);
    EXPECT_NEAR(k.get()[u + 3], (1 - std::abs(u) / 4.0) * std::exp(-0.5 * z * z), 1e-6);
  }
}

TEST(DsiftFilter, SecondProcessReusesBuffersAndRepeatsTheResult) {
  std::vector<float> img = phowtest::naturalImage(50, 40, 4);
  Filter f = makeFilter(50, 40, 4, 4);
  ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  const int n = f->numFrames;
  // Copied before the second process, which writes into the same memory.
  std::vector<float> first(f->descriptors, f->descriptors + n * 128);
  const VlDsiftFrame* frames = f->frames;
  const float* descriptors = f->descriptors;
  EXPECT_EQ(f->frameCapacity, n);
  ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  // Unchanged addresses show that an equal frame count causes no reallocation.
  EXPECT_EQ(f->frames, frames);
  EXPECT_EQ(f->descriptors, descriptors);
  EXPECT_EQ(std::vector<float>(f->descriptors, f->descriptors + n * 128), first);
}

using ProcessFn = int (*)(VlDsiftFilter_*, const float*);

class DsiftProcessForms : public ::testing::TestWithParam<ProcessFn> {};

TEST_P(DsiftProcessForms, ReusedPlanesHoldOnlyTheNewImage) {
  // Every width class of a row: eight-pixel groups, a four-pixel group, single pixels.
  for (int w : {5, 13, 22, 24}) {
    const int h = 9;
    std::vector<float> busy = phowtest::randomImage(w, h, w);
    std::vector<float> flat(w * h, 40.0f);
    Filter f = makeFilter(w, h, 1, 2);
    ASSERT_EQ(GetParam()(f.get(), busy.data()), 0);
    // The flat image has no gradient, so a non-zero value found below is left over from the busy
    // one.
    ASSERT_EQ(GetParam()(f.get(), flat.data()), 0);
    for (int t = 0; t < 8; ++t) {
      for (int i = 0; i < w * h; ++i) {
        ASSERT_EQ(f->gradientPlanes[t][i], 0) << "width " << w << " plane " << t << " at " << i;
      }
    }
  }
}

#if PELLUCOR_HAVE_VECTOR
INSTANTIATE_TEST_SUITE_P(Forms, DsiftProcessForms,
                         ::testing::Values(vl_dsift_process_portable, vl_dsift_process_vector));
#else
INSTANTIATE_TEST_SUITE_P(Forms, DsiftProcessForms, ::testing::Values(vl_dsift_process_portable));
#endif

TEST(DsiftFilter, ChangedCountsReallocate) {
  std::vector<float> img = phowtest::naturalImage(50, 40, 5);
  Filter f = makeFilter(50, 40, 4, 4);
  ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  const int before = f->numFrames;
  // No explicit buffer update follows: process has to notice the new step itself. Frames across go
  // from 37 / 4 + 1 = 10 to 37 / 2 + 1 = 19, so with 7 rows the count rises from 70 to 133.
  f->frameStepX = 2;
  ASSERT_EQ(vl_dsift_process(f.get(), img.data()), 0);
  EXPECT_GT(f->numFrames, before);
  EXPECT_EQ(f->frameCapacity, f->numFrames);
}

TEST(DsiftFilter, ImagesBelowTwoPixelsFail) {
  for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
    Filter f = makeFilter(w, h, 1, 1);
    // Creation accepts a side of one pixel; the failure comes from process, because a difference
    // needs two pixels on both axes.
    ASSERT_TRUE(f);
    std::vector<float> img(w * h, 1.0f);
    EXPECT_EQ(vl_dsift_process(f.get(), img.data()), -1) << w << "x" << h;
  }
  EXPECT_EQ(vl_dsift_new(0, 5), nullptr);
  EXPECT_EQ(vl_dsift_new(5, -1), nullptr);
}

#if PELLUCOR_HAVE_VECTOR
// Bin size precedes step, so {320, 427, 8, 6} means bins of 8 and a step of 6. makeFilter takes
// these two the other way round.
struct ProcessCase {
  int width, height, binSize, step;
};

// What a processed filter holds: its planes, the centre and norm of each frame (the filter does
// not write the scale slot) and its descriptors.
struct FilterOutput {
  std::vector<int16_t> planes;
  // Three doubles per frame, in the order x, y, norm.
  std::vector<double> frames;
  std::vector<float> descriptors;
};

// Copies everything out, so the result stays valid after the filter is processed again or deleted.
// Call it after a successful process, when the buffers match numFrames.
FilterOutput outputOf(const VlDsiftFilter_* f) {
  FilterOutput out;
  const size_t plane = static_cast<size_t>(f->imageWidth) * f->imageHeight;
  for (int t = 0; t < f->numOrientations; ++t)
    out.planes.insert(out.planes.end(), f->gradientPlanes[t], f->gradientPlanes[t] + plane);
  for (int k = 0; k < f->numFrames; ++k)
    out.frames.insert(out.frames.end(), {f->frames[k].x, f->frames[k].y, f->frames[k].norm});
  out.descriptors.assign(f->descriptors,
                         f->descriptors + static_cast<size_t>(f->numFrames) * f->descriptorSize);
  return out;
}

// Fills the buffers a filter keeps for its next process with fill pattern `which`.
void fillBuffers(VlDsiftFilter_* f, int which) {
  const size_t plane = static_cast<size_t>(f->imageWidth) * f->imageHeight;
  for (int t = 0; t < f->numOrientations; ++t)
    std::fill(f->gradientPlanes[t], f->gradientPlanes[t] + plane,
              testsupport::fillPattern<int16_t>(which));
  // Covers the numFrames entries in use, so a process must already have allocated them.
  std::fill(f->frames, f->frames + f->numFrames, testsupport::fillPattern<VlDsiftFrame>(which));
  std::fill(f->descriptors, f->descriptors + static_cast<size_t>(f->numFrames) * f->descriptorSize,
            testsupport::fillPattern<float>(which));
}

::testing::AssertionResult sameOutputs(const FilterOutput& vector, const FilterOutput& portable,
                                       const std::string& shape) {
  using testsupport::sameBits;
  ::testing::AssertionResult same = sameBits(vector.planes, portable.planes, shape + ", planes");
  // Stops at the first difference. Descriptors are computed from the planes, so checking planes
  // first names the earliest stage that went wrong.
  if (same) same = sameBits(vector.frames, portable.frames, shape + ", frames (x, y, norm each)");
  if (same) same = sameBits(vector.descriptors, portable.descriptors, shape + ", descriptors");
  return same;
}

// Runs both forms on one image and compares planes, frames and descriptors bit for bit: on new
// filters, then again on the same filters with their buffers pre-filled with each pattern, under
// which every element must be written.
void expectFormsAgree(const std::vector<float>& img, const ProcessCase& c) {
  const std::string shape =
      testsupport::shapeOf(c.width, "x", c.height, "bin", c.binSize, "step", c.step);
  // Two filters, so that neither form can pick up values the other one wrote.
  Filter a = makeFilter(c.width, c.height, c.step, c.binSize);
  Filter b = makeFilter(c.width, c.height, c.step, c.binSize);
  a->windowSize = b->windowSize = 1.5;
  ASSERT_EQ(vl_dsift_process_vector(a.get(), img.data()), 0);
  ASSERT_EQ(vl_dsift_process_portable(b.get(), img.data()), 0);
  // A fatal failure returns from this helper only; the loops of the calling test carry on with the
  // next shape.
  ASSERT_TRUE(sameOutputs(outputOf(a.get()), outputOf(b.get()), shape));
  FilterOutput filled[2];
  // Both filters get the same pattern before each run. An element that both forms skip would
  // therefore still compare equal here, which is why the two fills are compared with each other
  // afterwards.
  for (int which : {0, 1}) {
    fillBuffers(a.get(), which);
    fillBuffers(b.get(), which);
    ASSERT_EQ(vl_dsift_process_vector(a.get(), img.data()), 0);
    ASSERT_EQ(vl_dsift_process_portable(b.get(), img.data()), 0);
    filled[which] = outputOf(a.get());
    ASSERT_TRUE(sameOutputs(filled[which], outputOf(b.get()), shape + " (buffers pre-filled)"));
  }
  using testsupport::writtenUnderBothFills;
  // An element left unwritten holds pattern 0 in one copy and pattern 1 in the other, while a
  // written one holds the same result in both.
  ASSERT_TRUE(writtenUnderBothFills(filled[0].planes, filled[1].planes, shape + ", planes"));
  ASSERT_TRUE(writtenUnderBothFills(filled[0].frames, filled[1].frames, shape + ", frames"));
  ASSERT_TRUE(writtenUnderBothFills(filled[0].descriptors, filled[1].descriptors,
                                    shape + ", descriptors"));
}

TEST(DsiftForms, VectorEqualsPortableOnSmallImages) {
  // Without their border columns these widths leave 3 to 10 pixels per row, below and above one
  // group of four and of eight. Shapes too small for a frame, such as height 2, still compare the
  // planes.
  for (int w = 5; w <= 12; ++w) {
    for (int h : {2, 5, 9, 14}) {
      for (int bin : {1, 2, 3}) {
        for (int step : {1, 2}) {
          const ProcessCase c{w, h, bin, step};
          SCOPED_TRACE(::testing::Message() << w << "x" << h << " bin " << bin << " step " << step);
          expectFormsAgree(phowtest::randomImage(w, h, w * 100 + h), c);
          expectFormsAgree(phowtest::naturalImage(w, h, w * 100 + h), c);
        }
      }
    }
  }
}

TEST(DsiftForms, VectorEqualsPortableOnSignedZerosAndNegativeValues) {
  // Rows (or columns) of signed zeros between rows of +-2000: the zero pixels get a gradient
  // component of +0 or -0 (-0 counts as not negative) beside a strong one, and the strong
  // pixels every sign combination.
  for (bool zeroRows : {true, false}) {
    for (int w : {6, 13, 21}) {
      const int h = 11;
      std::mt19937 gen(w);
      std::vector<float> img(w * h);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const bool zero = (zeroRows ? y : x) % 2 == 0;
          const float sign = gen() % 2 == 0 ? 1.0f : -1.0f;
          // The sign also applies to zero, giving +0 or -0. Of the four differences between signed
          // zeros only (-0) - (+0) is -0, so random signs are needed to reach it.
          img[y * w + x] = sign * (zero ? 0.0f : 2000.0f);
        }
      }
      SCOPED_TRACE(::testing::Message() << "width " << w << (zeroRows ? " zero rows" : " zero columns"));
      expectFormsAgree(img, {w, h, 2, 1});
    }
  }
}

TEST(DsiftForms, VectorEqualsPortableOnMidSizeImages) {
  // The first three shapes are too small for a frame and compare planes alone. {33, 31, 4, 3}
  // gives 20 / 3 + 1 = 7 across and 18 / 3 + 1 = 7 down, 49 frames.
  const ProcessCase cases[] = {{2, 2, 1, 1},   {3, 40, 2, 1},   {40, 3, 1, 1},   {33, 31, 4, 3},
                               {64, 48, 4, 6}, {57, 70, 8, 6}, {100, 27, 5, 2}};
  for (const ProcessCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " bin " << c.binSize);
    expectFormsAgree(phowtest::randomImage(c.width, c.height, 11), c);
    expectFormsAgree(phowtest::naturalImage(c.width, c.height, 12), c);
  }
}

TEST(DsiftForms, VectorEqualsPortableOnThePipelineImage) {
  // The transposed 320-row image of a 4:3 photo: 320 wide, 427 high.
  const std::vector<float> img = phowtest::naturalImage(320, 427, 13);
  // Bins of 8 give 50 * 68 = 3400 frames; the bins of 4 below give 52 * 70 = 3640.
  expectFormsAgree(img, {320, 427, 8, 6});
  expectFormsAgree(img, {320, 427, 4, 6});
}

TEST(DsiftForms, VectorEqualsPortableOnLargeRandomImagesHostOnly) {
  expectFormsAgree(phowtest::randomImage(320, 427, 14), {320, 427, 8, 6});
  expectFormsAgree(phowtest::randomImage(427, 320, 15), {427, 320, 4, 6});
  // Step 1 gives 415 * 308 = 127820 frames, about 65 MB of descriptors per filter before the
  // copies made for comparison.
  expectFormsAgree(phowtest::naturalImage(427, 320, 16), {427, 320, 4, 1});
}
#endif

}  // namespace
