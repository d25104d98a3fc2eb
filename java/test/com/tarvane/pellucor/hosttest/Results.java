package com.tarvane.pellucor.hosttest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.util.Arrays;
import java.util.HashSet;
import java.util.Set;
import java.util.regex.Pattern;

/** The 52-element result array of a process call. */
final class Results {
  private Results() {}

  static final String[] LABELS = {
    "coast", "bike", "car", "pet", "desert", "document", "flower", "food", "forest", "mountain",
    "nightscene", "opencountry", "person", "building", "snow", "street", "sunset", "waterfall",
    "aeroplane", "train", "boat", "cityoverlook", "cat", "dog", "scenery", "vehicle"
  };

  private static final Pattern CONFIDENCE = Pattern.compile("-?\\d+\\.\\d{6}");

  /** A result array every element of which reads "untouched". */
  static String[] untouched(int length) {
    String[] a = new String[length];
    Arrays.fill(a, "untouched");
    return a;
  }

  static void expectUntouched(String[] a, String what) {
    for (String s : a) assertEquals(what + ": result array written", "untouched", s);
  }

  /** 26 distinct labels, then 26 confidences printed with "%f", none above 1. */
  static void expectWellFormed(String[] a, String what) {
    Set<String> labels = new HashSet<>(Arrays.asList(Arrays.copyOfRange(a, 0, 26)));
    assertEquals(what + ": labels", new HashSet<>(Arrays.asList(LABELS)), labels);
    for (int i = 26; i < 52; ++i) {
      assertTrue(what + ": confidence " + a[i], CONFIDENCE.matcher(a[i]).matches());
      assertTrue(what + ": confidence above 1: " + a[i], Float.parseFloat(a[i]) <= 1.0f);
    }
    for (int i = 52; i < a.length; ++i) assertEquals(what + ": element " + i, "untouched", a[i]);
  }

  static float confidence(String[] a, String label) {
    for (int i = 0; i < 26; ++i)
      if (a[i].equals(label)) return Float.parseFloat(a[26 + i]);
    throw new AssertionError("no label " + label);
  }

  static String show(String[] a) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < 26; ++i) b.append(a[i]).append(' ').append(a[26 + i]).append('\n');
    return b.toString();
  }
}
