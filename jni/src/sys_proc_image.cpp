#include "sys_proc_image.h"

#include <opencv2/imgproc/hal/hal.hpp>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Image buffers stay within what a 32-bit size (and the matrix library's int counts) holds.
// Checked factor by factor, so that no product can overflow.
bool fitsByteCount(int cols, int rows, int channels) {
  if (cols <= 0 || rows <= 0 || channels <= 0) return false;
  return static_cast<int64_t>(cols) * rows <= INT_MAX / channels;
}

// The size the matrix library's resize by factor makes of a side: rounded half to even; -1 when
// it does not fit a 32-bit size.
int librarySize(int size, double factor) {
  const double v = static_cast<double>(size) * factor;
  if (!(v >= 0.0 && v < static_cast<double>(INT_MAX))) return -1;
  return cvRound(v);
}

// Fills the part of image beyond its top-left inner part by repeating the inner part's last
// column, then its last row (the matrix library's replicated border).
void repeatLastColumnAndRow(cv::Mat& image, cv::Size inner) {
  const size_t pixel = image.elemSize();
  for (int r = 0; r < inner.height; ++r) {
    unsigned char* row = image.ptr(r);
    const unsigned char* last = row + (inner.width - 1) * pixel;
    for (int c = inner.width; c < image.cols; ++c) std::memcpy(row + c * pixel, last, pixel);
  }
  for (int r = inner.height; r < image.rows; ++r)
    std::memcpy(image.ptr(r), image.ptr(inner.height - 1), image.cols * pixel);
}

cv::Mat extendedCopy(const cv::Mat& image, cv::Size extension) {
  cv::Mat extended(image.rows + extension.height, image.cols + extension.width, image.type());
  image.copyTo(extended(cv::Rect(0, 0, image.cols, image.rows)));
  repeatLastColumnAndRow(extended, image.size());
  return extended;
}

}  // namespace

int scaledImageSize(int size, double factor) {
  const double v = std::round(static_cast<double>(size) * factor);  // halves away from zero
  if (!(v >= 0.0 && v <= static_cast<double>(INT_MAX))) return -1;
  return static_cast<int>(v);
}

int workingImageWidth(int width, int height) {
  int cols = width;
  int rows = height;
  if (rows > kSysProcMaxRows) {
    const double factor = static_cast<double>(kSysProcMaxRows) / rows;
    cols = scaledImageSize(cols, factor);
    rows = scaledImageSize(rows, factor);
  }
  if (cols < 0 || rows <= 0) return -1;
  return scaledImageSize(cols, static_cast<double>(kSysProcWorkingRows) / rows);
}

int checkImageBounds(int width, int height) {
  if (width <= 0 || height <= 0) return SYS_PROC_FAILED;
  if (static_cast<int64_t>(width) * height > kSysProcMaxSourcePixels) return SYS_PROC_FAILED;
  const int cols = workingImageWidth(width, height);
  return cols < 0 || cols > kSysProcMaxWorkingCols ? SYS_PROC_FAILED : SYS_PROC_OK;
}

cv::Size resizeExtension(cv::Size source, double factor) {
  // One column (row) always suffices: size * factor = k + 1/2 becomes k + 1/2 + factor.
  const int cols = scaledImageSize(source.width, factor);
  const int rows = scaledImageSize(source.height, factor);
  cv::Size extension(0, 0);
  if (cols > 0 && librarySize(source.width, factor) < cols) extension.width = 1;
  if (rows > 0 && librarySize(source.height, factor) < rows) extension.height = 1;
  return extension;
}

int makeGreyImage(const unsigned char* pixels, int width, int height, int channels, cv::Mat& grey,
                  cv::Size extension) {
  if (!fitsByteCount(width, height, channels)) return SYS_PROC_FAILED;
  if (extension.width < 0 || extension.height < 0 || width > INT_MAX - extension.width ||
      height > INT_MAX - extension.height ||
      !fitsByteCount(width + extension.width, height + extension.height, 1))
    return SYS_PROC_FAILED;
  // A header over the caller's pixels: they are only read, and no copy of a large input is made.
  const cv::Mat input(height, width, channels == 3 ? CV_8UC3 : CV_8UC1,
                      const_cast<unsigned char*>(pixels));
  if (extension == cv::Size(0, 0)) {
    if (channels == 3) {
      cv::cvtColor(input, grey, cv::COLOR_BGR2GRAY);
    } else {
      grey = input;
    }
    return SYS_PROC_OK;
  }
  if (channels != 3) {
    grey = extendedCopy(input, extension);
    return SYS_PROC_OK;
  }
  // Converted straight into the extended image: no second full-size copy.
  cv::Mat extended(height + extension.height, width + extension.width, CV_8UC1);
  cv::Mat inner = extended(cv::Rect(0, 0, width, height));
  cv::cvtColor(input, inner, cv::COLOR_BGR2GRAY);
  // The conversion must write into the extended image.
  if (inner.data != extended.data) return SYS_PROC_FAILED;
  repeatLastColumnAndRow(extended, inner.size());
  grey = extended;
  return SYS_PROC_OK;
}

int resizeExtendedImage(const cv::Mat& extended, cv::Size source, double factor, int interpolation,
                        cv::Mat& resized) {
  const int cols = scaledImageSize(source.width, factor);
  const int rows = scaledImageSize(source.height, factor);
  if (cols <= 0 || rows <= 0) return SYS_PROC_FAILED;
  // The resize writes exactly its own sizes of the extended image.
  const int libraryCols = librarySize(extended.cols, factor);
  const int libraryRows = librarySize(extended.rows, factor);
  if (libraryCols < cols || libraryRows < rows) return SYS_PROC_FAILED;  // -1 included
  if (!fitsByteCount(libraryCols, libraryRows, static_cast<int>(extended.elemSize())))
    return SYS_PROC_FAILED;
  cv::Mat out(libraryRows, libraryCols, extended.type());
  // The target size and the factors both given: pixels map by the factor, not by target / source.
  cv::hal::resize(extended.type(), extended.data, extended.step, extended.cols, extended.rows,
                  out.data, out.step, libraryCols, libraryRows, factor, factor, interpolation);
  if (libraryCols == cols && libraryRows == rows) {
    resized = out;
  } else {
    resized = out(cv::Rect(0, 0, cols, rows)).clone();  // packed rows for the steps that follow
  }
  return SYS_PROC_OK;
}

int resizeImageByFactor(cv::Mat& image, double factor, int interpolation) {
  const cv::Size source = image.size();
  const cv::Size extension = resizeExtension(source, factor);
  const cv::Mat extended = extension == cv::Size(0, 0) ? image : extendedCopy(image, extension);
  cv::Mat resized;
  const int status = resizeExtendedImage(extended, source, factor, interpolation, resized);
  if (status == SYS_PROC_OK) image = resized;
  return status;
}

int makeWorkingImage(const unsigned char* pixels, int width, int height, int channels,
                     cv::Mat& working) {
  int status = checkImageBounds(width, height);
  if (status != SYS_PROC_OK) return status;
  const cv::Size source(width, height);
  const int firstRows = height > kSysProcMaxRows ? kSysProcMaxRows : kSysProcWorkingRows;
  const double first = static_cast<double>(firstRows) / height;
  // The full-size grey image is made already extended for the first resize, so that a large
  // input is copied at most once.
  cv::Mat grey;
  status = makeGreyImage(pixels, width, height, channels, grey, resizeExtension(source, first));
  if (status == SYS_PROC_OK)
    status = resizeExtendedImage(grey, source, first, cv::INTER_LINEAR, working);
  grey.release();
  if (status == SYS_PROC_OK && firstRows != kSysProcWorkingRows)
    status = resizeImageByFactor(working, static_cast<double>(kSysProcWorkingRows) / working.rows);
  return status;
}

cv::Mat makeTransposedFloatImage(const cv::Mat& grey) {
  cv::Mat image;
  grey.convertTo(image, CV_32F, 1.0, 0.0);
  return image.t();
}
