package com.tarvane.pellucor.classify;

/**
 * The library's image-size bound, mirrored here only to explain its status 3: the library
 * itself decides, and rejects an image (before reading a pixel) that has more than 50,000,000
 * pixels, or whose width exceeds 2560 columns once scaled to at most 1024 rows and then to
 * the 320-row working height (halves rounded away from zero, as the library rounds).
 */
final class SizeBound {
  private SizeBound() {}

  static final String DESCRIPTION = "exceeds the library's size bound (at most 50 megapixels,"
      + " and a width at most 8 times its height: 2560 columns at the 320-row working height)";

  private static final long MAX_PIXELS = 50_000_000L;
  private static final int MAX_ROWS = 1024;
  private static final int WORKING_ROWS = 320;
  private static final long MAX_WORKING_COLUMNS = 2560;
  /** The request the library makes of its JPEG decoder. */
  private static final int JPEG_REQUESTED_SIDE = 320;

  /** Whether the library rejects an image of these sides, as passed to it, for its size. */
  static boolean exceeds(long width, long height) {
    if (width < 1 || height < 1) return false;
    if (width * height > MAX_PIXELS) return true;
    double w = width;
    double h = height;
    if (height > MAX_ROWS) {
      w = Math.round(width * ((double) MAX_ROWS / height));
      h = MAX_ROWS;
    }
    return Math.round(w * (WORKING_ROWS / h)) > MAX_WORKING_COLUMNS;
  }

  /**
   * Whether the library rejects a JPEG of these sides (as its header gives them) for its size.
   * The library sees the decoder's output, not the file: the host decoder scales down in the
   * DCT by the factor num/8 giving the smallest image whose sides stay at or above min(side,
   * 320), each side rounded up as TurboJPEG scales. This follows that choice.
   */
  static boolean exceedsAsJpeg(long width, long height) {
    long minWidth = Math.min(width, JPEG_REQUESTED_SIDE);
    long minHeight = Math.min(height, JPEG_REQUESTED_SIDE);
    long bestWidth = width;
    long bestHeight = height;
    for (int num = 7; num >= 1; --num) {
      long w = (width * num + 7) / 8;
      long h = (height * num + 7) / 8;
      if (w < minWidth || h < minHeight) continue;
      if (w * h < bestWidth * bestHeight) {
        bestWidth = w;
        bestHeight = h;
      }
    }
    return exceeds(bestWidth, bestHeight);
  }
}
