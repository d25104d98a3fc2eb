// Image preparation of the pipeline: grey conversion and the resizes to the working height.
#pragma once

#include <opencv2/core.hpp>

constexpr int kSysProcMaxRows = 1024;     // larger images are first brought to this height
constexpr int kSysProcWorkingRows = 320;  // every image is brought to this height

// size * factor rounded half away from zero (the library's rule for scaled sizes), or -1 when
// the result does not fit a positive 32-bit size.
int scaledImageSize(int size, double factor);

// Resizes an 8-bit image bilinearly by factor in both directions, to the rounded sizes, mapping
// pixels by the factor itself. Returns 0, or 3 when a side rounds to 0 or the result would
// exceed a 32-bit byte count.
int resizeImageByFactor(cv::Mat& image, double factor);

// The grey image of a packed pixel buffer (converted from B, G, R for 3 channels), reading
// the caller's pixels in place. Returns 0, or 3 when the buffer exceeds a 32-bit byte count.
int makeGreyImage(const unsigned char* pixels, int width, int height, int channels, cv::Mat& grey);

// At most 1024 rows first, then 320 rows, keeping the aspect ratio. Returns 0 or 3.
int scaleToWorkingHeight(cv::Mat& grey);

// The float image the extractors read: the grey image as 32-bit floats, transposed (its rows
// are the columns of the upright image).
cv::Mat makeTransposedFloatImage(const cv::Mat& grey);
