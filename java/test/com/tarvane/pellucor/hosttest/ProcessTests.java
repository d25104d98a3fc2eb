package com.tarvane.pellucor.hosttest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import com.tarvane.android.vision.imageclassification.Ternavox;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.After;
import org.junit.Before;
import org.junit.BeforeClass;
import org.junit.Test;

/**
 * VQProcess and VQProcessJpeg through the Java class, on a generated model directory: each test
 * runs started up on it, and leaves the library not started.
 */
public final class ProcessTests {
  private static Path models;

  static int process(byte[] px, int w, int h, int c, String[] result) {
    return Ternavox.VQProcess(px, w, h, c, result);
  }

  @BeforeClass
  public static void loadLibraryAndModels() throws Exception {
    Fixtures.loadLibrary();
    models = Fixtures.generated("process");
  }

  @Before
  public void startUp() {
    assertEquals("VQInit", 0, StartupTests.init(models));
  }

  /** Runs after a failed test or start-up too, so that the next test starts clean. */
  @After
  public void exitLibrary() {
    assertEquals("VQExit", 0, Ternavox.VQExit());
  }

  @Test
  public void greyAndColourImagesGiveWellFormedRepeatableResults() {
    for (int c : new int[] {1, 3}) {
      String[] result = Results.untouched(60);
      assertEquals("channels " + c, 0, process(Images.pattern(640, 480, c, 2), 640, 480, c, result));
      Results.expectWellFormed(result, "channels " + c);
      String[] again = Results.untouched(60);
      assertEquals("again", 0, process(Images.pattern(640, 480, c, 2), 640, 480, c, again));
      assertArrayEquals("the same image gives the same result", result, again);
    }
  }

  @Test
  public void badSizesAndChannelCountsAreRefused() {
    Object[][] cases = {{4, 8, 8, "channels 4"}, {2, 8, 8, "channels 2"}, {0, 8, 8, "channels 0"},
        {1, 0, 8, "width 0"}, {1, 8, -1, "height -1"}};
    for (Object[] c : cases) {
      String[] result = Results.untouched(52);
      assertEquals((String) c[3], 1, process(new byte[256], (int) c[1], (int) c[2], (int) c[0], result));
      Results.expectUntouched(result, (String) c[3]);
    }
  }

  @Test
  public void badJavaArraysAreRefused() {
    String[] shortResult = Results.untouched(51);
    assertEquals("51 result elements", 1, process(new byte[64 * 48], 64, 48, 1, shortResult));
    Results.expectUntouched(shortResult, "51 result elements");
    String[] result = Results.untouched(52);
    assertEquals("short pixels", 1, process(new byte[64 * 48 * 3 - 1], 64, 48, 3, result));
    assertEquals("null pixels", 1, process(null, 64, 48, 1, result));
    assertEquals("null result", 1, process(new byte[64 * 48], 64, 48, 1, null));
    assertEquals("size beyond 32 bits", 1, process(new byte[16], 65536, 65536, 3, result));
    int max = Integer.MAX_VALUE;
    assertEquals("sides of 2^31 - 1", 1, process(new byte[4096], max, max, 3, result));
    assertEquals("grey sides of 2^31 - 1", 1, process(new byte[4096], max, max, 1, result));
    assertEquals("JPEG: null result", 1, Ternavox.VQProcessJpeg(null, "x.jpg"));
    assertEquals("JPEG: 51 result elements", 1, Ternavox.VQProcessJpeg(shortResult, "x.jpg"));
    assertEquals("JPEG: null path", 1, Ternavox.VQProcessJpeg(result, null));
    Results.expectUntouched(result, "bad arrays");
    Results.expectUntouched(shortResult, "bad arrays");
  }

  @Test
  public void jpegFilesGiveWellFormedResults() throws Exception {
    Path dir = Fixtures.scratch();
    for (int[] size : new int[][] {{640, 480, 1}, {480, 640, 3}, {4000, 3000, 3}, {200, 150, 1}}) {
      Path jpeg = Images.jpeg(dir.resolve("image" + size[0] + "x" + size[1] + ".jpg"), size[0], size[1], size[2], 3);
      String[] result = Results.untouched(52);
      String what = size[0] + " x " + size[1];
      assertEquals(what, 0, Ternavox.VQProcessJpeg(result, jpeg.toString()));
      Results.expectWellFormed(result, what);
    }
  }

  @Test
  public void filesThatAreNotJpegsAreRefused() throws Exception {
    Path text = Fixtures.scratch().resolve("text.jpg");
    Fixtures.write(text, "not a JPEG");
    String[] result = Results.untouched(52);
    assertEquals("text file", 4, Ternavox.VQProcessJpeg(result, text.toString()));
    assertEquals("missing", 4, Ternavox.VQProcessJpeg(result, Fixtures.scratch().resolve("none.jpg").toString()));
    assertEquals("directory", 4, Ternavox.VQProcessJpeg(result, Fixtures.scratch().toString()));
    Path whole = Images.jpeg(Fixtures.scratch().resolve("whole.jpg"), 640, 480, 3, 5);
    byte[] bytes = Files.readAllBytes(whole);
    for (int length : new int[] {700, bytes.length * 4 / 10}) {
      Path cut = Files.write(Fixtures.scratch().resolve("cut.jpg"), java.util.Arrays.copyOf(bytes, length));
      assertEquals("cut to " + length + " bytes", 4, Ternavox.VQProcessJpeg(result, cut.toString()));
    }
    Results.expectUntouched(result, "not JPEG");
  }

  @Test
  public void jpegNamesBeyond16BitsWorkAndNamesWithU0000AreRefused() throws Exception {
    // The child names its files in UTF-8, whatever the locale of this run.
    ChildJvm child = ChildJvm.runWith(java.util.Map.of("LC_ALL", "C.UTF-8"), "jpegNames",
        models.toString());
    assertEquals("child " + child, "init 0\nplain 0\nsmile 0\nsame true\nzero 4\nuntouched true\n",
        child.out);
    assertEquals("log " + child, 1L, child.errLinesContaining(" I ICNative: Native QURAM DECODE FAILED"));
  }

  @Test
  public void missingJpegLogsTheFailedDecode() throws Exception {
    ChildJvm child = ChildJvm.run("processJpeg", models.toString(),
        Fixtures.scratch().resolve("missing.jpg").toString());
    assertTrue("child " + child, child.out.contains("init 0\njpeg 4\nuntouched"));
    assertEquals("log " + child, 1, child.errLinesContaining(" I ICNative: Native QURAM DECODE FAILED"));
  }

  @Test
  public void thresholdFilesWithoutAColonOrTooFewValuesFailProcessing() throws Exception {
    Path dir = Fixtures.copy(models, "colonless");
    Fixtures.write(dir.resolve("thresholds.txt"), "no values in this file\n");
    ChildJvm child = ChildJvm.run("initProcess", dir.toString());
    assertEquals("child " + child, "init 0\nprocess 1\n", child.out);
    Path second = Fixtures.copy(models, "colonless-second");
    Fixtures.write(second.resolve("thresholds_second.txt"), "");
    ChildJvm secondChild = ChildJvm.run("initProcess", second.toString());
    assertEquals("child " + secondChild, "init 0\nprocess 1\n", secondChild.out);
    Path pet = Fixtures.copy(models, "short-pet");
    Fixtures.write(pet.resolve("thresholds_for_pet.txt"), Fixtures.thresholdText(1f, 1f, 1f));
    ChildJvm petChild = ChildJvm.run("initProcess", pet.toString());
    assertEquals("child " + petChild, "init 0\nprocess 1\n", petChild.out);
    Path shortFirst = Fixtures.copy(models, "short-first");
    Fixtures.write(shortFirst.resolve("thresholds.txt"), Fixtures.thresholdText(Fixtures.filled(38, 0f)));
    ChildJvm shortChild = ChildJvm.run("initProcess", shortFirst.toString());
    assertEquals("child " + shortChild, "init 0\nprocess 1\n", shortChild.out);
  }

  @Test
  public void theFirstStartUpsFirstPassThresholdsStay() throws Exception {
    // The first directory lets every class pass the first pass, the second none; the
    // second-pass thresholds let every class pass in the first directory and none in the second.
    Path first = Fixtures.copy(models, "first");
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
    assertTrue("both " + both, both.out.startsWith("init 0\nexit 0\ninit 0\nprocess 0\n"));
    assertEquals("results " + both + alone, alone.out.replace("init 0\nprocess 0\n", ""),
        both.out.replace("init 0\nexit 0\ninit 0\nprocess 0\n", ""));
    // And not what the second directory gives on its own.
    ChildJvm secondAlone = ChildJvm.run("initProcess", second.toString());
    assertNotEquals("second alone " + secondAlone, alone.out, secondAlone.out);
  }

  @Test
  public void aFacePutsPersonFirstAtOne() throws Exception {
    // No class passes the first pass, so no rule meets "person"; a fresh JVM, because the
    // first start-up of a process sets the first-pass thresholds for good.
    Path faces = Fixtures.generated("faces", "--detectable-faces");
    Fixtures.write(faces.resolve("thresholds.txt"), Fixtures.thresholdText(Fixtures.filled(39, 1000f)));
    ChildJvm child = ChildJvm.run("face", faces.toString());
    assertTrue("child " + child, child.out.startsWith("init 0\nface 0\nperson 1.000000\n"));
    assertTrue("child " + child, child.out.contains("\nflat 0\n"));
    assertFalse("no face, no person first " + child, child.out.contains("\nflat 0\nperson 1.000000\n"));
  }
}
