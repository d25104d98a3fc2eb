package com.tarvane.pellucor.hosttest;

import com.tarvane.android.vision.imageclassification.Ternavox;
import java.util.Arrays;
import java.util.HashSet;
import java.util.Set;

/**
 * The library driven from a real JVM through the Java class. Properties: pellucor.library (the
 * built libPellucor.so), pellucor.fixtureTool (the fixture-model generator), pellucor.scratch
 * (where model directories and images go). Arguments: suite names to run (all by default), or
 * "--scenario NAME ARGS" for one scenario in this fresh JVM.
 */
public final class HostTests {
  private HostTests() {}

  public static void main(String[] args) throws Exception {
    System.load(System.getProperty("pellucor.library"));
    if (args.length >= 2 && args[0].equals("--scenario")) {
      System.exit(Scenarios.run(args[1], Arrays.copyOfRange(args, 2, args.length)));
    }
    Set<String> only = new HashSet<>(Arrays.asList(args));
    TestRunner runner = new TestRunner();
    runner.afterFailure(Ternavox::VQExit);
    // The order matters: the suites share the library's process-wide start-up state.
    if (only.isEmpty() || only.contains("convert")) ConvertTests.register(runner);
    if (only.isEmpty() || only.contains("startup")) StartupTests.register(runner);
    if (only.isEmpty() || only.contains("process")) ProcessTests.register(runner);
    if (only.isEmpty() || only.contains("concurrency")) ConcurrencyTests.register(runner);
    runner.runAll();
    System.out.printf("%d passed, %d failed%n", runner.passed(), runner.failed());
    System.out.flush();
    System.exit(runner.failed() == 0 && runner.passed() > 0 ? 0 : 1);
  }
}
