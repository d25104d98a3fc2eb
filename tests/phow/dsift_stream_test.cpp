// Dense SIFT a few rows at a time against the filter of whole planes: the same frames and the
// same bytes as vl_dsift_process followed by descriptorToOrderedBytes, in both forms, over
// shapes that put rows and columns on both sides of the four-column groups, bin sizes that
// differ across and down, steps, bounds and images whose edges wrap the 16-bit planes.
#include "phow/dsift_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "phow/descriptor_bytes.h"
#include "phow/test_images.h"

namespace {

using StreamFn = int (*)(const VlDsiftFilter_*, const float*, VlDsiftFrame*, unsigned char*);

// The geometry of one case. Initialisers list the values by position, so the order of the fields
// matters.
struct Shape {
  int width, height;
  int binX, binY;
  int stepX, stepY;
  int minX, minY, maxXCut, maxYCut;  // bounds: the last columns and rows left out
  double windowSize;
};

// The filter comes from vl_dsift_new, so unique_ptr must release it with vl_dsift_delete,
// including when an ASSERT returns early.
struct FilterDeleter {
  void operator()(VlDsiftFilter_* f) const { vl_dsift_delete(f); }
};

// Builds a filter by value that carries settings and frame counts. It is what the stream function
// receives in place of a full filter.
VlDsiftFilter_ geometryOf(const Shape& s) {
  VlDsiftFilter_ g = _vl_dsift_geometry(s.width, s.height);
  g.binSizeX = s.binX;
  g.binSizeY = s.binY;
  g.frameStepX = s.stepX;
  g.frameStepY = s.stepY;
  g.boundMinX = s.minX;
  g.boundMinY = s.minY;
  // Bounds are inclusive: width 27 with a cut of 4 gives 22, leaving out columns 23 to 26.
  g.boundMaxX = s.width - 1 - s.maxXCut;
  g.boundMaxY = s.height - 1 - s.maxYCut;
  g.windowSize = s.windowSize;
  // Must follow the assignments above, because the frame count depends on bins, steps and bounds.
  _vl_dsift_update_buffers(&g);
  return g;
}

void expectStreamMatchesFilter(StreamFn stream, const std::vector<float>& img, const Shape& s) {
  std::unique_ptr<VlDsiftFilter_, FilterDeleter> f(vl_dsift_new(s.width, s.height));
  ASSERT_TRUE(f);
  const VlDsiftFilter_ g = geometryOf(s);
  // Settings are copied one by one, not by assigning the struct, which would overwrite the
  // pointers to the filter's own buffers.
  f->binSizeX = g.binSizeX;
  f->binSizeY = g.binSizeY;
  f->frameStepX = g.frameStepX;
  f->frameStepY = g.frameStepY;
  f->boundMinX = g.boundMinX;
  f->boundMinY = g.boundMinY;
  f->boundMaxX = g.boundMaxX;
  f->boundMaxY = g.boundMaxY;
  f->windowSize = g.windowSize;
  _vl_dsift_update_buffers(f.get());
  // The portable whole-plane filter is the reference for both stream forms, so each is held to the
  // same bytes.
  ASSERT_EQ(vl_dsift_process_portable(f.get(), img.data()), 0);
  const int n = f->numFrames;
  // Checked before the buffers are sized from n, since the stream works from the frame count in g.
  ASSERT_EQ(g.numFrames, n);
  // Two pre-fill patterns: every frame and byte must be written.
  for (unsigned char fill : {0x00, 0xA5}) {
    std::vector<VlDsiftFrame> frames(n);
    // Without frames data() may be null, and memset must not be given a null pointer even for zero
    // bytes.
    if (n > 0) std::memset(frames.data(), fill, frames.size() * sizeof(VlDsiftFrame));
    // An unwritten byte could match by chance under one fill, but not under both. The cast comes
    // first so that the size is computed in size_t.
    std::vector<unsigned char> bytes(static_cast<size_t>(n) * 128, fill);
    ASSERT_EQ(stream(&g, img.data(), frames.data(), bytes.data()), 0);
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(frames[k].x, f->frames[k].x) << "frame " << k;
      ASSERT_EQ(frames[k].y, f->frames[k].y) << "frame " << k;
      // The norm is compared as bytes, so a difference in its last bit or in the sign of a zero
      // fails.
      ASSERT_EQ(std::memcmp(&frames[k].norm, &f->frames[k].norm, sizeof(double)), 0) << "frame " << k;
      unsigned char want[128];
      descriptorToOrderedBytes_portable(f->descriptors + static_cast<size_t>(k) * 128, want);
      ASSERT_EQ(std::memcmp(bytes.data() + static_cast<size_t>(k) * 128, want, 128), 0)
          << "descriptor " << k << " of " << n;
    }
  }
}

// The parameter is the stream function under test, so each TEST_P below runs once per form.
class DsiftStream : public ::testing::TestWithParam<StreamFn> {};

TEST_P(DsiftStream, SmallShapesGiveTheFiltersBytes) {
  for (int w : {2, 3, 5, 8, 9, 13, 17}) {
    for (int h : {2, 4, 5, 9, 14, 21}) {
      for (int bin : {1, 2, 3}) {
        // The horizontal step is 2 for bins 1 and 3 and 1 for bin 2; the vertical step stays 1.
        // SCOPED_TRACE names the shape in failures raised inside the helper.
        const Shape s{w, h, bin, bin, 1 + bin % 2, 1, 0, 0, 0, 0, 2.0};
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " bin " << bin);
        expectStreamMatchesFilter(GetParam(), phowtest::randomImage(w, h, w * 31 + h), s);
        expectStreamMatchesFilter(GetParam(), phowtest::naturalImage(w, h, w * 17 + h), s);
      }
    }
  }
}

TEST_P(DsiftStream, BinsStepsAndBoundsOfEveryKindGiveTheFiltersBytes) {
  // Bin sizes and steps differ between x and y in many of these, so swapping the axes would show.
  // Steps of 60 on the 29x31 image leave room for at most one position each way.
  const Shape shapes[] = {
      {40, 37, 4, 4, 6, 6, 0, 0, 0, 0, 1.5},    {37, 40, 3, 5, 2, 3, 1, 2, 1, 0, 1.5},
      {64, 48, 8, 8, 6, 6, 0, 0, 0, 0, 1.5},    {61, 53, 2, 7, 5, 1, 3, 0, 2, 3, 2.0},
      {33, 70, 6, 2, 1, 9, 0, 4, 0, 1, 0.7},    {100, 27, 5, 3, 13, 2, 6, 6, 0, 0, 1.5},
      {27, 100, 9, 1, 3, 17, 0, 0, 4, 4, 3.0},  {48, 48, 17, 1, 1, 1, 0, 0, 0, 0, 1.5},
      {57, 60, 1, 16, 2, 2, 0, 0, 0, 0, 1.5},   {29, 31, 4, 8, 60, 60, 0, 0, 0, 0, 1.5},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height << " bins " << s.binX << ","
                                      << s.binY << " steps " << s.stepX << "," << s.stepY);
    expectStreamMatchesFilter(GetParam(), phowtest::randomImage(s.width, s.height, 5), s);
    expectStreamMatchesFilter(GetParam(), phowtest::naturalImage(s.width, s.height, 6), s);
  }
}

TEST_P(DsiftStream, WrappingEdgesGiveTheFiltersBytes) {
  // Stripes of 0 and 255 and of +-2000: gradients far beyond the 16-bit range, negative sums.
  for (const float level : {255.0f, 2000.0f}) {
    const int w = 43, h = 38;
    std::mt19937 gen(static_cast<uint32_t>(level));
    std::vector<float> img(w * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // At level 255 the first test is false and gen() is not called, so the sign stays
        // positive. At 2000 one draw is made per pixel, zero cells included.
        const float sign = level > 255.0f && gen() % 2 == 0 ? -1.0f : 1.0f;
        // A checkerboard of cells 2 wide and 3 high, so strong edges run both across and down.
        img[y * w + x] = ((x / 2 + y / 3) % 2 == 0) ? sign * level : 0.0f;
      }
    }
    expectStreamMatchesFilter(GetParam(), img, {w, h, 4, 4, 2, 2, 0, 0, 0, 0, 1.5});
    expectStreamMatchesFilter(GetParam(), img, {w, h, 8, 3, 3, 1, 2, 1, 0, 2, 1.5});
  }
}

TEST_P(DsiftStream, ThePipelinesShapesGiveTheFiltersBytes) {
  // The transposed 320-row image of a 4:3 photo, with the extractor's settings.
  const std::vector<float> img = phowtest::naturalImage(320, 427, 13);
  expectStreamMatchesFilter(GetParam(), img, {320, 427, 8, 8, 6, 6, 0, 0, 0, 0, 1.5});
  // The same image and step with bins half the size, so the two calls differ in bin size alone.
  expectStreamMatchesFilter(GetParam(), img, {320, 427, 4, 4, 6, 6, 0, 0, 0, 0, 1.5});
}

TEST_P(DsiftStream, NoFrameWritesNothingAndTinyImagesFail) {
  const std::vector<float> img = phowtest::naturalImage(320, 24, 2);
  const VlDsiftFilter_ g = geometryOf({320, 24, 8, 8, 6, 6, 0, 0, 0, 0, 1.5});
  // Four bins 8 rows apart span 24 rows from first to last centre, but the last row index is 23,
  // so no frame fits.
  ASSERT_EQ(g.numFrames, 0);
  // No frames is a success, not an error, and null outputs must be accepted because there is
  // nothing to write.
  EXPECT_EQ(GetParam()(&g, img.data(), nullptr, nullptr), 0);
  // An image one pixel wide or one pixel high is refused with -1. The larger image above supplies
  // more than the 30 floats these need.
  for (const Shape& s : {Shape{1, 30, 1, 1, 1, 1, 0, 0, 0, 0, 2.0}, Shape{30, 1, 1, 1, 1, 1, 0, 0, 0, 0, 2.0}}) {
    const VlDsiftFilter_ tiny = geometryOf(s);
    std::vector<VlDsiftFrame> frames(30);
    std::vector<unsigned char> bytes(30 * 128);
    EXPECT_EQ(GetParam()(&tiny, img.data(), frames.data(), bytes.data()), -1);
  }
}

#if PELLUCOR_HAVE_VECTOR
// Registers the suite for both forms; where the vector form is not built, the other branch runs
// the portable one alone.
INSTANTIATE_TEST_SUITE_P(Forms, DsiftStream,
                         ::testing::Values(vl_dsift_process_to_bytes_portable,
                                           vl_dsift_process_to_bytes_vector));
#else
INSTANTIATE_TEST_SUITE_P(Forms, DsiftStream, ::testing::Values(vl_dsift_process_to_bytes_portable));
#endif

}  // namespace
