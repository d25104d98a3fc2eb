package com.tarvane.pellucor.hosttest;

import static org.junit.Assert.assertEquals;

import android.content.res.AssetManager;
import com.tarvane.android.vision.imageclassification.Ternavox;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.After;
import org.junit.BeforeClass;
import org.junit.Test;

/** VQInit, VQExit and VQGetModelVersion through the Java class. Each test starts not started. */
public final class StartupTests {
  private static Path good;

  static int init(Path models) {
    return Ternavox.VQInit(Fixtures.assets(models), Fixtures.dirName(models));
  }

  /** Asserts that the library is not initialised: a start-up walks the good directory again. */
  static void expectNotInitialised(Path good) {
    AssetManager assets = Fixtures.assets(good);
    int before = assets.directoryListings();
    assertEquals("start-up on the good directory", 0, Ternavox.VQInit(assets, Fixtures.dirName(good)));
    assertEquals("the good directory was walked", before + 1, assets.directoryListings());
    assertEquals("VQExit", 0, Ternavox.VQExit());
  }

  /** A copy of the good directory with one file replaced. */
  static Path withFile(Path good, String name, String variant, byte[] contents) throws Exception {
    Path dir = Fixtures.copy(good, variant);
    Files.write(dir.resolve(name), contents);
    return dir;
  }

  @BeforeClass
  public static void loadLibraryAndModels() throws Exception {
    Fixtures.loadLibrary();
    good = Fixtures.generated("good");
  }

  /** Whatever a test leaves, even when it fails half-way, the next one starts not started. */
  @After
  public void exitLibrary() {
    Ternavox.VQExit();
  }

  @Test
  public void versionIsKnownBeforeStartUp() {
    assertEquals("version", "1.5.1", Ternavox.VQGetModelVersion());
  }

  @Test
  public void exitWithoutStartUpSucceeds() {
    assertEquals("VQExit", 0, Ternavox.VQExit());
    assertEquals("VQExit again", 0, Ternavox.VQExit());
  }

  @Test
  public void generatedDirectoryStartsUp() {
    assertEquals("VQInit", 0, init(good));
    assertEquals("version", "1.5.1", Ternavox.VQGetModelVersion());
    assertEquals("VQExit", 0, Ternavox.VQExit());
  }

  @Test
  public void secondStartUpReturnsAtOnce() throws Exception {
    assertEquals("first", 0, init(good));
    Path other = Fixtures.copy(good, "other");
    AssetManager otherAssets = Fixtures.assets(other);
    assertEquals("second", 0, Ternavox.VQInit(otherAssets, "models"));
    assertEquals("nothing read", 0, otherAssets.directoryListings());
    assertEquals("null arguments while initialised", 0, Ternavox.VQInit(null, null));
    assertEquals("missing directory while initialised", 0, Ternavox.VQInit(otherAssets, "no such directory"));
    assertEquals("VQExit", 0, Ternavox.VQExit());
  }

  @Test
  public void otherFilesBesideTheNineAreIgnored() throws Exception {
    Path dir = Fixtures.copy(good, "extras");
    Fixtures.write(dir.resolve("README.txt"), "a: 1\n");
    Fixtures.write(dir.resolve("thresholds.txt.orig"), "x: 5\n");
    Files.createDirectories(dir.resolve("Codebook"));
    assertEquals("VQInit", 0, init(dir));
    assertEquals("VQExit", 0, Ternavox.VQExit());
  }

  @Test
  public void nullOrMissingArgumentsAreRefused() {
    assertEquals("null asset manager", 2, Ternavox.VQInit(null, "models"));
    assertEquals("null directory name", 2, Ternavox.VQInit(Fixtures.assets(good), null));
    assertEquals("asset manager without directory", 2, Ternavox.VQInit(new AssetManager(null), "models"));
    assertEquals("missing directory", 2, Ternavox.VQInit(Fixtures.assets(good), "no such directory"));
    assertEquals("a file, not a directory", 2, Ternavox.VQInit(Fixtures.assets(good), "models/Codebook.db"));
    expectNotInitialised(good);
  }

  @Test
  public void eachMissingFileIsRefused() throws Exception {
    for (String name : Fixtures.MODEL_FILES) {
      Path dir = Fixtures.copy(good, "without-" + name);
      Files.delete(dir.resolve(name));
      assertEquals("VQInit without " + name, 2, init(dir));
      expectNotInitialised(good);
    }
  }

  @Test
  public void namesDifferingInLetterCaseDoNotMatch() throws Exception {
    Path dir = Fixtures.copy(good, "lettercase");
    Files.move(dir.resolve("Codebook.db"), dir.resolve("codebook.db"));
    assertEquals("only codebook.db", 2, init(dir));
    expectNotInitialised(good);
    Files.copy(dir.resolve("codebook.db"), dir.resolve("Codebook.db"));
    assertEquals("both names", 0, init(dir));
    assertEquals("VQExit", 0, Ternavox.VQExit());
  }

  @Test
  public void assetPathsLongerThan98CharactersAreCut() throws Exception {
    // The longest name is "ClassifierModel_pre.db" (22): 75 + 1 + 22 = 98 characters fit.
    for (int length : new int[] {75, 76, 120}) {
      Path root = Fixtures.scratch().resolve("long" + length);
      String name = "d".repeat(length);
      Files.createDirectories(root);
      Path dir = root.resolve(name);
      Files.move(Fixtures.copy(good, "long-src" + length), dir);
      int expect = length <= 75 ? 0 : 2;
      assertEquals("length " + length, expect, Ternavox.VQInit(new AssetManager(root.toString()), name));
      if (expect == 0) assertEquals("VQExit", 0, Ternavox.VQExit());
      else expectNotInitialised(good);
    }
  }

  @Test
  public void shapesThatDoNotFitEachOtherAreRefused() throws Exception {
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
      assertEquals((String) c[2], 2, init(dir));
      expectNotInitialised(good);
    }
    // Wider pre-classifiers and matching shapes of another size are fine.
    Path wide = withFile(good, "ClassifierModel_pre.db", "shape-wide",
        Fixtures.matrixFile(k * d, 5, Fixtures.filled(5, -1f)));
    assertEquals("five pre-classes", 0, init(wide));
    assertEquals("VQExit", 0, Ternavox.VQExit());
  }

  @Test
  public void truncatedMatrixFilesAreRefused() throws Exception {
    String[] names = {"Codebook.db", "DimensionReduction.db", "ClassifierModel.db", "ClassifierModel_pre.db"};
    int i = 0;
    for (String name : names) {
      byte[] whole = Files.readAllBytes(good.resolve(name));
      Path dir = withFile(good, name, "cut" + i++, java.util.Arrays.copyOf(whole, whole.length - 1));
      assertEquals("truncated " + name, 2, init(dir));
      expectNotInitialised(good);
    }
  }

  @Test
  public void emptyPreClassifierLogsAssetReadFailed() throws Exception {
    Path dir = withFile(good, "ClassifierModel_pre.db", "pre-zero-rows",
        Fixtures.matrixFile(0, 3, Fixtures.filled(3, 0f)));
    ChildJvm child = ChildJvm.run("init", dir.toString());
    assertEquals("child " + child, "status 2", child.out.trim());
    assertEquals("log lines " + child, 1, child.errLinesContaining(" I ICNative: Asset_Read failed"));
    // Other failures are not logged.
    Path missing = Fixtures.copy(good, "quiet-missing");
    Files.delete(missing.resolve("Codebook.db"));
    ChildJvm quiet = ChildJvm.run("init", missing.toString());
    assertEquals("child " + quiet, "status 2", quiet.out.trim());
    assertEquals("log lines " + quiet, 0, quiet.errLinesContaining("ICNative"));
  }
}
