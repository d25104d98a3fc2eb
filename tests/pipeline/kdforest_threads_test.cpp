/*
 * Builds the same eight forests in turn and then on two threads at once, and requires equal trees,
 * which would fail if builds shared generator state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kdforest.h"
#include "kdforest_test_helpers.h"
#include "support/random_data.h"

namespace {

constexpr uint32_t kDim = 8;
constexpr uint32_t kPoints = 3000;  // the root samples, so every split dimension is drawn
constexpr int kForests = 4;

std::vector<float> dataset(int i) { return testsupport::randomFloats(kPoints * kDim, 40 + i); }

TEST(KDForestThreads, ForestsBuiltAtTheSameTimeEqualForestsBuiltInTurn) {
  std::vector<std::vector<float>> data;
  for (int i = 0; i < 2 * kForests; ++i) data.push_back(dataset(i));
  std::vector<_VlKDForest*> sequential;
  for (int i = 0; i < 2 * kForests; ++i) sequential.push_back(kdtest::builtForest(data[i], kDim, 3));

  std::vector<_VlKDForest*> concurrent(2 * kForests, nullptr);
  std::atomic<int> ready{0};
  // Both threads spin until the other has arrived, so that their builds overlap.
  auto work = [&](int thread) {
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    // Each thread creates its next forest while the other is building one.
    for (int j = 0; j < kForests; ++j) {
      // Thread 0 takes the even slots and thread 1 the odd ones, so neither the datasets nor the
      // result vector need a lock.
      const int i = 2 * j + thread;
      _VlKDForest* f = vl_kdforest_new(VL_TYPE_FLOAT, kDim, 3, VlDistanceL2);
      vl_kdforest_build(f, kPoints, data[i].data());
      concurrent[i] = f;
    }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  // Read only after both joins. A failed build shows up here as a differing node count.
  for (int i = 0; i < 2 * kForests; ++i) {
    kdtest::expectSameTrees(sequential[i], concurrent[i]);
    vl_kdforest_delete(sequential[i]);
    vl_kdforest_delete(concurrent[i]);
  }
}

}  // namespace
