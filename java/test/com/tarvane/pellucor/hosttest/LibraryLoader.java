package com.tarvane.pellucor.hosttest;

/**
 * Loads the library for native code that embeds a JVM: a library is bound to the class loader of
 * the class that loads it, so the load must come from a class of the application's loader.
 */
public final class LibraryLoader {
  private LibraryLoader() {}

  public static void load(String path) {
    System.load(path);
  }
}
