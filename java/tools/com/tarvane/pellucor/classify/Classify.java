package com.tarvane.pellucor.classify;

import android.content.res.AssetManager;
import com.tarvane.android.vision.imageclassification.Ternavox;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import javax.imageio.ImageIO;

/**
 * Classifies images through the library as an application would: JPEG files by path, other
 * images (PNG, BMP, GIF) decoded here and passed as B, G, R pixels. Prints, per image, the 26
 * labels with their confidences, best first.
 *
 * <p>Usage: Classify [--models DIR] IMAGE... The property pellucor.library names the built
 * libPellucor.so; pellucor.defaultModels the model directory used without --models.
 */
public final class Classify {
  private Classify() {}

  private static final String[] STATUS = {
    "ok", "bad arguments or thresholds", "model files missing or not loadable",
    "out of memory or a pipeline step failed", "not a decodable JPEG"
  };

  static String describe(int status) {
    return status >= 0 && status < STATUS.length ? STATUS[status] : "status " + status;
  }

  public static void main(String[] args) {
    String models = null;
    List<String> images = new ArrayList<>();
    for (int i = 0; i < args.length; ++i) {
      if (args[i].equals("--models") && i + 1 < args.length) models = args[++i];
      else if (args[i].startsWith("--")) usage("unknown option " + args[i]);
      else images.add(args[i]);
    }
    if (images.isEmpty()) usage("no image given");
    if (models == null) {
      models = System.getProperty("pellucor.defaultModels");
      if (models == null) usage("no model directory given");
      System.out.println("Models: " + models + " (generated fixture models, not trained ones:"
          + " the labels and confidences carry no meaning)");
    } else {
      System.out.println("Models: " + models);
    }
    System.load(new File(System.getProperty("pellucor.library", "libPellucor.so")).getAbsolutePath());

    Path dir = Paths.get(models).toAbsolutePath().normalize();
    Path root = dir.getParent() != null ? dir.getParent() : dir;
    int status = Ternavox.VQInit(new AssetManager(root.toString()), dir.getFileName().toString());
    if (status != 0) {
      System.err.println("cannot load the models of " + models + ": " + describe(status));
      System.exit(2);
    }
    System.out.println("Model version " + Ternavox.VQGetModelVersion());
    int failures = 0;
    for (String image : images) {
      String[] result = new String[Ternavox.RESULT_LENGTH];
      status = classify(image, result);
      System.out.println();
      System.out.println(image);
      if (status != 0) {
        System.out.println("  failed: " + describe(status));
        ++failures;
        continue;
      }
      for (int i = 0; i < 26; ++i) System.out.printf("  %-13s %s%n", result[i], result[26 + i]);
    }
    Ternavox.VQExit();
    System.exit(failures == 0 ? 0 : 1);
  }

  static void usage(String problem) {
    System.err.println(problem);
    System.err.println("usage: classify [--models DIR] IMAGE...");
    System.exit(64);
  }

  static boolean isJpeg(String path) {
    try (InputStream in = Files.newInputStream(Paths.get(path))) {
      byte[] head = in.readNBytes(3);
      return head.length == 3 && (head[0] & 0xff) == 0xff && (head[1] & 0xff) == 0xd8
          && (head[2] & 0xff) == 0xff;
    } catch (IOException e) {
      return path.toLowerCase().matches(".*\\.jpe?g");
    }
  }

  static int classify(String path, String[] result) {
    if (isJpeg(path)) return Ternavox.VQProcessJpeg(result, path);
    BufferedImage image;
    try {
      image = ImageIO.read(new File(path));
    } catch (IOException e) {
      image = null;
    }
    if (image == null) return 4;
    int w = image.getWidth();
    int h = image.getHeight();
    int[] argb = image.getRGB(0, 0, w, h, null, 0, w);
    byte[] bgr = new byte[3 * w * h];
    Ternavox.VQconvertARGBToBGR(bgr, argb, w, h);
    return Ternavox.VQProcess(bgr, w, h, 3, result);
  }
}
