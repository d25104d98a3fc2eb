package com.tarvane.android.vision.imageclassification;

import android.content.res.AssetManager;

/**
 * The native side of the image classifier, libPellucor.so. The application loads the library
 * (System.loadLibrary("Pellucor")) before the first call, calls VQInit once, then any number of
 * process calls, then VQExit. Process calls must not overlap VQInit or VQExit.
 *
 * <p>Status codes: 0 success, 1 bad arguments or an empty threshold vector, 2 model files
 * missing or not loadable, 3 out of memory, a failed pipeline step or an image beyond the size
 * bound, 4 a JPEG that cannot be decoded. No method throws.
 *
 * <p>Size bound: the process methods return 3, before reading any pixel, for an image of more
 * than 50 megapixels or one wider than 2560 columns once brought to 320 rows (wider than 8 times
 * its height; images of more than 1024 rows are first brought to 1024 rows, sizes rounded half
 * away from zero). This keeps one call within 64 MB of memory growth; ordinary photos, panoramas up to
 * 8 : 1 and long screenshots pass.
 */
public final class Ternavox {
  private Ternavox() {}

  /** The number of elements a result array must hold: 26 labels, then their 26 confidences. */
  public static final int RESULT_LENGTH = 52;

  /** Loads the nine model files of the asset directory; 0 also when already loaded. */
  public static native int VQInit(AssetManager assets, String directory);

  /** Releases the models; always 0. */
  public static native int VQExit();

  /** The model version, "1.5.1". */
  public static native String VQGetModelVersion();

  /**
   * Classifies width x height pixels of 1 (grey) or 3 (B, G, R) channels, rows packed. On 0,
   * result[0..25] hold the 26 labels, best first, and result[26 + i] the confidence of label i
   * printed with "%f"; on any other status result is left as it was.
   */
  public static native int VQProcess(
      byte[] pixels, int width, int height, int channels, String[] result);

  /**
   * Classifies a JPEG file, as VQProcess does, from the grey image the JPEG decoder makes of it
   * (scaled down towards 320 x 320); 4 when it cannot be decoded, 3 beyond the size bound.
   */
  public static native int VQProcessJpeg(String[] result, String path);

  /** ARGB pixels to 3 x width x height bytes B, G, R; always 0. */
  public static native int VQconvertARGBToBGR(
      byte[] destination, int[] source, int width, int height);

  /** ARGB pixels to width x height grey bytes; always 0. */
  public static native int VQconvertARGBToGray(
      byte[] destination, int[] source, int width, int height);
}
