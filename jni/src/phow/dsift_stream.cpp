/*
 * Computes dense SIFT descriptor bytes in one downward sweep over the image, holding a few rows
 * instead of whole planes. For each image row the sweep makes the gradients it needs and advances
 * the vertical running sums of eight orientations. Rows that carry bin centres are also output
 * into a batch, filtered across, and sampled into open frame rows. A frame row with all four bin
 * rows counted is turned into bytes, and its slot is reused. The sums and rings carry state from
 * row to row, so rows must be stepped in order without gaps. A table of function pointers selects
 * portable or vector kernels for the same control flow.
 */
#include "phow/dsift_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernels/kernel_form.h"
#include "phow/descriptor_bytes.h"
#include "phow/imconvcol.h"
#include "phow/imconvcoltri_columns.h"

namespace phow_detail {

// Advances box and sum by one row with unsigned arithmetic, because wrapping is defined for
// unsigned values and not for signed ones. The sums are updated even when there is no output row,
// since the next row builds on them.
void _vl_dsift_vertical_step_portable(const VerticalStep& s) {
  const uint32_t scale = static_cast<uint32_t>(static_cast<int32_t>(s.scale));
  for (int x = 0; x < s.width; ++x) {
    const uint32_t entering = static_cast<uint32_t>(static_cast<int32_t>(s.entering[x]));
    const uint32_t leaving = static_cast<uint32_t>(static_cast<int32_t>(s.leaving[x]));
    const uint32_t box = s.boxBefore[x] + (entering - leaving);
    s.box[x] = box;
    uint32_t sum = s.sum[x] + box;
    if (s.boxLeaving != nullptr) sum -= s.boxLeaving[x];
    s.sum[x] = sum;
    if (s.output != nullptr) {
      const int32_t product = static_cast<int32_t>(scale * sum);
      // The two divisions differ for negative products that are not multiples of 256: -300 >> 8 is
      // -2, while -300 / 256 is -1. Moving groupEnd would therefore change output values.
      const int32_t q = x < s.groupEnd ? (product >> 8) : (product / 256);
      s.output[x] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(q)));
    }
  }
}

void _vl_dsift_interleave_four_rows_portable(const int16_t* const* rows, int width,
                                             int16_t* lanes) {
  for (int x = 0; x < width; ++x) {
    for (int l = 0; l < 4; ++l) lanes[4 * x + l] = rows[l][x];
  }
}

// The 128 values of a frame stay together here: orientation 3 in bin column 2 of bin row 1 lands
// at 3 + 16 + 32 = 51 within each frame. One call fills a single orientation of one bin row, so 32
// calls complete a frame row.
void _vl_dsift_sample_row_portable(const DsiftGrid& g, const int16_t* smoothed,
                                   const float* binWeights, int orientation, int by,
                                   float* frameRow) {
  for (int bx = 0; bx < 4; ++bx) {
    const float w = binWeights[4 * by + bx];
    const int16_t* row = smoothed + g.minX + bx * g.binSizeX;
    float* out = frameRow + orientation + 8 * bx + 32 * by;
    for (int i = 0; i < g.numFramesX; ++i) {
      out[static_cast<size_t>(i) * 128] = w * static_cast<float>(row[i * g.stepX]);
    }
  }
}

}  // namespace phow_detail

namespace {

using namespace phow_detail;

// The kernels of one table belong together: sampleRow must write the descriptor order that
// finishToBytes reads, and the portable and vector orders differ. Do not mix entries between
// tables.
struct StreamKernels {
  void (*gradientRow)(int16_t* const*, const float*, int, int, int);
  void (*verticalStep)(const VerticalStep&);
  void (*interleave)(const int16_t* const*, int, int16_t*);
  void (*acrossGroup)(const TriangularPass&, unsigned, void*);
  void (*sampleRow)(const DsiftGrid&, const int16_t*, const float*, int, int, float*);
  void (*finishToBytes)(const DsiftGrid&, float*, VlDsiftFrame*, float, unsigned char*);
};

constexpr int kOrientations = 8;
constexpr int kBatchRows = 4;  // rows filtered across together, one lane each

// Adapts the four-lane template to the signature of the table, whose work buffer is untyped.
void acrossGroupPortable(const TriangularPass& p, unsigned x, void* work) {
  filterTriangularColumns<4, true>(p, x, static_cast<uint32_t*>(work));
}

// One malloc for every buffer of a pass, released with the pass.
class Arena {
 public:
  explicit Arena(size_t bytes) : base_(static_cast<unsigned char*>(std::malloc(bytes))) {}
  ~Arena() { std::free(base_); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  bool ok() const { return base_ != nullptr; }
  // The next count elements, 16-byte aligned.
  template <class T>
  T* take(size_t count) {
    // Requires ok(), and the takes together must not exceed the bytes given to the constructor.
    // The elements are left uninitialised.
    T* p = reinterpret_cast<T*>(base_ + used_);
    // The offset is rounded up to a multiple of 16, so five int16_t values (10 bytes) advance it
    // by 16.
    used_ += (count * sizeof(T) + 15) & ~size_t{15};
    return p;
  }
  // Uses the same rounding as take, so that a sum of rooms equals the space the matching takes
  // consume.
  static size_t room(size_t count, size_t size) { return (count * size + 15) & ~size_t{15}; }

 private:
  unsigned char* base_;
  size_t used_ = 0;
};

// State of a single pass, meant for one run() call: the counters and running sums are not reset
// afterwards. The filter and the kernel table are held by reference and must outlive the object.
class Stream {
 public:
  // Allocates nothing; the buffers are taken in run(). The group ends leave at least one column or
  // row outside the groups: width 8 gives 4 * (7 / 4) = 4, so columns 4 to 7 are ungrouped, while
  // width 9 gives 8.
  Stream(const VlDsiftFilter_& f, const float* image, VlDsiftFrame* frames, unsigned char* bytes,
         const StreamKernels& k)
      : f_(f),
        image_(image),
        frames_(frames),
        bytes_(bytes),
        k_(k),
        grid_(_vl_dsift_grid(f)),
        width_(f.imageWidth),
        height_(f.imageHeight),
        down_(f.binSizeY),
        across_(f.binSizeX),
        ring_(f.binSizeY + 1),
        // The groups of four columns of vl_imconvcoltri_short: while x + 4 < width.
        groupEndX_(4 * ((f.imageWidth - 1) / 4)),
        groupEndY_(4 * ((f.imageHeight - 1) / 4)),
        scaleDown_(triangularScale(static_cast<unsigned>(f.binSizeY))) {
    // A frame row is open from its first bin row until the batch holding its last one is
    // filtered: at most three rows later, no further apart than a frame step or a bin.
    const int gap = std::max(f.frameStepY, f.binSizeY);
    // With a bin size of 4 and a frame step of 2 the gap is 4, which gives (12 + 12) / 2 + 1 = 13
    // slots. Fewer slots could let a new frame row overwrite one that is still being filled.
    openRows_ = std::min(grid_.numFramesY, (3 * f.binSizeY + 3 * gap) / f.frameStepY + 1);
  }

  int run();

 private:
  size_t arenaBytes() const;
  void takeBuffers(Arena& arena);
  // Clamping r pads the image by repeating its first and last rows. A step at y reads rows y - 1
  // and y + F - 1 (F is down_), a span of F + 1 rows, which is exactly what the ring holds.
  int16_t* gradientRow(int t, int r) const {
    const int clamped = std::min(std::max(r, 0), height_ - 1);
    return gradients_ + (static_cast<size_t>(t) * ring_ + clamped % ring_) * width_;
  }
  // Adding F keeps the remainder non-negative from r = -F on. With F = 4 the ring has 5 slots:
  // box(-4) is in slot 0 and box(0) in slot 4, and box(1) replaces box(-4) once row 0 has
  // subtracted it.
  uint32_t* boxRow(int t, int r) const {
    return boxes_ + (static_cast<size_t>(t) * ring_ + (r + down_) % ring_) * width_;
  }
  // Row `lane` of the batch of orientation t.
  int16_t* batchRow(int t, int lane) const {
    return batch_ + (static_cast<size_t>(t) * kBatchRows + lane) * width_;
  }
  // Frame row j shares its slot with row j + openRows_, so j must be finished before that later
  // row receives its first sample.
  float* frameRow(int j) const {
    return frameRows_ + static_cast<size_t>(j % openRows_) * grid_.numFramesX * 128;
  }
  // Frame row whose bin row by lies on image row y, or -1.
  int frameRowOf(int y, int by) const {
    // One image row can serve several frame rows. With minY 6, bin size 4 and step 2, y = 12 is
    // bin row 0 of frame row 3 and bin row 1 of frame row 1, but gives -1 for bin row 2, where r
    // is -2.
    const int r = y - grid_.minY - by * grid_.binSizeY;
    if (r < 0 || r % grid_.stepY != 0) return -1;
    const int j = r / grid_.stepY;
    return j < grid_.numFramesY ? j : -1;
  }
  bool sampled(int y) const {
    for (int by = 0; by < 4; ++by)
      if (frameRowOf(y, by) >= 0) return true;
    return false;
  }
  void makeGradientsUpTo(int r);
  // lane: the batch row that receives the output row; -1 for none.
  void stepDown(int y, int lane);
  void filterAcross(int count, bool grouped);
  void finishFrameRow(int j);

  const VlDsiftFilter_& f_;
  const float* image_;
  VlDsiftFrame* frames_;
  unsigned char* bytes_;
  const StreamKernels& k_;
  const DsiftGrid grid_;
  const int width_, height_, down_, across_, ring_, groupEndX_, groupEndY_;
  const int16_t scaleDown_;
  int openRows_;
  float weights_[16];
  float inverseArea_ = 0.0f;

  int16_t* gradients_ = nullptr;  // per orientation, ring_ rows, row r at r % ring_
  uint32_t* boxes_ = nullptr;     // per orientation, ring_ rows, box(r) at (r + F) % ring_
  uint32_t* sums_ = nullptr;      // per orientation, one row
  int16_t* batch_ = nullptr;      // per orientation, kBatchRows vertical outputs
  int16_t* lanes_ = nullptr;      // one orientation's batch interleaved, row l of x at 4 x + l
  int16_t* smoothed_ = nullptr;   // kBatchRows rows filtered across
  void* work_ = nullptr;          // of the across pass
  float* frameRows_ = nullptr;    // openRows_ frame rows of descriptors
  int* binRowsDone_ = nullptr;    // per frame row
  // Also the index of the next gradient row to make.
  int gradientsMade_ = 0;
  // Image row held by each batch lane, valid for the first batchCount_ lanes.
  int batchY_[kBatchRows] = {};
  int batchCount_ = 0;
};

// Must list the same sizes as takeBuffers; a buffer added or resized there needs the same change
// here.
size_t Stream::arenaBytes() const {
  const size_t w = static_cast<size_t>(width_);
  return Arena::room(kOrientations * ring_ * w, sizeof(int16_t)) +
         Arena::room(kOrientations * ring_ * w, sizeof(uint32_t)) +
         Arena::room(kOrientations * w, sizeof(uint32_t)) +
         Arena::room(kOrientations * kBatchRows * w, sizeof(int16_t)) +
         Arena::room(kBatchRows * w, sizeof(int16_t)) +
         Arena::room(kBatchRows * w, sizeof(int16_t)) +
         Arena::room(2 * (w + across_), 4 * sizeof(uint32_t)) +
         Arena::room(static_cast<size_t>(openRows_) * grid_.numFramesX * 128, sizeof(float)) +
         Arena::room(grid_.numFramesY, sizeof(int));
}

// The pointers belong to the arena and are valid only while it lives, that is, within run().
void Stream::takeBuffers(Arena& arena) {
  const size_t w = static_cast<size_t>(width_);
  gradients_ = arena.take<int16_t>(kOrientations * ring_ * w);
  boxes_ = arena.take<uint32_t>(kOrientations * ring_ * w);
  sums_ = arena.take<uint32_t>(kOrientations * w);
  batch_ = arena.take<int16_t>(kOrientations * kBatchRows * w);
  // Rows a short batch leaves alone are filtered too: they hold numbers, never read.
  std::fill(batch_, batch_ + kOrientations * kBatchRows * w, int16_t{0});
  lanes_ = arena.take<int16_t>(kBatchRows * w);
  smoothed_ = arena.take<int16_t>(kBatchRows * w);
  work_ = arena.take<uint32_t>(2 * (w + across_) * 4);
  frameRows_ = arena.take<float>(static_cast<size_t>(openRows_) * grid_.numFramesX * 128);
  binRowsDone_ = arena.take<int>(grid_.numFramesY);
  std::fill(binRowsDone_, binRowsDone_ + grid_.numFramesY, 0);
}

// Makes just the rows not made yet, stopping at the image's last row; requests beyond it are
// served by the clamping in gradientRow. Going further than the current step needs would overwrite
// ring rows still to be read.
void Stream::makeGradientsUpTo(int r) {
  const int last = std::min(r, height_ - 1);
  for (; gradientsMade_ <= last; ++gradientsMade_) {
    int16_t* rows[kOrientations];
    for (int t = 0; t < kOrientations; ++t) rows[t] = gradientRow(t, gradientsMade_);
    k_.gradientRow(rows, image_, width_, height_, gradientsMade_);
  }
}

// Must be called for consecutive y, because each step reads box(y - 1) and the sums left by the
// previous one. The entering gradient row is made first, before its ring slot is read.
void Stream::stepDown(int y, int lane) {
  makeGradientsUpTo(y + down_ - 1);
  for (int t = 0; t < kOrientations; ++t) {
    const VerticalStep step{gradientRow(t, y + down_ - 1),
                            gradientRow(t, y - 1),
                            boxRow(t, y - 1),
                            y >= 0 ? boxRow(t, y - down_) : nullptr,
                            boxRow(t, y),
                            sums_ + static_cast<size_t>(t) * width_,
                            lane < 0 ? nullptr : batchRow(t, lane),
                            width_,
                            groupEndX_,
                            scaleDown_};
    k_.verticalStep(step);
  }
}

// The batch's rows (or one row past the groups) filtered across and sampled, then the frame
// rows they complete.
void Stream::filterAcross(int count, bool grouped) {
  // With these flags, lane l of the result is a contiguous row at smoothed_ + l * width_, which is
  // where the sampling below reads it.
  const unsigned flags = VL_PAD_BY_CONTINUITY | VL_TRANSPOSE;
  const unsigned w = static_cast<unsigned>(width_);
  // lanes_ and smoothed_ are reused by every orientation, so each one has to be sampled before the
  // next is filtered.
  for (int t = 0; t < kOrientations; ++t) {
    if (grouped) {
      const int16_t* rows[kBatchRows];
      for (int l = 0; l < kBatchRows; ++l) rows[l] = batchRow(t, l);
      k_.interleave(rows, width_, lanes_);
      const TriangularPass p = makeTriangularPass(smoothed_, w, lanes_, w, kBatchRows,
                                                  static_cast<unsigned>(across_), 1, flags);
      k_.acrossGroup(p, 0, work_);
    } else {
      const TriangularPass p = makeTriangularPass(smoothed_, w, batchRow(t, 0), w, 1,
                                                  static_cast<unsigned>(across_), 1, flags);
      filterTriangularColumns<1, false>(p, 0, static_cast<uint32_t*>(work_));
    }
    // A grouped pass filters all four lanes even when the batch is short; just the first count of
    // them are sampled.
    for (int l = 0; l < count; ++l) {
      for (int by = 0; by < 4; ++by) {
        const int j = frameRowOf(batchY_[l], by);
        if (j >= 0) k_.sampleRow(grid_, smoothed_ + static_cast<size_t>(l) * width_, weights_, t, by, frameRow(j));
      }
    }
  }
  // Counting waits until all eight orientations are sampled. Inside the loop above, a bin row
  // would be counted eight times and the frame row converted too early.
  for (int l = 0; l < count; ++l) {
    for (int by = 0; by < 4; ++by) {
      const int j = frameRowOf(batchY_[l], by);
      if (j >= 0 && ++binRowsDone_[j] == 4) finishFrameRow(j);
    }
  }
}

// Treats the slot as a grid with a single frame row, while the results go to the row's place in
// the whole output: row 2 of a grid 10 frames wide starts at frame 20 and byte 2560.
void Stream::finishFrameRow(int j) {
  float* descriptors = frameRow(j);
  DsiftGrid one = grid_;
  one.numFramesY = 1;
  _vl_dsift_place_frames(f_, j, frames_);
  const size_t first = static_cast<size_t>(j) * grid_.numFramesX;
  k_.finishToBytes(one, descriptors, frames_ + first, inverseArea_, bytes_ + first * 128);
}

// The size check comes first, so a too small image returns -1 even when the grid is empty. An
// empty grid returns 0 with nothing written, and a failed allocation also leaves frames and bytes
// untouched.
int Stream::run() {
  if (width_ < 2 || height_ < 2) return -1;
  if (grid_.numFramesX == 0 || grid_.numFramesY == 0) return 0;
  Arena arena(arenaBytes());
  if (!arena.ok()) return -1;
  takeBuffers(arena);
  _vl_dsift_bin_weights(f_, weights_);
  inverseArea_ = _vl_dsift_inverse_frame_area(f_);

  // box(-F) holds the F padded rows above the image, each the first row.
  makeGradientsUpTo(0);
  // The sums start as box(-F) alone, and the F - 1 steps that follow add the boxes up to row -1,
  // so that row 0 can subtract box(-F). For a constant gradient of 10 and F = 4, each box is 40
  // and the sum at row 0 is 4 * 40 = 160.
  for (int t = 0; t < kOrientations; ++t) {
    const int16_t* top = gradientRow(t, 0);
    uint32_t* box = boxRow(t, -down_);
    uint32_t* sum = sums_ + static_cast<size_t>(t) * width_;
    for (int x = 0; x < width_; ++x) {
      box[x] = static_cast<uint32_t>(down_) * static_cast<uint32_t>(static_cast<int32_t>(top[x]));
      sum[x] = box[x];
    }
  }
  for (int r = -down_ + 1; r <= -1; ++r) stepDown(r, -1);

  // The last bin row of the last frame row; nothing below it is sampled, so the sweep ends there.
  const int lastRow = grid_.minY + (grid_.numFramesY - 1) * grid_.stepY + 3 * grid_.binSizeY;
  for (int y = 0; y <= lastRow; ++y) {
    if (!sampled(y)) {
      // No bin centre lies here, but the running sums still have to pass through the row.
      stepDown(y, -1);
    } else if (y < groupEndY_) {
      stepDown(y, batchCount_);
      batchY_[batchCount_++] = y;
      if (batchCount_ == kBatchRows) {
        filterAcross(batchCount_, true);
        batchCount_ = 0;
      }
    } else {
      // Past the groups a row divides by truncation: alone, after the batch before it.
      if (batchCount_ > 0) filterAcross(batchCount_, true);
      batchCount_ = 0;
      // This row takes lane 0, so the pending batch had to be filtered before this call overwrites
      // it.
      stepDown(y, 0);
      batchY_[0] = y;
      filterAcross(1, false);
    }
  }
  // The sweep can end with one to three rows waiting; without this pass the frame rows they
  // complete would never be converted.
  if (batchCount_ > 0) filterAcross(batchCount_, true);
  return 0;
}

const StreamKernels kPortableStream{_vl_dsift_compute_gradient_row_portable,
                                    _vl_dsift_vertical_step_portable,
                                    _vl_dsift_interleave_four_rows_portable,
                                    acrossGroupPortable,
                                    _vl_dsift_sample_row_portable,
                                    _vl_dsift_finish_to_bytes_portable};
#if PELLUCOR_HAVE_VECTOR
// Here sampling stores full groups of eight frames interleaved, eight lanes per value, and the
// matching finish kernel reads that order.
const StreamKernels kVectorStream{_vl_dsift_compute_gradient_row_vector,
                                  _vl_dsift_vertical_step_vector,
                                  _vl_dsift_interleave_four_rows_vector,
                                  filterTriangularGroupVector,
                                  _vl_dsift_sample_row_vector,
                                  _vl_dsift_finish_to_bytes_vector};
#endif

}  // namespace

// Each call builds its own Stream and arena, so no state carries over between calls. The frames
// and bytes remain the caller's.
int vl_dsift_process_to_bytes_portable(const VlDsiftFilter_* geometry, const float* image,
                                       VlDsiftFrame* frames, unsigned char* bytes) {
  return Stream(*geometry, image, frames, bytes, kPortableStream).run();
}

#if PELLUCOR_HAVE_VECTOR
int vl_dsift_process_to_bytes_vector(const VlDsiftFilter_* geometry, const float* image,
                                     VlDsiftFrame* frames, unsigned char* bytes) {
  return Stream(*geometry, image, frames, bytes, kVectorStream).run();
}
#endif

int vl_dsift_process_to_bytes(const VlDsiftFilter_* geometry, const float* image,
                              VlDsiftFrame* frames, unsigned char* bytes) {
  return PELLUCOR_KERNEL_FORM(vl_dsift_process_to_bytes)(geometry, image, frames, bytes);
}
