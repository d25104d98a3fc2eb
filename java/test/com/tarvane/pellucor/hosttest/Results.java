package com.tarvane.pellucor.hosttest;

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
    for (String s : a) Check.equal("untouched", s, what + ": result array written");
  }

  /** 26 distinct labels, then 26 confidences printed with "%f", none above 1. */
  static void expectWellFormed(String[] a, String what) {
    Set<String> labels = new HashSet<>(Arrays.asList(Arrays.copyOfRange(a, 0, 26)));
    Check.equal(new HashSet<>(Arrays.asList(LABELS)), labels, what + ": labels");
    for (int i = 26; i < 52; ++i) {
      Check.isTrue(CONFIDENCE.matcher(a[i]).matches(), what + ": confidence " + a[i]);
      Check.isTrue(Float.parseFloat(a[i]) <= 1.0f, what + ": confidence above 1: " + a[i]);
    }
    for (int i = 52; i < a.length; ++i) Check.equal("untouched", a[i], what + ": element " + i);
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
