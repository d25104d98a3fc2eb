package com.tarvane.pellucor.hosttest;

import org.junit.runner.RunWith;
import org.junit.runners.Suite;

/**
 * The library driven from a real JVM through the Java class, suite by suite in this order: the
 * suites share the library's process-wide start-up state. Properties: pellucor.library (the
 * built libPellucor.so), pellucor.fixtureTool (the fixture-model generator), pellucor.scratch
 * (where model directories and images go).
 */
@RunWith(Suite.class)
@Suite.SuiteClasses({ConvertTests.class, StartupTests.class, ProcessTests.class, ConcurrencyTests.class})
public final class HostTests {
  private HostTests() {}
}
