package com.tarvane.pellucor.classify;

import com.tarvane.android.vision.imageclassification.Ternavox;
import java.io.File;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The classify command's JVM side (scripts/classify starts it): classifies each image through
 * the library as an application would and prints, per image, the 26 labels with their
 * confidences, best first, or the cause of its failure. Arguments as scripts/classify takes
 * them, less -h and --help. Properties: pellucor.library, the built libPellucor.so;
 * pellucor.defaultModels, the model directory used without --models; pellucor.samples, the
 * images classified when none is given.
 */
public final class Classify {
  private Classify() {}

  static final int EXIT_ALL_CLASSIFIED = 0;
  static final int EXIT_IMAGE_FAILED = 1;
  static final int EXIT_MODELS_NOT_LOADABLE = 2;
  static final int EXIT_SETUP_FAILED = 3;
  static final int EXIT_USAGE = 64;
  /** What a shell reports for a command that a closed pipe stopped. */
  static final int EXIT_OUTPUT_CLOSED = 141;

  static final String USAGE = "usage: scripts/classify [--models DIR] [IMAGE...]"
      + " (scripts/classify --help tells more)";

  public static void main(String[] args) {
    Arguments arguments = Arguments.parse(args);
    if (arguments.problem != null) fail(EXIT_USAGE, arguments.problem + "\n" + USAGE);
    List<String> images = arguments.images.isEmpty() ? samples() : arguments.images;
    boolean defaultModels = arguments.models == null;
    String models = defaultModels ? System.getProperty("pellucor.defaultModels") : arguments.models;
    if (models == null) fail(EXIT_USAGE, "no model directory given\n" + USAGE);

    String library = new File(System.getProperty("pellucor.library", "libPellucor.so")).getAbsolutePath();
    try {
      System.load(library);
    } catch (UnsatisfiedLinkError e) {
      fail(EXIT_SETUP_FAILED, "cannot load the library " + library + ": " + e.getMessage());
    }
    String problem = ModelDirectory.start(models);
    if (problem != null) fail(EXIT_MODELS_NOT_LOADABLE, problem);

    PrintStream out = System.out;
    out.println("Models: " + models + (defaultModels ? " (generated fixture models, not trained"
        + " ones: the labels and confidences carry no meaning)" : ""));
    out.println("Model version " + Ternavox.VQGetModelVersion());
    stopIfOutputClosed(out);
    int failures = 0;
    for (String image : images) {
      ImageFile.Outcome outcome = ImageFile.classify(image);
      out.println();
      out.println(image);
      if (outcome.failure != null) {
        out.println("  failed: " + outcome.failure);
        ++failures;
      } else {
        for (int i = 0; i < 26; ++i) {
          out.printf("  %-13s %s%n", outcome.result[i], outcome.result[26 + i]);
        }
      }
      stopIfOutputClosed(out);
    }
    Ternavox.VQExit();
    System.exit(failures == 0 ? EXIT_ALL_CLASSIFIED : EXIT_IMAGE_FAILED);
  }

  /** The shipped samples, in name order; a usage error when there are none to fall back on. */
  private static List<String> samples() {
    String dir = System.getProperty("pellucor.samples");
    File[] files = dir != null ? new File(dir).listFiles(File::isFile) : null;
    if (files == null || files.length == 0) fail(EXIT_USAGE, "no image given\n" + USAGE);
    Arrays.sort(files);
    List<String> images = new ArrayList<>();
    for (File f : files) images.add(f.getPath());
    return images;
  }

  /** System.out swallows write errors: a reader that went away shows only here. */
  private static void stopIfOutputClosed(PrintStream out) {
    if (!out.checkError()) return;
    Ternavox.VQExit();
    System.exit(EXIT_OUTPUT_CLOSED);
  }

  private static void fail(int exitCode, String message) {
    System.err.println("classify: " + message);
    System.exit(exitCode);
  }
}
