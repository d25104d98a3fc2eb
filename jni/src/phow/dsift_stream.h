// Dense SIFT straight to descriptor bytes, a few rows at a time: the frames and descriptors that
// vl_dsift_process gives on a filter's geometry, each descriptor reordered and converted as by
// descriptorToOrderedBytes, without planes of the whole image. Each gradient row feeds the
// vertical running sums of every orientation as soon as it is made; the rows that bin centres
// lie on are then filtered across, four at a time, and sampled; a frame row is normalised and
// converted once its four bin rows are in. Every column keeps the wrapping arithmetic and the
// division (shift or truncation) it has in the filter of whole planes, so the bits are the same.
#pragma once

#include <cstdint>

#include "phow/dsift.h"
#include "phow/dsift_kernels.h"

// geometry: a filter's sizes, steps, bounds and window size with 8 orientations and 4 x 4 bins
// (its buffers are not used). frames: room for its numFrames records (centres and norms are
// written, the scale slot is not); bytes: numFrames x 128. Returns 0, or -1 when the image is
// narrower or lower than 2 pixels or memory runs out.
int vl_dsift_process_to_bytes(const VlDsiftFilter_* geometry, const float* image,
                              VlDsiftFrame* frames, unsigned char* bytes);
int vl_dsift_process_to_bytes_portable(const VlDsiftFilter_* geometry, const float* image,
                                       VlDsiftFrame* frames, unsigned char* bytes);
#if PELLUCOR_HAVE_VECTOR
int vl_dsift_process_to_bytes_vector(const VlDsiftFilter_* geometry, const float* image,
                                     VlDsiftFrame* frames, unsigned char* bytes);
#endif

namespace phow_detail {

// One row y of the vertical triangular filter of one orientation, as running sums over the
// columns: box(y) = box(y - 1) + s(y + F - 1) - s(y - 1) and sum = sum + box(y) - box(y - F)
// (that term from row 0 on), wrapping. With an output row, column x of it receives the low 16
// bits of (scale x sum) / 256: an arithmetic shift in the columns below groupEnd (the
// four-column groups of vl_imconvcoltri_short, a multiple of 4), a truncating division in the
// others.
struct VerticalStep {
  const int16_t* entering;      // s(y + F - 1)
  const int16_t* leaving;       // s(y - 1)
  const uint32_t* boxBefore;    // box(y - 1)
  const uint32_t* boxLeaving;   // box(y - F); null before row 0
  uint32_t* box;                // box(y), written
  uint32_t* sum;                // updated
  int16_t* output;              // null: no output row
  int width;
  int groupEnd;
  int16_t scale;
};

void _vl_dsift_vertical_step_portable(const VerticalStep& step);
// Four rows of width values interleaved: value x of row l at 4 x + l of lanes.
void _vl_dsift_interleave_four_rows_portable(const int16_t* const* rows, int width, int16_t* lanes);
// Bin row by of frame row j: value orientation + 8 bx + 32 by of frame i is the bin weight times
// smoothed[minX + i stepX + bx binSizeX], in frameRow (numFramesX x 128 values) in the order
// _vl_dsift_finish_descriptors_portable reads.
void _vl_dsift_sample_row_portable(const DsiftGrid& grid, const int16_t* smoothed,
                                   const float* binWeights, int orientation, int by,
                                   float* frameRow);
#if PELLUCOR_HAVE_VECTOR
void _vl_dsift_vertical_step_vector(const VerticalStep& step);
void _vl_dsift_interleave_four_rows_vector(const int16_t* const* rows, int width, int16_t* lanes);
// The same values in the order _vl_dsift_finish_descriptors_vector reads.
void _vl_dsift_sample_row_vector(const DsiftGrid& grid, const int16_t* smoothed,
                                 const float* binWeights, int orientation, int by,
                                 float* frameRow);
#endif

}  // namespace phow_detail
