#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/hal/hal.hpp>

#include "kdforest_wrappers.h"
#include "sys_proc_image.h"

void standardizeImage(cv::Mat& destination, const cv::Mat& source) {
  if (source.empty() || source.dims != 2) {
    destination.release();
    return;
  }
  const double factor = 320.0 / source.rows;
  try {
    // A grey source is copied too, so that any channel count works, also in place.
    if (source.channels() == 3) {
      cv::cvtColor(source, destination, cv::COLOR_BGR2GRAY);
    } else {
      source.copyTo(destination);
    }
    const int rows = scaledImageSize(destination.rows, factor);
    const int cols = scaledImageSize(destination.cols, factor);
    if (rows <= 0 || cols <= 0) {
      destination.release();
      return;
    }
    // Sizes round half away from zero; with both the target size and the factor given, the
    // pixels map by the factor.
    cv::Mat resized(rows, cols, destination.type());
    cv::hal::resize(destination.type(), destination.data, destination.step, destination.cols,
                    destination.rows, resized.data, resized.step, cols, rows, factor, factor,
                    cv::INTER_CUBIC);
    destination = resized;
    destination.convertTo(destination, CV_32F, 1, 0);
    destination.convertTo(destination, -1, 0.00392156862745098, 0);
  } catch (const cv::Exception&) {
    // Types the matrix library cannot convert or resize leave no image.
    destination.release();
  }
}
