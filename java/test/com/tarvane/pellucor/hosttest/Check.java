package com.tarvane.pellucor.hosttest;

import java.util.Arrays;
import java.util.Objects;

/** Assertions: each throws AssertionError with what was expected and what came. */
final class Check {
  private Check() {}

  static void equal(Object expected, Object actual, String what) {
    if (!Objects.deepEquals(expected, actual))
      throw new AssertionError(what + ": expected " + show(expected) + ", got " + show(actual));
  }

  static void equal(long expected, long actual, String what) {
    if (expected != actual)
      throw new AssertionError(what + ": expected " + expected + ", got " + actual);
  }

  static void isTrue(boolean condition, String what) {
    if (!condition) throw new AssertionError(what);
  }

  static String show(Object o) {
    if (o instanceof Object[]) return Arrays.deepToString((Object[]) o);
    if (o instanceof byte[]) return Arrays.toString((byte[]) o);
    if (o instanceof int[]) return Arrays.toString((int[]) o);
    return String.valueOf(o);
  }
}
