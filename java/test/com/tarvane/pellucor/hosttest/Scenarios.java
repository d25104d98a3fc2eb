package com.tarvane.pellucor.hosttest;

import com.tarvane.android.vision.imageclassification.Ternavox;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;

/**
 * What a child JVM runs (see ChildJvm): arguments NAME ARGS. Each prints its statuses and results
 * on standard output for the parent to compare.
 */
final class Scenarios {
  private Scenarios() {}

  public static void main(String[] args) throws IOException {
    Fixtures.loadLibrary();
    System.exit(run(args[0], Arrays.copyOfRange(args, 1, args.length)));
  }

  static int init(String models) {
    Path dir = Paths.get(models);
    return Ternavox.VQInit(Fixtures.assets(dir), Fixtures.dirName(dir));
  }

  static void process(int seed) {
    String[] result = Results.untouched(52);
    int status = Ternavox.VQProcess(Images.pattern(400, 300, 1, seed), 400, 300, 1, result);
    System.out.println("process " + status);
    if (status == 0) System.out.print(Results.show(result));
  }

  /**
   * One JPEG under a plain name and under a name with U+1F600 (beyond the 16-bit range: a
   * surrogate pair in Java), then the plain name followed by U+0000 and more text.
   */
  static void jpegNames() throws IOException {
    Path plain = Images.jpeg(Fixtures.scratch().resolve("plain.jpg"), 400, 300, 3, 4);
    Path smile = Files.copy(plain, Fixtures.scratch().resolve("smile-\uD83D\uDE00.jpg"));
    String[] plainResult = Results.untouched(52);
    System.out.println("plain " + Ternavox.VQProcessJpeg(plainResult, plain.toString()));
    String[] smileResult = Results.untouched(52);
    System.out.println("smile " + Ternavox.VQProcessJpeg(smileResult, smile.toString()));
    System.out.println("same " + Arrays.equals(plainResult, smileResult));
    String[] zeroResult = Results.untouched(52);
    System.out.println("zero " + Ternavox.VQProcessJpeg(zeroResult, plain + "\u0000.png"));
    System.out.println("untouched " + Arrays.equals(zeroResult, Results.untouched(52)));
  }

  static int run(String name, String[] args) throws IOException {
    switch (name) {
      case "init": // DIR
        System.out.println("status " + init(args[0]));
        return 0;
      case "initProcess": // DIR...: start-up and exit on each but the last, then a process call
        for (int i = 0; i < args.length; ++i) {
          System.out.println("init " + init(args[i]));
          if (i + 1 < args.length) System.out.println("exit " + Ternavox.VQExit());
        }
        process(1);
        return 0;
      case "processJpeg": // DIR PATH
        System.out.println("init " + init(args[0]));
        String[] result = Results.untouched(52);
        System.out.println("jpeg " + Ternavox.VQProcessJpeg(result, args[1]));
        System.out.println(result[0]);
        return 0;
      case "jpegNames": // DIR
        System.out.println("init " + init(args[0]));
        jpegNames();
        return 0;
      case "face": // DIR: the detectable faces, then the same image without them
        System.out.println("init " + init(args[0]));
        for (String kind : new String[] {"face", "flat"}) {
          // Drawn at twice the size the detector sees them at, on the pipeline's 320 rows.
          final int w = 854, h = 640;
          byte[] image = new byte[w * h];
          java.util.Arrays.fill(image, (byte) 128);
          if (kind.equals("face")) {
            Images.drawFacePattern(image, w, h, 200, 200, 40);
            Images.drawFacePattern(image, w, h, 640, 440, 52);
          }
          String[] out = Results.untouched(52);
          System.out.println(kind + " " + Ternavox.VQProcess(image, w, h, 1, out));
          System.out.print(Results.show(out));
        }
        return 0;
      default:
        System.out.println("unknown scenario " + name);
        return 1;
    }
  }
}
