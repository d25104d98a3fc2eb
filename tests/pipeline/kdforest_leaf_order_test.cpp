// The pick of the smallest leaf bounds against a sort. The searches themselves, those that fall
// back to the heap included, are checked against the model in kdforest_search_model_test.
#include "kdforest_leaf_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>


namespace {

struct PickBuffers {
  std::vector<uint32_t> candidates, partition, picked;
  _VlKDLeafOrder order{};
  explicit PickBuffers(uint32_t n) : candidates(n), partition(2 * n), picked(n) {
    order.candidates = candidates.data();
    order.partition = partition.data();
    order.picked = picked.data();
  }
};

TEST(KDForestLeafOrder, PickTakesTheSmallestKeysOrReportsATieAtTheBoundary) {
  std::mt19937 gen(3);
  for (uint32_t n : {2u, 3u, 15u, 16u, 17u, 64u, 128u, 300u}) {
    for (int pattern = 0; pattern < 6; ++pattern) {
      std::vector<uint64_t> keys(n);
      for (uint32_t i = 0; i < n; ++i) {
        switch (pattern) {
          case 0: keys[i] = gen(); break;                 // distinct (almost surely)
          case 1: keys[i] = gen() % 3; break;             // three values
          case 2: keys[i] = 7; break;                     // all equal
          case 3: keys[i] = i; break;                     // ascending
          case 4: keys[i] = n - i; break;                 // descending
          default: keys[i] = (gen() % 4 == 0) ? 5 : gen() % 1000; break;  // a repeated value
        }
      }
      std::vector<uint64_t> sorted = keys;
      std::sort(sorted.begin(), sorted.end());
      for (uint32_t k = 1; k < n; k += std::max<uint32_t>(1, n / 9)) {
        PickBuffers b(n);
        const bool picked = vl_kdforest_pick_smallest(b.order, keys.data(), n, k);
        ASSERT_EQ(picked, sorted[k - 1] < sorted[k]) << n << " keys, pattern " << pattern << ", k " << k;
        if (!picked) continue;
        std::vector<uint32_t> got(b.picked.begin(), b.picked.begin() + k);
        std::sort(got.begin(), got.end());
        ASSERT_EQ(std::unique(got.begin(), got.end()), got.end());
        for (uint32_t i : got) ASSERT_LT(keys[i], sorted[k]) << n << " keys, k " << k;
      }
    }
  }
}

}  // namespace
