// The search against a model written from the definition of best-bin-first: the same
// neighbours, comparisons, visited nodes, early stops and queue size for every query, over
// forests with tied values (small integers), NaN queries, several trees and neighbour counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kdforest.h"
#include "kdforest_test_helpers.h"

namespace {

using kdtest::ForestPtr;

// A subtree still to be searched, with a lower bound on the squared distance from the query to any
// point in it.
struct ModelState {
  uint32_t tree;
  uint32_t node;
  double bound;
};

// The three heaps' rules: strictly better moves up; sift-down picks the left child only when it
// is strictly better than the right one.
template <class T, class Better>
void modelPush(std::vector<T>& heap, const T& e, Better better) {
  heap.push_back(e);
  size_t i = heap.size() - 1;
  while (i > 0 && better(heap[i], heap[(i - 1) / 2])) {
    std::swap(heap[i], heap[(i - 1) / 2]);
    i = (i - 1) / 2;
  }
}

// The size is passed apart from the vector's own, so the final sort in modelQuery can shrink the
// heap while the removed elements stay behind it.
template <class T, class Better>
void modelSiftDown(std::vector<T>& heap, size_t size, Better better) {
  size_t i = 0;
  for (;;) {
    const size_t l = 2 * i + 1, r = l + 1;
    if (l >= size) return;
    size_t pick = l;
    // A comparison with NaN is false, so a NaN in either child picks the right one. Turning the
    // test round would change both ties and NaN cases.
    if (r < size) pick = better(heap[l], heap[r]) ? l : r;
    if (!better(heap[pick], heap[i])) return;
    std::swap(heap[pick], heap[i]);
    i = pick;
  }
}

struct ModelResult {
  std::vector<_VlKDForestNeighbor> neighbors;
  uint32_t comparisons = 0, visited = 0, earlyStops = 0, queueSize = 0;
};

// Queues every root at bound 0, then repeatedly takes the smallest bound and walks down to one
// leaf, queuing the other child at each split. The marks in compared are shared by all trees, so a
// point met again in another tree costs no comparison.
ModelResult modelQuery(const _VlKDForest* f, const float* q, uint32_t k) {
  const uint32_t budget = f->maxNumComparisons;
  auto byBound = [](const ModelState& a, const ModelState& b) { return a.bound < b.bound; };
  // Puts the farthest neighbour on top, so found[0] is the one to beat and to replace.
  auto byDistance = [](const _VlKDForestNeighbor& a, const _VlKDForestNeighbor& b) {
    return a.distance > b.distance;
  };
  ModelResult r;
  std::vector<ModelState> queue;
  std::vector<_VlKDForestNeighbor> found;
  std::vector<bool> compared(f->numData, false);
  for (uint32_t t = 0; t < f->numTrees; ++t) modelPush(queue, ModelState{t, 0, 0.0}, byBound);
  while (budget == 0 || r.comparisons < budget) {
    if (queue.empty()) break;
    // The last element goes to the top and sinks from there. Which of several equal bounds comes
    // next depends on these exact moves, and with a budget so does the result.
    std::swap(queue.front(), queue.back());
    const ModelState s = queue.back();
    queue.pop_back();
    modelSiftDown(queue, queue.size(), byBound);
    // Stops only once k neighbours are held and only on a strictly larger bound; a bin at an equal
    // bound is still searched. The entry just taken is no longer counted in queueSize.
    if (found.size() == k && found[0].distance < s.bound) {
      ++r.earlyStops;
      break;
    }
    const _VlKDTree* tree = f->trees[s.tree];
    uint32_t n = s.node;
    for (;;) {
      const _VlKDNode& node = tree->nodes[n];
      ++r.visited;
      if (node.lowerChild < 0) {
        // Children -1 and -3, for example, give the positions 0 and 1.
        for (int32_t p = -node.lowerChild - 1; p < -node.upperChild - 1; ++p) {
          if (budget != 0 && r.comparisons >= budget) break;
          const uint32_t point = tree->dataIndex[p].index;
          if (compared[point]) continue;
          compared[point] = true;
          const double d = _vl_distance_l2_f(f->dimension, q, f->data + point * f->dimension);
          ++r.comparisons;
          if (found.size() < k) {
            modelPush(found, _VlKDForestNeighbor{d, point}, byDistance);
          } else if (d < found[0].distance) {
            found[0] = _VlKDForestNeighbor{d, point};
            modelSiftDown(found, found.size(), byDistance);
          }
        }
        break;
      }
      const double x = q[node.splitDimension];
      // The bound of the child not taken. If the query already lies outside this node in the split
      // dimension, that part is in s.bound and is taken off again below. With x = 301, upperBound
      // 300, threshold 100 and s.bound 1, this gives 1 + 201^2 - 1^2 = 40401, the square of 301 -
      // 100.
      double b = s.bound + (x - node.splitThreshold) * (x - node.splitThreshold);
      uint32_t next, saved;
      // A NaN coordinate fails this test and goes to the upper child, leaving a NaN bound for the
      // lower one. Such a bound is queued only while fewer than k neighbours are held.
      if (x <= node.splitThreshold) {
        next = node.lowerChild;
        saved = node.upperChild;
        if (x <= node.lowerBound) b -= (x - node.lowerBound) * (x - node.lowerBound);
      } else {
        next = node.upperChild;
        saved = node.lowerChild;
        if (x > node.upperBound) b -= (x - node.upperBound) * (x - node.upperBound);
      }
      if (found.size() < k || b < found[0].distance) modelPush(queue, ModelState{s.tree, saved, b}, byBound);
      // The child taken is on the query's side of the split, so s.bound still holds for it.
      n = next;
    }
  }
  r.queueSize = static_cast<uint32_t>(queue.size());
  const size_t numFound = found.size();
  // Moves the farthest remaining neighbour to the end each time, which leaves the list in
  // ascending distance.
  for (size_t size = numFound; size > 1; --size) {
    std::swap(found[0], found[size - 1]);
    modelSiftDown(found, size - 1, byDistance);
  }
  r.neighbors = found;
  return r;
}

struct SearchCase {
  uint32_t dimension, points, trees;
  int values;  // 0: floats in [-1, 1); > 0: integers in [0, values); < 0: distinct points of a
               // grid of -values steps per dimension, queries on the grid and half-way
};

class KDForestSearchModel : public ::testing::TestWithParam<SearchCase> {};

TEST_P(KDForestSearchModel, EveryQueryGivesTheModelsNeighboursAndCounts) {
  const SearchCase c = GetParam();
  std::mt19937 gen(c.dimension * 1000 + c.points + c.trees);
  auto value = [&]() {
    // For -4 this draws 0 to 7 and halves it, giving 0, 0.5 and so on up to 3.5.
    if (c.values < 0) return 0.5f * static_cast<float>(gen() % static_cast<uint32_t>(-2 * c.values));
    return c.values == 0 ? static_cast<float>(gen() % 20001) / 10000.0f - 1.0f
                         : static_cast<float>(gen() % static_cast<uint32_t>(c.values));
  };
  std::vector<float> data(c.dimension * c.points);
  for (uint32_t p = 0; p < c.points; ++p) {
    uint32_t rest = p;
    for (uint32_t d = 0; d < c.dimension; ++d) {
      // The coordinates are the digits of p in base -values: with 4 steps, point 27 becomes (3, 2,
      // 1). The points stay distinct as long as there are no more than steps to the power of the
      // dimension.
      if (c.values < 0) {
        data[p * c.dimension + d] = static_cast<float>(rest % static_cast<uint32_t>(-c.values));
        rest /= static_cast<uint32_t>(-c.values);
      } else {
        data[p * c.dimension + d] = value();
      }
    }
  }
  ForestPtr f(data, c.dimension, c.trees);
  for (int q = 0; q < 300; ++q) {
    const uint32_t budget = std::vector<uint32_t>{0, 1, 3, 25, 25}[q % 5];
    const uint32_t k = q % 7 == 6 ? 3 : 1;
    vl_kdforest_set_max_num_comparisons(f.get(), budget);
    std::vector<float> query(c.dimension);
    for (float& v : query) v = value();
    if (q % 50 == 49) query[q % c.dimension] = NAN;
    const ModelResult want = modelQuery(f.get(), query.data(), k);
    std::vector<_VlKDForestNeighbor> got(k);
    const uint32_t comparisons = vl_kdforest_query(f.get(), got.data(), k, query.data());
    // All queries go through this one searcher, so its counters have to describe the latest query
    // alone.
    const _VlKDForestSearcher* s = vl_kdforest_get_searcher(f.get(), 0);
    ASSERT_EQ(comparisons, want.comparisons) << "query " << q;
    EXPECT_EQ(s->numComparisons, want.comparisons) << "query " << q;
    EXPECT_EQ(s->numVisitedNodes, want.visited) << "query " << q;
    EXPECT_EQ(s->numEarlyStops, want.earlyStops) << "query " << q;
    EXPECT_EQ(s->queueSize, want.queueSize) << "query " << q;
    for (uint32_t j = 0; j < k; ++j) {
      if (j < want.neighbors.size()) {
        EXPECT_EQ(got[j].index, want.neighbors[j].index) << "query " << q << " neighbour " << j;
        // Compares the bits, because a NaN query gives NaN distances, which would fail an ordinary
        // comparison.
        EXPECT_EQ(std::memcmp(&got[j].distance, &want.neighbors[j].distance, sizeof(double)), 0)
            << "query " << q << " neighbour " << j;
      } else {
        // Reached when fewer than k points were compared, as with a budget of 1 or a forest of one
        // point and k = 3.
        EXPECT_EQ(got[j].index, 0xffffffffu);
      }
    }
  }
}

// The grid cases fill their grids exactly: 4^3 = 64, 10^2 = 100 and 2^7 = 128 points. Queries
// half-way between grid points make many equal distances, where the order of the heap moves
// decides.
INSTANTIATE_TEST_SUITE_P(Forests, KDForestSearchModel,
                         ::testing::Values(SearchCase{64, 64, 1, 0}, SearchCase{64, 64, 1, 3},
                                           SearchCase{5, 200, 1, 4}, SearchCase{1, 40, 1, 6},
                                           SearchCase{13, 150, 3, 0}, SearchCase{8, 90, 2, 3},
                                           SearchCase{96, 128, 1, 0}, SearchCase{3, 1, 1, 0},
                                           SearchCase{3, 64, 1, -4}, SearchCase{2, 100, 1, -10},
                                           SearchCase{7, 128, 1, -2}));

}  // namespace
