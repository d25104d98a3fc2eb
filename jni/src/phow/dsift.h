// Dense SIFT filter: 128-value SIFT descriptors (8 orientations, 4 x 4 spatial bins) on a regular
// grid of frames over one float image, in fixed point. Gradient magnitudes are scaled by 256 and
// split between two of eight orientation planes of signed 16-bit values (stored modulo 2^16:
// strong edges wrap, and trained models depend on that), each plane is smoothed by the 16-bit
// triangular column filter, weighted per bin, sampled at every frame, and each descriptor is
// normalised, clamped at 0.2 and normalised again.
#pragma once

#include <cstdint>

// One frame: centre (0-based pixels of the filter's image), a scale slot the filter does not
// write, and the mean descriptor mass.
struct VlDsiftFrame {
  double x;
  double y;
  double s;
  double norm;
};

// One filter per image size; owns every buffer it points to.
struct VlDsiftFilter_ {
  int imageWidth;
  int imageHeight;
  int frameStepX;
  int frameStepY;
  int boundMinX;  // smallest x at which a frame may start
  int boundMinY;
  int boundMaxX;  // largest x a frame may cover
  int boundMaxY;
  int numOrientations;
  int numBinsX;
  int numBinsY;
  int binSizeX;
  int binSizeY;
  int useFlatWindow;  // stored only: the filter always smooths with flat windows
  double windowSize;  // width of the Gaussian bin weighting, in bins
  int numFrames;
  int descriptorSize;
  VlDsiftFrame* frames;
  float* descriptors;  // numFrames x descriptorSize, value t + 8 bx + 32 by of each frame
  int descriptorCapacity;
  int frameCapacity;
  int planeCapacity;
  int16_t** gradientPlanes;  // numOrientations planes of imageWidth x imageHeight
  int16_t* convBuffer1;      // vertical pass, transposed (row stride imageHeight)
  int16_t* convBuffer2;      // horizontal pass, upright (row stride imageWidth)
};

// A filter with step 5, bin size 5, bounds covering the image and window size 2; null when an
// allocation fails or a side is below 1.
VlDsiftFilter_* vl_dsift_new(int imageWidth, int imageHeight);
// vl_dsift_new with the given frame step and bin size in both directions.
VlDsiftFilter_* vl_dsift_new_basic(int imageWidth, int imageHeight, int step, int binSize);
// The creation values of vl_dsift_new without any buffer: the geometry of a filter, for the
// passes that keep no plane (see phow/dsift_stream.h).
VlDsiftFilter_ _vl_dsift_geometry(int imageWidth, int imageHeight);
// The frame step and bin size changes of vl_dsift_new_basic.
void _vl_dsift_set_basic(VlDsiftFilter_* self, int step, int binSize);
// Applies the frame-count rule to the current bounds, steps and bin sizes; allocates nothing.
void _vl_dsift_update_buffers(VlDsiftFilter_* self);
// Computes frames and descriptors of image (imageWidth x imageHeight floats, row-major).
// Returns 0, or -1 when a buffer cannot be allocated or the image is narrower or lower than
// 2 pixels (the border differences need a second pixel; the image is then not read).
int vl_dsift_process(VlDsiftFilter_* self, const float* image);
int vl_dsift_process_portable(VlDsiftFilter_* self, const float* image);
#if PELLUCOR_HAVE_VECTOR
int vl_dsift_process_vector(VlDsiftFilter_* self, const float* image);
#endif
void vl_dsift_delete(VlDsiftFilter_* self);

// Spatial weighting kernel of bin binIndex (2 binSize - 1 floats, malloc'd, the caller frees
// it; null on allocation failure): a triangle times a Gaussian centred on the bin, or the
// triangle alone for a negative binIndex.
float* _vl_dsift_new_kernel(int binSize, int numBins, int binIndex, double windowSize);
