package com.tarvane.pellucor.hosttest;

import android.content.res.AssetManager;
import com.tarvane.android.vision.imageclassification.Ternavox;
import java.nio.file.Files;
import java.nio.file.Path;

/** VQInit, VQExit and VQGetModelVersion through the Java class. */
final class StartupTests {
  private StartupTests() {}

  static int init(Path models) {
    return Ternavox.VQInit(Fixtures.assets(models), Fixtures.dirName(models));
  }

  /** Asserts that the library is not initialised: a start-up walks the good directory again. */
  static void expectNotInitialised(Path good) {
    AssetManager assets = Fixtures.assets(good);
    int before = assets.directoryListings();
    Check.equal(0, Ternavox.VQInit(assets, Fixtures.dirName(good)), "start-up on the good directory");
    Check.equal(before + 1, assets.directoryListings(), "the good directory was walked");
    Check.equal(0, Ternavox.VQExit(), "VQExit");
  }

  /** A copy of the good directory with one file replaced. */
  static Path withFile(Path good, String name, String variant, byte[] contents) throws Exception {
    Path dir = Fixtures.copy(good, variant);
    Files.write(dir.resolve(name), contents);
    return dir;
  }

  static void register(TestRunner r) {
    final Path[] goodDir = new Path[1];
    r.add("start-up: version before start-up", () ->
        Check.equal("1.5.1", Ternavox.VQGetModelVersion(), "version"));
    r.add("start-up: exit without start-up", () -> {
      Check.equal(0, Ternavox.VQExit(), "VQExit");
      Check.equal(0, Ternavox.VQExit(), "VQExit again");
    });
    r.add("start-up: generated directory", () -> {
      goodDir[0] = Fixtures.generated("good");
      Check.equal(0, init(goodDir[0]), "VQInit");
      Check.equal("1.5.1", Ternavox.VQGetModelVersion(), "version");
      Check.equal(0, Ternavox.VQExit(), "VQExit");
    });
    r.add("start-up: second VQInit returns at once", () -> {
      Path good = goodDir[0];
      Check.equal(0, init(good), "first");
      Path other = Fixtures.copy(good, "other");
      AssetManager otherAssets = Fixtures.assets(other);
      Check.equal(0, Ternavox.VQInit(otherAssets, "models"), "second");
      Check.equal(0, otherAssets.directoryListings(), "nothing read");
      Check.equal(0, Ternavox.VQInit(null, null), "null arguments while initialised");
      Check.equal(0, Ternavox.VQInit(otherAssets, "no such directory"), "missing directory while initialised");
      Check.equal(0, Ternavox.VQExit(), "VQExit");
    });
    r.add("start-up: nine files and others", () -> {
      Path dir = Fixtures.copy(goodDir[0], "extras");
      Fixtures.write(dir.resolve("README.txt"), "a: 1\n");
      Fixtures.write(dir.resolve("thresholds.txt.orig"), "x: 5\n");
      Files.createDirectories(dir.resolve("Codebook"));
      Check.equal(0, init(dir), "VQInit");
      Check.equal(0, Ternavox.VQExit(), "VQExit");
    });
    r.add("start-up: null or missing arguments", () -> {
      Path good = goodDir[0];
      Check.equal(2, Ternavox.VQInit(null, "models"), "null asset manager");
      Check.equal(2, Ternavox.VQInit(Fixtures.assets(good), null), "null directory name");
      Check.equal(2, Ternavox.VQInit(new AssetManager(null), "models"), "asset manager without directory");
      Check.equal(2, Ternavox.VQInit(Fixtures.assets(good), "no such directory"), "missing directory");
      Check.equal(2, Ternavox.VQInit(Fixtures.assets(good), "models/Codebook.db"), "a file, not a directory");
      expectNotInitialised(good);
    });
    r.add("start-up: a missing file", () -> {
      for (String name : Fixtures.MODEL_FILES) {
        Path dir = Fixtures.copy(goodDir[0], "without-" + name);
        Files.delete(dir.resolve(name));
        Check.equal(2, init(dir), "VQInit without " + name);
        expectNotInitialised(goodDir[0]);
      }
    });
    r.add("start-up: names differing in letter case", () -> {
      Path dir = Fixtures.copy(goodDir[0], "lettercase");
      Files.move(dir.resolve("Codebook.db"), dir.resolve("codebook.db"));
      Check.equal(2, init(dir), "only codebook.db");
      expectNotInitialised(goodDir[0]);
      Files.copy(dir.resolve("codebook.db"), dir.resolve("Codebook.db"));
      Check.equal(0, init(dir), "both names");
      Check.equal(0, Ternavox.VQExit(), "VQExit");
    });
    r.add("start-up: asset paths longer than 98 characters are cut", () -> {
      // The longest name is "ClassifierModel_pre.db" (22): 75 + 1 + 22 = 98 characters fit.
      for (int length : new int[] {75, 76, 120}) {
        Path root = Fixtures.scratch().resolve("long" + length);
        String name = "d".repeat(length);
        Files.createDirectories(root);
        Path dir = root.resolve(name);
        Files.move(Fixtures.copy(goodDir[0], "long-src" + length), dir);
        int expect = length <= 75 ? 0 : 2;
        Check.equal(expect, Ternavox.VQInit(new AssetManager(root.toString()), name), "length " + length);
        if (expect == 0) Check.equal(0, Ternavox.VQExit(), "VQExit");
        else expectNotInitialised(goodDir[0]);
      }
    });
    r.add("start-up: shapes that do not fit each other", () -> {
      Path good = goodDir[0];
      int[] codebook = Fixtures.shapeOf(good.resolve("Codebook.db"));
      int k = codebook[0], d = codebook[1];
      float[] bias39 = Fixtures.filled(39, 0.1f);
      Object[][] cases = {
        {"DimensionReduction.db", Fixtures.matrixFile(127, d, null), "127 reduction rows"},
        {"DimensionReduction.db", Fixtures.matrixFile(128, d + 1, null), "reduction wider than the codebook"},
        {"Codebook.db", Fixtures.matrixFile(k, d - 1, null), "codebook narrower than the reduction"},
        {"ClassifierModel.db", Fixtures.matrixFile(5 * k * d - 1, 39, bias39), "classifier rows"},
        {"ClassifierModel.db", Fixtures.matrixFile(5 * k * d, 38, Fixtures.filled(38, 0f)), "38 classes"},
        {"ClassifierModel.db", Fixtures.matrixFile(5 * k * d, 39, Fixtures.filled(38, 0f)), "38 biases"},
        {"ClassifierModel_pre.db", Fixtures.matrixFile(k * d + 1, 3, Fixtures.filled(3, 0f)), "pre-classifier rows"},
        {"ClassifierModel_pre.db", Fixtures.matrixFile(k * d, 2, Fixtures.filled(2, 0f)), "two pre-classes"},
        {"ClassifierModel_pre.db", Fixtures.matrixFile(k * d, 4, Fixtures.filled(3, 0f)), "pre-classifier biases"},
        {"threshold_pre.txt", Fixtures.thresholdText(0.5f, 0.5f).getBytes(
            java.nio.charset.StandardCharsets.UTF_8), "two pre-classifier thresholds"},
        {"FaceDetectionModel.db", java.util.Arrays.copyOf(
            Files.readAllBytes(good.resolve("FaceDetectionModel.db")), 4000), "truncated face model"},
      };
      int i = 0;
      for (Object[] c : cases) {
        Path dir = withFile(good, (String) c[0], "shape" + i++, (byte[]) c[1]);
        Check.equal(2, init(dir), (String) c[2]);
        expectNotInitialised(good);
      }
      // Wider pre-classifiers and matching shapes of another size are fine.
      Path wide = withFile(good, "ClassifierModel_pre.db", "shape-wide",
          Fixtures.matrixFile(k * d, 5, Fixtures.filled(5, -1f)));
      Check.equal(0, init(wide), "five pre-classes");
      Check.equal(0, Ternavox.VQExit(), "VQExit");
    });
    r.add("start-up: truncated matrix files", () -> {
      String[] names = {"Codebook.db", "DimensionReduction.db", "ClassifierModel.db", "ClassifierModel_pre.db"};
      int i = 0;
      for (String name : names) {
        byte[] whole = Files.readAllBytes(goodDir[0].resolve(name));
        Path dir = withFile(goodDir[0], name, "cut" + i++, java.util.Arrays.copyOf(whole, whole.length - 1));
        Check.equal(2, init(dir), "truncated " + name);
        expectNotInitialised(goodDir[0]);
      }
    });
    r.add("start-up: empty pre-classifier logs Asset_Read failed", () -> {
      Path dir = withFile(goodDir[0], "ClassifierModel_pre.db", "pre-zero-rows",
          Fixtures.matrixFile(0, 3, Fixtures.filled(3, 0f)));
      ChildJvm child = ChildJvm.run("init", dir.toString());
      Check.equal("status 2", child.out.trim(), "child " + child);
      Check.equal(1, child.errLinesContaining(" I ICNative: Asset_Read failed"), "log lines " + child);
      // Other failures are not logged.
      Path missing = Fixtures.copy(goodDir[0], "quiet-missing");
      Files.delete(missing.resolve("Codebook.db"));
      ChildJvm quiet = ChildJvm.run("init", missing.toString());
      Check.equal("status 2", quiet.out.trim(), "child " + quiet);
      Check.equal(0, quiet.errLinesContaining("ICNative"), "log lines " + quiet);
    });
  }
}
