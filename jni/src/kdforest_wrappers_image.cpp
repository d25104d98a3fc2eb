#include <opencv2/imgproc.hpp>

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
    // Sizes round half away from zero and pixels map by the factor; every pixel is written.
    if (resizeImageByFactor(destination, factor, cv::INTER_CUBIC) != 0) {
      destination.release();
      return;
    }
    destination.convertTo(destination, CV_32F, 1, 0);
    destination.convertTo(destination, -1, 0.00392156862745098, 0);
  } catch (const cv::Exception&) {
    // Types the matrix library cannot convert or resize leave no image.
    destination.release();
  }
}
