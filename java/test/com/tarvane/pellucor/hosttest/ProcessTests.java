package com.tarvane.pellucor.hosttest;

import com.tarvane.android.vision.imageclassification.Ternavox;
import java.nio.file.Files;
import java.nio.file.Path;

/** VQProcess and VQProcessJpeg through the Java class, on a generated model directory. */
final class ProcessTests {
  private ProcessTests() {}

  static int process(byte[] px, int w, int h, int c, String[] result) {
    return Ternavox.VQProcess(px, w, h, c, result);
  }

  static void register(TestRunner r) {
    final Path[] models = new Path[1];
    r.add("process: start-up", () -> {
      models[0] = Fixtures.generated("process");
      Check.equal(0, StartupTests.init(models[0]), "VQInit");
    });
    r.add("process: grey and colour images", () -> {
      for (int c : new int[] {1, 3}) {
        String[] result = Results.untouched(60);
        Check.equal(0, process(Images.pattern(640, 480, c, 2), 640, 480, c, result), "channels " + c);
        Results.expectWellFormed(result, "channels " + c);
        String[] again = Results.untouched(60);
        Check.equal(0, process(Images.pattern(640, 480, c, 2), 640, 480, c, again), "again");
        Check.equal(result, again, "the same image gives the same result");
      }
    });
    r.add("process: bad sizes and channel counts", () -> {
      Object[][] cases = {{4, 8, 8, "channels 4"}, {2, 8, 8, "channels 2"}, {0, 8, 8, "channels 0"},
          {1, 0, 8, "width 0"}, {1, 8, -1, "height -1"}};
      for (Object[] c : cases) {
        String[] result = Results.untouched(52);
        Check.equal(1, process(new byte[256], (int) c[1], (int) c[2], (int) c[0], result), (String) c[3]);
        Results.expectUntouched(result, (String) c[3]);
      }
    });
    r.add("process: bad Java arrays", () -> {
      String[] shortResult = Results.untouched(51);
      Check.equal(1, process(new byte[64 * 48], 64, 48, 1, shortResult), "51 result elements");
      Results.expectUntouched(shortResult, "51 result elements");
      String[] result = Results.untouched(52);
      Check.equal(1, process(new byte[64 * 48 * 3 - 1], 64, 48, 3, result), "short pixels");
      Check.equal(1, process(null, 64, 48, 1, result), "null pixels");
      Check.equal(1, process(new byte[64 * 48], 64, 48, 1, null), "null result");
      Check.equal(1, process(new byte[16], 65536, 65536, 3, result), "size beyond 32 bits");
      int max = Integer.MAX_VALUE;
      Check.equal(1, process(new byte[4096], max, max, 3, result), "sides of 2^31 - 1");
      Check.equal(1, process(new byte[4096], max, max, 1, result), "grey sides of 2^31 - 1");
      Check.equal(1, Ternavox.VQProcessJpeg(null, "x.jpg"), "JPEG: null result");
      Check.equal(1, Ternavox.VQProcessJpeg(shortResult, "x.jpg"), "JPEG: 51 result elements");
      Check.equal(1, Ternavox.VQProcessJpeg(result, null), "JPEG: null path");
      Results.expectUntouched(result, "bad arrays");
      Results.expectUntouched(shortResult, "bad arrays");
    });
    r.add("process: JPEG files", () -> {
      Path dir = Fixtures.scratch();
      for (int[] size : new int[][] {{640, 480, 1}, {480, 640, 3}, {4000, 3000, 3}, {200, 150, 1}}) {
        Path jpeg = Images.jpeg(dir.resolve("image" + size[0] + "x" + size[1] + ".jpg"), size[0], size[1], size[2], 3);
        String[] result = Results.untouched(52);
        String what = size[0] + " x " + size[1];
        Check.equal(0, Ternavox.VQProcessJpeg(result, jpeg.toString()), what);
        Results.expectWellFormed(result, what);
      }
    });
    r.add("process: files that are not JPEGs", () -> {
      Path text = Fixtures.scratch().resolve("text.jpg");
      Fixtures.write(text, "not a JPEG");
      String[] result = Results.untouched(52);
      Check.equal(4, Ternavox.VQProcessJpeg(result, text.toString()), "text file");
      Check.equal(4, Ternavox.VQProcessJpeg(result, Fixtures.scratch().resolve("none.jpg").toString()), "missing");
      Check.equal(4, Ternavox.VQProcessJpeg(result, Fixtures.scratch().toString()), "directory");
      Path whole = Images.jpeg(Fixtures.scratch().resolve("whole.jpg"), 640, 480, 3, 5);
      byte[] bytes = Files.readAllBytes(whole);
      for (int length : new int[] {700, bytes.length * 4 / 10}) {
        Path cut = Files.write(Fixtures.scratch().resolve("cut.jpg"), java.util.Arrays.copyOf(bytes, length));
        Check.equal(4, Ternavox.VQProcessJpeg(result, cut.toString()), "cut to " + length + " bytes");
      }
      Results.expectUntouched(result, "not JPEG");
    });
    r.add("process: JPEG names beyond the 16-bit range, and U+0000", () -> {
      // The child names its files in UTF-8, whatever the locale of this run.
      ChildJvm child = ChildJvm.runWith(java.util.Map.of("LC_ALL", "C.UTF-8"), "jpegNames",
          models[0].toString());
      Check.equal("init 0\nplain 0\nsmile 0\nsame true\nzero 4\nuntouched true\n", child.out,
          "child " + child);
      Check.equal(1L, child.errLinesContaining(" I ICNative: Native QURAM DECODE FAILED"), "log " + child);
    });
    r.add("process: a missing JPEG logs the failed decode", () -> {
      ChildJvm child = ChildJvm.run("processJpeg", models[0].toString(),
          Fixtures.scratch().resolve("missing.jpg").toString());
      Check.isTrue(child.out.contains("init 0\njpeg 4\nuntouched"), "child " + child);
      Check.equal(1, child.errLinesContaining(" I ICNative: Native QURAM DECODE FAILED"), "log " + child);
    });
    r.add("process: thresholds without a colon", () -> {
      Path dir = Fixtures.copy(models[0], "colonless");
      Fixtures.write(dir.resolve("thresholds.txt"), "no values in this file\n");
      ChildJvm child = ChildJvm.run("initProcess", dir.toString());
      Check.equal("init 0\nprocess 1\n", child.out, "child " + child);
      Path second = Fixtures.copy(models[0], "colonless-second");
      Fixtures.write(second.resolve("thresholds_second.txt"), "");
      ChildJvm secondChild = ChildJvm.run("initProcess", second.toString());
      Check.equal("init 0\nprocess 1\n", secondChild.out, "child " + secondChild);
      Path pet = Fixtures.copy(models[0], "short-pet");
      Fixtures.write(pet.resolve("thresholds_for_pet.txt"), Fixtures.thresholdText(1f, 1f, 1f));
      ChildJvm petChild = ChildJvm.run("initProcess", pet.toString());
      Check.equal("init 0\nprocess 1\n", petChild.out, "child " + petChild);
      Path shortFirst = Fixtures.copy(models[0], "short-first");
      Fixtures.write(shortFirst.resolve("thresholds.txt"), Fixtures.thresholdText(Fixtures.filled(38, 0f)));
      ChildJvm shortChild = ChildJvm.run("initProcess", shortFirst.toString());
      Check.equal("init 0\nprocess 1\n", shortChild.out, "child " + shortChild);
    });
    r.add("process: the first start-up's first-pass thresholds stay", () -> {
      // The first directory lets every class pass the first pass, the second none; the
      // second-pass thresholds let every class pass in the first directory and none in the second.
      Path first = Fixtures.copy(models[0], "first");
      Fixtures.write(first.resolve("thresholds.txt"), Fixtures.thresholdText(Fixtures.filled(39, -1000f)));
      Fixtures.write(first.resolve("thresholds_second.txt"), Fixtures.thresholdText(Fixtures.filled(39, -1000f)));
      Path second = Fixtures.generated("second", "--seed", "9");
      Fixtures.write(second.resolve("thresholds.txt"), Fixtures.thresholdText(Fixtures.filled(39, 1000f)));
      Fixtures.write(second.resolve("thresholds_second.txt"), Fixtures.thresholdText(Fixtures.filled(39, 1000f)));
      ChildJvm both = ChildJvm.run("initProcess", first.toString(), second.toString());
      // The same as the second directory alone with the first one's "thresholds.txt".
      Path mixed = Fixtures.copy(second, "mixed");
      Files.copy(first.resolve("thresholds.txt"), mixed.resolve("thresholds.txt"),
          java.nio.file.StandardCopyOption.REPLACE_EXISTING);
      ChildJvm alone = ChildJvm.run("initProcess", mixed.toString());
      Check.isTrue(both.out.startsWith("init 0\nexit 0\ninit 0\nprocess 0\n"), "both " + both);
      Check.equal(alone.out.replace("init 0\nprocess 0\n", ""),
          both.out.replace("init 0\nexit 0\ninit 0\nprocess 0\n", ""), "results " + both + alone);
      // And not what the second directory gives on its own.
      ChildJvm secondAlone = ChildJvm.run("initProcess", second.toString());
      Check.isTrue(!secondAlone.out.equals(alone.out), "second alone " + secondAlone);
    });
    r.add("process: a face puts person first at 1.000000", () -> {
      // No class passes the first pass, so no rule meets "person"; a fresh JVM, because the
      // first start-up of a process sets the first-pass thresholds for good.
      Path faces = Fixtures.generated("faces", "--detectable-faces");
      Fixtures.write(faces.resolve("thresholds.txt"), Fixtures.thresholdText(Fixtures.filled(39, 1000f)));
      ChildJvm child = ChildJvm.run("face", faces.toString());
      Check.isTrue(child.out.startsWith("init 0\nface 0\nperson 1.000000\n"), "child " + child);
      Check.isTrue(child.out.contains("\nflat 0\n"), "child " + child);
      Check.isTrue(!child.out.contains("\nflat 0\nperson 1.000000\n"), "no face, no person first " + child);
    });
    r.add("process: exit", () -> Check.equal(0, Ternavox.VQExit(), "VQExit"));
  }
}
