package com.tarvane.pellucor.classify;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * The command line: "--models DIR" or "--models=DIR" before or after the images, "--" ending
 * the options. -h and --help before "--" never reach here: scripts/classify answers them.
 */
final class Arguments {
  /** The model directory given, or null for the default one. */
  final String models;
  final List<String> images;
  /** What is wrong with the line, or null when it parses. */
  final String problem;

  private Arguments(String models, List<String> images, String problem) {
    this.models = models;
    this.images = Collections.unmodifiableList(images);
    this.problem = problem;
  }

  static Arguments parse(String[] args) {
    String models = null;
    List<String> images = new ArrayList<>();
    boolean optionsEnded = false;
    for (int i = 0; i < args.length; ++i) {
      String arg = args[i];
      if (optionsEnded || arg.equals("-") || !arg.startsWith("-")) {
        images.add(arg);
        continue;
      }
      if (arg.equals("--")) {
        optionsEnded = true;
        continue;
      }
      String value;
      if (arg.equals("--models")) {
        // A following option is not taken for the directory: "--models --" is a missing value.
        boolean hasValue = i + 1 < args.length && !args[i + 1].startsWith("-");
        if (!hasValue) return failed("--models needs a directory: --models DIR or --models=DIR");
        value = args[++i];
      } else if (arg.startsWith("--models=")) {
        value = arg.substring("--models=".length());
        if (value.isEmpty()) return failed("--models= needs a directory: --models=DIR");
      } else {
        return failed("unknown option " + arg + " (an image whose name starts with '-' goes after --)");
      }
      if (models != null) return failed("--models given more than once");
      models = value;
    }
    return new Arguments(models, images, null);
  }

  private static Arguments failed(String problem) {
    return new Arguments(null, new ArrayList<>(), problem);
  }
}
