package com.tarvane.pellucor.hosttest;

import java.awt.image.BufferedImage;
import java.awt.image.DataBufferByte;
import java.io.IOException;
import java.nio.file.Path;
import javax.imageio.ImageIO;

/** Test images: smooth patterns with some structure, as raw bytes or JPEG files. */
final class Images {
  private Images() {}

  /** width x height x channels bytes (channels 1 grey, 3 B, G, R), different per seed. */
  static byte[] pattern(int width, int height, int channels, int seed) {
    byte[] px = new byte[width * height * channels];
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) {
          int v = ((x * (3 + c + seed)) / 4 + (y * (5 + 2 * seed)) / 3
                  + ((x / (12 + seed) + y / 16) % 2) * 70) % 256;
          px[(y * width + x) * channels + c] = (byte) v;
        }
    return px;
  }

  /** Writes a JPEG of the pattern (grey or colour). */
  static Path jpeg(Path file, int width, int height, int channels, int seed) throws IOException {
    BufferedImage image = new BufferedImage(width, height,
        channels == 1 ? BufferedImage.TYPE_BYTE_GRAY : BufferedImage.TYPE_3BYTE_BGR);
    byte[] data = ((DataBufferByte) image.getRaster().getDataBuffer()).getData();
    System.arraycopy(pattern(width, height, channels, seed), 0, data, 0, data.length);
    if (!ImageIO.write(image, "jpeg", file.toFile())) throw new IOException("no JPEG writer");
    return file;
  }

  /**
   * Draws the fixture's detectable face: a dark-centred square cone whose brightness is
   * 40 + 200 d / radius at distance d = max(|dx|, |dy|) from (cx, cy), clipped to the image.
   */
  static void drawFacePattern(byte[] image, int width, int height, int cx, int cy, int radius) {
    for (int y = Math.max(0, cy - radius); y <= Math.min(height - 1, cy + radius); ++y)
      for (int x = Math.max(0, cx - radius); x <= Math.min(width - 1, cx + radius); ++x) {
        int d = Math.max(Math.abs(x - cx), Math.abs(y - cy));
        image[y * width + x] = (byte) (40 + 200 * d / radius);
      }
  }
}
