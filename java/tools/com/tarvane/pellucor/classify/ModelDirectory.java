package com.tarvane.pellucor.classify;

import android.content.res.AssetManager;
import com.tarvane.android.vision.imageclassification.Ternavox;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * A model directory: checks that its nine files are there and readable, so that a failed
 * start-up can be told apart from files that are missing, then starts the library from it.
 */
final class ModelDirectory {
  private ModelDirectory() {}

  static final List<String> FILES = Arrays.asList(
      "thresholds.txt", "thresholds_second.txt", "thresholds_for_pet.txt", "threshold_pre.txt",
      "ClassifierModel.db", "ClassifierModel_pre.db", "Codebook.db", "DimensionReduction.db",
      "FaceDetectionModel.db");

  /** Starts the library from the directory; null on success, else why it cannot be used. */
  static String start(String models) {
    Path dir;
    try {
      dir = Paths.get(models).toRealPath();
    } catch (NoSuchFileException e) {
      return "the model directory " + models + " does not exist";
    } catch (IOException | RuntimeException e) {
      return "the model directory " + models + " cannot be used: " + Failures.reason(e);
    }
    if (!Files.isDirectory(dir)) return "the model directory " + models + " is not a directory";
    String problem = problemWithFiles(dir);
    if (problem != null) return "the model directory " + models + " " + problem;
    // The directory itself as the asset root: the library's asset paths stay short whatever
    // the directory's own path.
    int status = Ternavox.VQInit(new AssetManager(dir.toString()), ".");
    if (status == 0) return null;
    if (status == 3) return "ran out of memory loading the models of " + models;
    return "the model directory " + models + " holds all nine model files, but the library"
        + " could not start from them (status " + status + "): their contents are not valid models";
  }

  /** Which of the nine files are missing or unreadable, or null when all can be read. */
  private static String problemWithFiles(Path dir) {
    List<String> missing = new ArrayList<>();
    List<String> unreadable = new ArrayList<>();
    for (String name : FILES) {
      Path file = dir.resolve(name);
      if (!Files.exists(file)) {
        missing.add(name);
      } else if (Files.isDirectory(file)) {
        unreadable.add(name + " (a directory)");
      } else if (!Files.isRegularFile(file)) {
        unreadable.add(name + " (not a regular file)");
      } else {
        try (InputStream in = Files.newInputStream(file)) {
          in.read();
        } catch (IOException e) {
          unreadable.add(name + " (" + Failures.reason(e) + ")");
        }
      }
    }
    if (missing.size() == FILES.size()) {
      return "holds none of the nine model files (" + String.join(", ", FILES) + ")";
    }
    List<String> parts = new ArrayList<>();
    if (!missing.isEmpty()) parts.add("lacks " + String.join(", ", missing));
    if (!unreadable.isEmpty()) parts.add("cannot read " + String.join(", ", unreadable));
    return parts.isEmpty() ? null : String.join("; ", parts);
  }
}
