/*
 * Turns a grey float image into stacked dense SIFT descriptors, with the numeric work done by a
 * table of kernel functions passed in by the caller. For each bin size phowCompute smooths the
 * original image into a scratch plane, runs the SIFT pass over that plane, zeroes the descriptors
 * of low-contrast frames and appends the rows to the outputs. Projection comes last, over all
 * stacked rows at once. Frames and descriptors stay paired by row index throughout, so no step may
 * drop a row from only one of them.
 */
#include "phow/phow_extraction.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kernels/gemm_float.h"
#include "kernels/kernel_form.h"
#include "phow/descriptor_bytes.h"
#include "phow/dsift_stream.h"
#include "phow/imconvcol.h"

namespace {

// 1/65280 (the grey range times the filter's fixed-point scale of 256) in single precision.
const double kNormScale = static_cast<double>(1.0f / 65280.0f);

// The matrix library's report of a failed check, written to standard error without raising it.
void reportFailedCheck(const char* expression, const char* function, const char* file, int line) {
  // Cuts the build directory off the path, so that the report starts at jni/src/; a path without
  // that part is printed whole.
  const char* fromSources = std::strstr(file, "jni/src/");
  const cv::Exception failure(cv::Error::StsAssert, expression, function,
                              fromSources != nullptr ? fromSources : file, line);
  std::fputs(failure.what(), stderr);
  const size_t length = std::strlen(failure.what());
  if (length == 0 || failure.what()[length - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Appends rows below dst, converting them to dst's type; false when dst already holds rows of
// another width or channel count.
bool appendRows(cv::Mat& dst, const cv::Mat& rows) {
  if (rows.empty()) return true;
  if (dst.empty()) {
    // Shares the buffer of rows instead of copying it, so the caller must not write to rows
    // afterwards.
    dst = rows;
    return true;
  }
  if (dst.dims != 2 || dst.cols != rows.cols || dst.channels() != rows.channels()) return false;
  if (dst.type() == rows.type()) {
    dst.push_back(rows);
  } else {
    // push_back needs equal types: byte descriptors appended to a float matrix become floats here.
    cv::Mat converted;
    rows.convertTo(converted, dst.type());
    dst.push_back(converted);
  }
  return true;
}

// Asked before any pass runs, so that a matrix of the wrong shape is refused while both outputs
// are still untouched.
bool canTakeRows(const cv::Mat& dst, int cols) {
  return dst.empty() || (dst.dims == 2 && dst.cols == cols && dst.channels() == 1);
}

}  // namespace

namespace {

bool allZero(const unsigned char* row, int count) {
  uint64_t any = 0;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    // memcpy reads the eight bytes without any demand on the alignment of row.
    std::memcpy(&word, row + i, sizeof word);
    any |= word;
  }
  for (; i < count; ++i) any |= row[i];
  return any == 0;
}

}  // namespace

int projectSharingZeroRows(const PhowKernels& k, const cv::Mat& bytes, const cv::Mat& reducer,
                           cv::Mat& projected) {
  const int n = bytes.rows;
  const int cols = bytes.cols;
  // For rows A, 0, B, 0 the kept rows are A, 0, B and source is 0, 1, 2, 1: the second zero row
  // points back at the first.
  std::vector<int> source(n);  // row of the product each descriptor takes
  cv::Mat kept(n, cols, CV_8U);  // the rows multiplied, in order; the first rows of it used
  int numKept = 0;
  int zeroRow = -1;
  for (int i = 0; i < n; ++i) {
    const unsigned char* row = bytes.ptr(i);
    if (allZero(row, cols)) {
      if (zeroRow >= 0) {
        source[i] = zeroRow;
        continue;
      }
      zeroRow = numKept;
    }
    source[i] = numKept;
    std::memcpy(kept.ptr(numKept++), row, cols);
  }
  cv::Mat values;
  kept.rowRange(0, numKept).convertTo(values, CV_32F);
  cv::Mat product;
  if (k.product(values, reducer, 1.0, cv::Mat(), 0.0, product) != 0) return -1;
  // With at most one zero row nothing was shared and source is the identity, so the product is
  // already in the right order.
  if (numKept == n) {
    projected = product;
    return 0;
  }
  cv::Mat all(n, product.cols, CV_32F);
  const size_t rowBytes = static_cast<size_t>(product.cols) * sizeof(float);
  for (int i = 0; i < n; ++i) std::memcpy(all.ptr(i), product.ptr(source[i]), rowBytes);
  // Assigned only after the last read of bytes, because phowCompute passes the same matrix as
  // bytes and projected.
  projected = all;
  return 0;
}

int phowSmoothGrayImage(const PhowKernels& k, float* out, const float* in, int width, int height,
                        double sigma) {
  std::unique_ptr<float[]> temp(new float[static_cast<size_t>(width) * height]);
  // The filter reaches four sigmas to each side: bin size 4 with magnif 6 gives sigma 0.667, W = 3
  // and 7 taps.
  const unsigned W = static_cast<unsigned>(std::ceil(4.0 * sigma));
  std::vector<float> taps(2 * static_cast<size_t>(W) + 1);
  // The tiny addend keeps the quotient finite for sigma 0, where W is 0 and the single tap becomes
  // 1.
  const double inverse = 1.0 / (sigma + 0x1p-23);
  float sum = 0.0f;
  for (size_t j = 0; j < taps.size(); ++j) {
    const float z = static_cast<float>(
        static_cast<double>(static_cast<float>(j) - static_cast<float>(W)) * inverse);
    taps[j] = static_cast<float>(std::exp(-0.5 * static_cast<double>(z) * static_cast<double>(z)));
    sum += taps[j];
  }
  // Scales the taps to a sum of 1, up to rounding, so that smoothing keeps the mean grey level of
  // flat areas.
  const float inverseSum = 1.0f / sum;
  for (float& t : taps) t *= inverseSum;
  const int w = static_cast<int>(W);
  const unsigned flags = VL_PAD_BY_CONTINUITY | VL_TRANSPOSE;
  // The first pass filters the columns and stores the result transposed, with rows of height
  // elements; the second filters the former rows and turns the image back. That is why width and
  // height change places between the calls.
  k.convolveColumns(temp.get(), height, in, width, height, width, taps.data(), -w, w, 1, flags);
  k.convolveColumns(out, width, temp.get(), height, width, height, taps.data(), -w, w, 1, flags);
  return 0;
}

namespace {

// The filter's bounds clipped to the image, and its options, as computeDsiftFeature sets them.
void applyFeatureParams(VlDsiftFilter_* f, const DsiftFeatureParams& p, int width, int height) {
  if (p.bounds != nullptr) {
    f->boundMinY = std::max(p.bounds[0], 0);
    f->boundMinX = std::max(p.bounds[1], 0);
    f->boundMaxY = std::min(p.bounds[2], height - 1);
    f->boundMaxX = std::min(p.bounds[3], width - 1);
    // Must follow the change of bounds: the frame count that callers read next depends on them.
    _vl_dsift_update_buffers(f);
  }
  f->useFlatWindow = p.fast;
  if (p.windowSize >= 0) f->windowSize = p.windowSize;
}

// frames must already have n rows of doubles, with a third column when norm is set.
void writeFrameRows(const VlDsiftFrame* filterFrames, int n, bool norm, cv::Mat& frames) {
  for (int i = 0; i < n; ++i) {
    const VlDsiftFrame& fr = filterFrames[i];
    double* row = frames.ptr<double>(i);
    row[0] = fr.y + 1;
    row[1] = fr.x + 1;
    if (norm) row[2] = fr.norm * kNormScale;
  }
}

// Byte descriptors: the pass that keeps no plane of the whole image, straight to the bytes.
int computeByteFeatures(const PhowKernels& k, const float* image, int width, int height,
                        const DsiftFeatureParams& p, cv::Mat& frames, cv::Mat& descriptors) {
  if (width < 1 || height < 1) return -1;
  // A local value, so no return path has to delete it, unlike the filter of the float path.
  VlDsiftFilter_ geometry = _vl_dsift_geometry(width, height);
  _vl_dsift_set_basic(&geometry, p.step, p.size);
  applyFeatureParams(&geometry, p, width, height);
  // Read after the parameters are applied, since clipped bounds change the count; all outputs are
  // sized by it.
  const int n = geometry.numFrames;
  frames.create(n, p.norm ? 3 : 2, CV_64F);
  descriptors.create(n, geometry.descriptorSize, CV_8U);
  std::vector<VlDsiftFrame> filterFrames(n);
  if (k.dsiftProcessToBytes(&geometry, image, filterFrames.data(), descriptors.data) == -1) {
    return -1;
  }
  writeFrameRows(filterFrames.data(), n, p.norm, frames);
  return 0;
}

}  // namespace

int phowComputeDsiftFeature(const PhowKernels& k, const float* image, int width, int height,
                            const DsiftFeatureParams& p, cv::Mat& frames, cv::Mat& descriptors) {
  // Bytes take the direct pass; only float descriptors need the filter object with its own
  // descriptor storage, reordered below.
  if (!p.floatDescriptors) return computeByteFeatures(k, image, width, height, p, frames, descriptors);
  VlDsiftFilter_* f = vl_dsift_new_basic(width, height, p.step, p.size);
  if (f == nullptr) return -1;
  applyFeatureParams(f, p, width, height);
  const int n = f->numFrames;
  const int size = f->descriptorSize;
  if (k.dsiftProcess(f, image) == -1) {
    vl_dsift_delete(f);
    return -1;
  }
  frames.create(n, p.norm ? 3 : 2, CV_64F);
  descriptors.create(n, size, CV_32F);

  const int T = f->numOrientations, X = f->numBinsX, Y = f->numBinsY;
  // Maps the filter's element index to the output column. It is the same for all frames, so it is
  // built once.
  std::vector<int> column(size);
  for (int by = 0; by < Y; ++by) {
    for (int bx = 0; bx < X; ++bx) {
      for (int t = 0; t < T; ++t) {
        // The filter stores orientation fastest, then bx, then by: with T = 8 and X = 4, t = 3, bx
        // = 2, by = 1 is element 3 + 16 + 32 = 51.
        column[t + T * bx + T * X * by] = phowDescriptorColumn(t, bx, by, T, Y);
      }
    }
  }
  writeFrameRows(f->frames, n, p.norm, frames);
  std::vector<float> scratch(size);
  for (int i = 0; i < n; ++i) {
    const float* d = f->descriptors + static_cast<size_t>(i) * size;
    // column holds destinations, so this scatters: element j goes to column[j], not the reverse.
    for (int j = 0; j < size; ++j) scratch[column[j]] = d[j];
    float* out = descriptors.ptr<float>(i);
    for (int j = 0; j < size; ++j) out[j] = descriptorToFloat(scratch[j]);
  }
  // The filter owns the frames and descriptors read above, so it is deleted only after both are
  // copied out.
  vl_dsift_delete(f);
  return 0;
}

int phowExtractBinSize(const PhowExtractor& e, const PhowKernels& k, int binIndex,
                       const float* image, int width, int height, float* scratch,
                       cv::Mat& frames, cv::Mat& descriptors) {
  const std::vector<int>& sizes = e.m_nBinSizes;
  // Also catches an empty list, for which max_element would return an end iterator that must not
  // be dereferenced.
  if (binIndex < 0 || binIndex >= static_cast<int>(sizes.size())) return -1;
  const int maxSize = *std::max_element(sizes.begin(), sizes.end());
  const int s = sizes[binIndex];
  phowSmoothGrayImage(k, scratch, image, width, height, s / e.m_dMagnif);
  // The first frame centre of every bin size then lies 1.5 x maxSize pixels in: one grid.
  const int off = static_cast<int>(1.0 + 1.5 * (maxSize - s)) - 1;
  // With sizes 4 and 8, size 4 starts at off = 6 and has its first centre at 6 + 1.5 x 4 = 12;
  // size 8 starts at 0 and also reaches 12. An odd size difference loses half a pixel to
  // truncation. The INT_MAX ends are clipped to the last row and column later.
  int bounds[4] = {off, off, INT_MAX, INT_MAX};
  DsiftFeatureParams params;
  params.bounds = bounds;
  params.size = s;
  params.step = e.m_nStride;
  params.windowSize = e.m_dWindowSize;
  params.fast = e.m_bFlatWindow;
  // The contrast loop below reads the norm from column 2, so this has to stay on.
  params.norm = true;
  params.floatDescriptors = e.m_bFloatDescriptors;
  if (phowComputeDsiftFeature(k, scratch, width, height, params, frames, descriptors) == -1) {
    return -1;
  }
  for (int j = 0; j < frames.rows; ++j) {
    // A norm equal to the threshold is kept. The frame row stays, and zero bytes are also 0.0f, so
    // one memset serves both descriptor types.
    if (e.m_dContrastThreshold > frames.at<double>(j, 2)) {
      std::memset(descriptors.ptr(j), 0, descriptors.cols * descriptors.elemSize());
    }
  }
  return 0;
}

int phowCompute(const PhowExtractor& e, const PhowKernels& k, const float* image, int width,
                int height, cv::Mat& frames, cv::Mat& descriptors) {
  if (width < 2 || height < 2) return -1;
  if (!canTakeRows(frames, 3) || !canTakeRows(descriptors, 128)) return -1;
  // One plane serves all bin sizes, since each smoothing starts again from image and overwrites
  // it.
  std::unique_ptr<float[]> scratch(new float[static_cast<size_t>(width) * height]);
  for (size_t b = 0; b < e.m_nBinSizes.size(); ++b) {
    // Fresh in each turn: the first append can make the outputs share these buffers, and reusing
    // them could overwrite rows already stored.
    cv::Mat F, D;
    if (phowExtractBinSize(e, k, static_cast<int>(b), image, width, height, scratch.get(), F,
                           D) == -1) {
      return -1;
    }
    // Rows of earlier bin sizes stay in the outputs when a later one fails.
    if (!appendRows(frames, F) || !appendRows(descriptors, D)) return -1;
  }
  const cv::Mat& reducer = e.m_mReducer;
  const bool project = !reducer.empty() && descriptors.rows > 0;
  // Holds only while the stack is still bytes; float rows handed in by the caller make it float
  // and lead to the general product below. Rows handed in are projected together with the new
  // ones.
  if (project && descriptors.type() == CV_8UC1 && descriptors.cols == reducer.rows) {
    return projectSharingZeroRows(k, descriptors, reducer, descriptors);
  }
  descriptors.convertTo(descriptors, CV_32F);
  if (!project) return 0;
  if (descriptors.cols != reducer.rows) {
    reportFailedCheck("mDescriptors.cols == m_mReducer.rows", "compute", __FILE__, __LINE__);
    return -1;
  }
  cv::Mat projected;
  // Goes to a separate matrix, so a failed product leaves the unprojected floats in descriptors.
  if (k.product(descriptors, reducer, 1.0, cv::Mat(), 0.0, projected) != 0) return -1;
  descriptors = projected;
  return 0;
}

namespace {

// The initialisers are positional and must follow the member order of PhowKernels.
const PhowKernels kPortable{vl_imconvcol_vf_portable, vl_dsift_process_portable,
                            vl_dsift_process_to_bytes_portable, gemmFloat_portable};
#if PELLUCOR_HAVE_VECTOR
const PhowKernels kVector{vl_imconvcol_vf_vector, vl_dsift_process_vector,
                          vl_dsift_process_to_bytes_vector, gemmFloat_vector};
#endif

}  // namespace

const PhowKernels& phowKernels_portable() { return kPortable; }
#if PELLUCOR_HAVE_VECTOR
const PhowKernels& phowKernels_vector() { return kVector; }
#endif

const PhowKernels& phowKernels() { return PELLUCOR_KERNEL_FORM(phowKernels)(); }
