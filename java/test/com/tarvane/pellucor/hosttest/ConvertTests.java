package com.tarvane.pellucor.hosttest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;

import com.tarvane.android.vision.imageclassification.Ternavox;
import org.junit.BeforeClass;
import org.junit.Test;

/** The two ARGB conversions through the Java class; they need no start-up. */
public final class ConvertTests {
  static int argb(int a, int r, int g, int b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
  }

  @BeforeClass
  public static void loadLibrary() {
    Fixtures.loadLibrary();
  }

  @Test
  public void argbToBgrIgnoresAlpha() {
    int[] src = {argb(255, 18, 52, 86), argb(0, 18, 52, 86)};
    byte[] dst = new byte[6];
    assertEquals("status", 0, Ternavox.VQconvertARGBToBGR(dst, src, 2, 1));
    assertArrayEquals("bytes", new byte[] {86, 52, 18, 86, 52, 18}, dst);
  }

  @Test
  public void argbToGreyWeighsRedGreenAndBlue() {
    int[] src = {argb(255, 255, 0, 0), argb(255, 0, 255, 0), argb(255, 0, 0, 255),
        argb(255, 255, 255, 255), argb(9, 100, 150, 200), argb(255, 128, 128, 128)};
    byte[] dst = new byte[6];
    assertEquals("status", 0, Ternavox.VQconvertARGBToGray(dst, src, 3, 2));
    assertArrayEquals("grey", new byte[] {76, (byte) 150, 29, (byte) 255, (byte) 141, (byte) 128}, dst);
  }

  @Test
  public void shortNullOrEmptyArraysWriteNothing() {
    int[] src = new int[6];
    java.util.Arrays.fill(src, argb(255, 1, 2, 3));
    byte[] bgr = new byte[17];
    byte[] grey = new byte[5];
    assertEquals("short destination", 0, Ternavox.VQconvertARGBToBGR(bgr, src, 3, 2));
    assertEquals("short grey destination", 0, Ternavox.VQconvertARGBToGray(grey, src, 3, 2));
    assertEquals("short source", 0, Ternavox.VQconvertARGBToBGR(new byte[21], src, 7, 1));
    assertEquals("null destination", 0, Ternavox.VQconvertARGBToBGR(null, src, 3, 2));
    assertEquals("null source", 0, Ternavox.VQconvertARGBToGray(grey, null, 1, 1));
    assertEquals("zero width", 0, Ternavox.VQconvertARGBToBGR(bgr, src, 0, 2));
    assertEquals("negative height", 0, Ternavox.VQconvertARGBToGray(grey, src, 1, -1));
    int max = Integer.MAX_VALUE;
    assertEquals("BGR sides of 2^31 - 1", 0, Ternavox.VQconvertARGBToBGR(bgr, src, max, max));
    assertEquals("grey sides of 2^31 - 1", 0, Ternavox.VQconvertARGBToGray(grey, src, max, max));
    assertArrayEquals("bgr untouched", new byte[17], bgr);
    assertArrayEquals("grey untouched", new byte[5], grey);
  }
}
