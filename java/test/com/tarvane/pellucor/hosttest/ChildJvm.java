package com.tarvane.pellucor.hosttest;

import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;

/**
 * Runs one scenario in a fresh JVM with this JVM's options: for what depends on the first
 * start-up of a process, and to read what the library writes to standard error.
 */
final class ChildJvm {
  final int exitCode;
  final String out;
  final String err;

  private ChildJvm(int exitCode, String out, String err) {
    this.exitCode = exitCode;
    this.out = out;
    this.err = err;
  }

  static ChildJvm run(String scenario, String... args) throws IOException, InterruptedException {
    return runWith(Map.of(), scenario, args);
  }

  /** The same with these variables set in the child's environment. */
  static ChildJvm runWith(Map<String, String> environment, String scenario, String... args)
      throws IOException, InterruptedException {
    List<String> command = new ArrayList<>();
    command.add(Paths.get(System.getProperty("java.home"), "bin", "java").toString());
    command.addAll(ManagementFactory.getRuntimeMXBean().getInputArguments());
    command.add("-cp");
    command.add(System.getProperty("java.class.path"));
    command.add(Scenarios.class.getName());
    command.add(scenario);
    for (String a : args) command.add(a);
    ProcessBuilder builder = new ProcessBuilder(command);
    builder.environment().putAll(environment);
    Process p = builder.start();
    CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> {
      try {
        return Fixtures.readAll(p.getErrorStream());
      } catch (IOException e) {
        return "";
      }
    });
    String out = Fixtures.readAll(p.getInputStream());
    int code = p.waitFor();
    return new ChildJvm(code, out, err.join());
  }

  /** Lines of standard error that hold the text. */
  long errLinesContaining(String text) {
    return err.lines().filter(l -> l.contains(text)).count();
  }

  @Override
  public String toString() {
    return "exit " + exitCode + "\n--- stdout\n" + out + "--- stderr\n" + err;
  }
}
