#include "sys_proc_image.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/hal/hal.hpp>

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Image buffers stay within what a 32-bit size (and the matrix library's int counts) holds.
bool fitsByteCount(int64_t bytes) { return bytes > 0 && bytes <= INT_MAX; }

}  // namespace

int scaledImageSize(int size, double factor) {
  const double v = std::round(static_cast<double>(size) * factor);  // halves away from zero
  if (!(v >= 0.0 && v <= static_cast<double>(INT_MAX))) return -1;
  return static_cast<int>(v);
}

int resizeImageByFactor(cv::Mat& image, double factor) {
  const int cols = scaledImageSize(image.cols, factor);
  const int rows = scaledImageSize(image.rows, factor);
  if (cols <= 0 || rows <= 0) return 3;
  if (!fitsByteCount(static_cast<int64_t>(cols) * rows * image.channels())) return 3;
  cv::Mat out(rows, cols, image.type());
  // The target size and the factors both given: pixels map by the factor, not by target / source.
  cv::hal::resize(image.type(), image.data, image.step, image.cols, image.rows, out.data, out.step,
                  cols, rows, factor, factor, cv::INTER_LINEAR);
  image = out;
  return 0;
}

int makeGreyImage(const unsigned char* pixels, int width, int height, int channels, cv::Mat& grey) {
  if (!fitsByteCount(static_cast<int64_t>(width) * height * channels)) return 3;
  // A header over the caller's pixels: they are only read, and no copy of a large input is made.
  const cv::Mat input(height, width, channels == 3 ? CV_8UC3 : CV_8UC1,
                      const_cast<unsigned char*>(pixels));
  if (channels == 3) {
    cv::cvtColor(input, grey, cv::COLOR_BGR2GRAY);
  } else {
    grey = input;
  }
  return 0;
}

int scaleToWorkingHeight(cv::Mat& grey) {
  if (grey.rows > kSysProcMaxRows) {
    const int status = resizeImageByFactor(grey, static_cast<double>(kSysProcMaxRows) / grey.rows);
    if (status != 0) return status;
  }
  return resizeImageByFactor(grey, static_cast<double>(kSysProcWorkingRows) / grey.rows);
}

cv::Mat makeTransposedFloatImage(const cv::Mat& grey) {
  cv::Mat image;
  grey.convertTo(image, CV_32F, 1.0, 0.0);
  return image.t();
}
