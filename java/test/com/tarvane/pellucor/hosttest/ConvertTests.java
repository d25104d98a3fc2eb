package com.tarvane.pellucor.hosttest;

import com.tarvane.android.vision.imageclassification.Ternavox;

/** The two ARGB conversions through the Java class. */
final class ConvertTests {
  private ConvertTests() {}

  static int argb(int a, int r, int g, int b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
  }

  static void register(TestRunner r) {
    r.add("convert: ARGB to B, G, R ignores alpha", () -> {
      int[] src = {argb(255, 18, 52, 86), argb(0, 18, 52, 86)};
      byte[] dst = new byte[6];
      Check.equal(0, Ternavox.VQconvertARGBToBGR(dst, src, 2, 1), "status");
      Check.equal(new byte[] {86, 52, 18, 86, 52, 18}, dst, "bytes");
    });
    r.add("convert: ARGB to grey", () -> {
      int[] src = {argb(255, 255, 0, 0), argb(255, 0, 255, 0), argb(255, 0, 0, 255),
          argb(255, 255, 255, 255), argb(9, 100, 150, 200), argb(255, 128, 128, 128)};
      byte[] dst = new byte[6];
      Check.equal(0, Ternavox.VQconvertARGBToGray(dst, src, 3, 2), "status");
      Check.equal(new byte[] {76, (byte) 150, 29, (byte) 255, (byte) 141, (byte) 128}, dst, "grey");
    });
    r.add("convert: short, null or empty arrays write nothing", () -> {
      int[] src = new int[6];
      java.util.Arrays.fill(src, argb(255, 1, 2, 3));
      byte[] bgr = new byte[17];
      byte[] grey = new byte[5];
      Check.equal(0, Ternavox.VQconvertARGBToBGR(bgr, src, 3, 2), "short destination");
      Check.equal(0, Ternavox.VQconvertARGBToGray(grey, src, 3, 2), "short grey destination");
      Check.equal(0, Ternavox.VQconvertARGBToBGR(new byte[21], src, 7, 1), "short source");
      Check.equal(0, Ternavox.VQconvertARGBToBGR(null, src, 3, 2), "null destination");
      Check.equal(0, Ternavox.VQconvertARGBToGray(grey, null, 1, 1), "null source");
      Check.equal(0, Ternavox.VQconvertARGBToBGR(bgr, src, 0, 2), "zero width");
      Check.equal(0, Ternavox.VQconvertARGBToGray(grey, src, 1, -1), "negative height");
      int max = Integer.MAX_VALUE;
      Check.equal(0, Ternavox.VQconvertARGBToBGR(bgr, src, max, max), "BGR sides of 2^31 - 1");
      Check.equal(0, Ternavox.VQconvertARGBToGray(grey, src, max, max), "grey sides of 2^31 - 1");
      Check.equal(new byte[17], bgr, "bgr untouched");
      Check.equal(new byte[5], grey, "grey untouched");
    });
  }
}
