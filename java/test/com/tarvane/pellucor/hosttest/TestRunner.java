package com.tarvane.pellucor.hosttest;

import java.util.ArrayList;
import java.util.List;

/** Runs named test bodies in the order they were added and counts the outcomes. */
final class TestRunner {
  interface Body {
    void run() throws Exception;
  }

  private final List<String> names = new ArrayList<>();
  private final List<Body> bodies = new ArrayList<>();
  private Runnable afterFailure = () -> {};
  private int passed;
  private int failed;

  /** What puts shared state back after a failed body, so that the next body starts clean. */
  void afterFailure(Runnable reset) {
    afterFailure = reset;
  }

  void add(String name, Body body) {
    names.add(name);
    bodies.add(body);
  }

  /** Runs every body; a failure is reported and the next body runs. */
  void runAll() {
    for (int i = 0; i < bodies.size(); ++i) {
      long start = System.nanoTime();
      try {
        bodies.get(i).run();
        ++passed;
        System.out.printf("[ PASS ] %s (%d ms)%n", names.get(i), (System.nanoTime() - start) / 1000000);
      } catch (Throwable t) {
        ++failed;
        System.out.printf("[ FAIL ] %s: %s%n", names.get(i), t);
        t.printStackTrace(System.out);
        afterFailure.run();
      }
      System.out.flush();
    }
  }

  int passed() {
    return passed;
  }

  int failed() {
    return failed;
  }
}
