package com.tarvane.pellucor.hosttest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;

import android.content.res.AssetManager;
import com.tarvane.android.vision.imageclassification.Ternavox;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.After;
import org.junit.BeforeClass;
import org.junit.Test;

/** Start-up and process calls from several Java threads at once. Each test starts not started. */
public final class ConcurrencyTests {
  private static Path models;

  /** Runs the calls on their own threads, released together; their results in order. */
  static <T> List<T> together(List<Callable<T>> calls) throws Exception {
    ExecutorService pool = Executors.newFixedThreadPool(calls.size());
    CyclicBarrier start = new CyclicBarrier(calls.size());
    try {
      List<Future<T>> futures = new ArrayList<>();
      for (Callable<T> c : calls) futures.add(pool.submit(() -> {
        start.await();
        return c.call();
      }));
      List<T> out = new ArrayList<>();
      for (Future<T> f : futures) out.add(f.get());
      return out;
    } finally {
      pool.shutdown();
    }
  }

  @BeforeClass
  public static void loadLibraryAndModels() throws Exception {
    Fixtures.loadLibrary();
    models = Fixtures.generated("concurrent");
  }

  /** Whatever a test leaves, even when it fails half-way, the next one starts not started. */
  @After
  public void exitLibrary() {
    Ternavox.VQExit();
  }

  @Test
  public void twoStartUpsAtOnceWalkTheDirectoryOnce() throws Exception {
    for (int round = 0; round < 5; ++round) {
      AssetManager assets = Fixtures.assets(models);
      int before = assets.directoryListings();
      List<Callable<Integer>> calls = new ArrayList<>();
      for (int t = 0; t < 2; ++t) calls.add(() -> Ternavox.VQInit(assets, "models"));
      assertEquals("statuses", List.of(0, 0), together(calls));
      assertEquals("walks", before + 1, assets.directoryListings());
      assertEquals("VQExit", 0, Ternavox.VQExit());
    }
  }

  @Test
  public void fourProcessCallsAtOnceGiveTheSequentialResults() throws Exception {
    assertEquals("VQInit", 0, StartupTests.init(models));
    final int w = 480, h = 360;
    List<String[]> sequential = new ArrayList<>();
    for (int t = 0; t < 4; ++t) {
      String[] result = Results.untouched(52);
      assertEquals("sequential " + t, 0, Ternavox.VQProcess(Images.pattern(w, h, t % 2 == 0 ? 1 : 3, t), w, h,
          t % 2 == 0 ? 1 : 3, result));
      sequential.add(result);
    }
    for (int round = 0; round < 3; ++round) {
      List<Callable<String[]>> calls = new ArrayList<>();
      for (int t = 0; t < 4; ++t) {
        final int seed = t;
        calls.add(() -> {
          String[] result = Results.untouched(52);
          int c = seed % 2 == 0 ? 1 : 3;
          int status = Ternavox.VQProcess(Images.pattern(w, h, c, seed), w, h, c, result);
          assertEquals("status", 0, status);
          return result;
        });
      }
      List<String[]> concurrent = together(calls);
      for (int t = 0; t < 4; ++t) assertArrayEquals("image " + t, sequential.get(t), concurrent.get(t));
    }
    assertEquals("VQExit", 0, Ternavox.VQExit());
  }
}
