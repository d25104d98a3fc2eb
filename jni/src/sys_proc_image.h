// Image preparation of the pipeline: grey conversion and the resizes to the working height.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

#include "sys_proc_status.h"

constexpr int kSysProcMaxRows = 1024;     // larger images are first brought to this height
constexpr int kSysProcWorkingRows = 320;  // every image is brought to this height

// What one request may take. Memory and time grow with the working image's width (about 13 KB
// of peak heap per column at 320 rows): 2560 columns, 8 times the 320 rows, keep the peak heap
// growth near 33 MB and the time near 6 times a 640 x 480 photo's (427 columns), and let
// panoramas up to 8 : 1 through. The source bound keeps a full-size grey copy (3 channels, or an
// extended copy of a grey input) within the same 64 MB.
constexpr int kSysProcMaxWorkingCols = 2560;
constexpr int64_t kSysProcMaxSourcePixels = 50000000;

// size * factor rounded half away from zero (the library's rule for scaled sizes), or -1 when
// the result does not fit a positive 32-bit size.
int scaledImageSize(int size, double factor);

// Columns of the 320-row working image of a width x height image (through 1024 rows first when
// it is higher), or -1 when a size does not fit 32 bits.
int workingImageWidth(int width, int height);

// SYS_PROC_OK when a width x height image is within the bounds above, else SYS_PROC_FAILED.
// Reads no pixel.
int checkImageBounds(int width, int height);

// Columns and rows to add to a source of this size, repeating its last column and row, so that
// the matrix library's resize by factor covers the target size. The library rounds its own
// sizes half to even (240.5 gives 240) and writes only those; the target's sizes round half away
// from zero (241), so one column or row more is sometimes needed.
cv::Size resizeExtension(cv::Size source, double factor);

// The grey image of a packed pixel buffer (converted from B, G, R for 3 channels), extended
// right and down by extension, repeating its last column and row. Without an extension a grey
// buffer is read in place. Returns SYS_PROC_OK, or SYS_PROC_FAILED when the buffer exceeds a
// 32-bit byte count.
int makeGreyImage(const unsigned char* pixels, int width, int height, int channels, cv::Mat& grey,
                  cv::Size extension = cv::Size());

// Resizes by factor an image of size source that has been extended by
// resizeExtension(source, factor): the result has the source's sizes times factor, rounded half
// away from zero, and maps pixels by the factor. Every pixel of it is written; those the resize
// of the source alone leaves out come from the extension. Returns SYS_PROC_OK, or
// SYS_PROC_FAILED when a side rounds to 0, the result would exceed a 32-bit byte count or the
// extension is too small.
int resizeExtendedImage(const cv::Mat& extended, cv::Size source, double factor, int interpolation,
                        cv::Mat& resized);

// Resizes an image in place by factor in both directions as resizeExtendedImage does, extending a
// copy of it first where needed. Returns SYS_PROC_OK or SYS_PROC_FAILED.
int resizeImageByFactor(cv::Mat& image, double factor, int interpolation = cv::INTER_LINEAR);

// The 320-row grey working image of a packed pixel buffer: the bounds checked, grey, at most
// 1024 rows first, then 320 rows, keeping the aspect ratio. Returns SYS_PROC_OK or
// SYS_PROC_FAILED.
int makeWorkingImage(const unsigned char* pixels, int width, int height, int channels,
                     cv::Mat& working);

// The float image the extractors read: the grey image as 32-bit floats, transposed (its rows
// are the columns of the upright image).
cv::Mat makeTransposedFloatImage(const cv::Mat& grey);
