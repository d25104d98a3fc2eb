package com.tarvane.pellucor.hosttest;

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

/** Start-up and process calls from several Java threads at once. */
final class ConcurrencyTests {
  private ConcurrencyTests() {}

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

  static void register(TestRunner r) {
    final Path[] models = new Path[1];
    r.add("concurrency: two start-ups at once walk the directory once", () -> {
      models[0] = Fixtures.generated("concurrent");
      for (int round = 0; round < 5; ++round) {
        AssetManager assets = Fixtures.assets(models[0]);
        int before = assets.directoryListings();
        List<Callable<Integer>> calls = new ArrayList<>();
        for (int t = 0; t < 2; ++t) calls.add(() -> Ternavox.VQInit(assets, "models"));
        Check.equal(List.of(0, 0), together(calls), "statuses");
        Check.equal(before + 1, assets.directoryListings(), "walks");
        if (round + 1 < 5) Check.equal(0, Ternavox.VQExit(), "VQExit");
      }
    });
    r.add("concurrency: four process calls at once give the sequential results", () -> {
      final int w = 480, h = 360;
      List<String[]> sequential = new ArrayList<>();
      for (int t = 0; t < 4; ++t) {
        String[] result = Results.untouched(52);
        Check.equal(0, Ternavox.VQProcess(Images.pattern(w, h, t % 2 == 0 ? 1 : 3, t), w, h,
            t % 2 == 0 ? 1 : 3, result), "sequential " + t);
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
            Check.equal(0, status, "status");
            return result;
          });
        }
        List<String[]> concurrent = together(calls);
        for (int t = 0; t < 4; ++t) Check.equal(sequential.get(t), concurrent.get(t), "image " + t);
      }
      Check.equal(0, Ternavox.VQExit(), "VQExit");
    });
  }
}
