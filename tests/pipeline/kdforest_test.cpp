/*
 * Exercises the kd-forest through its C interface and by looking straight into its nodes, index
 * array, generator and searchers. The usual path is to create a forest, build it once over rows of
 * floats and query it under a comparison budget; the first query adds a searcher that later ones
 * reuse. Expected values are worked out by hand on a few rows or found by scanning random rows
 * with the same distance function. The budget lives in the forest, so a value set for one query
 * also governs the next. Further tests cover failing allocations, refused builds and settings that
 * end the process.
 */
#include "kdforest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kdforest_test_helpers.h"
#include "support/random_data.h"

namespace {

using kdtest::ForestPtr;

// A budget of 0 removes the limit. The budget stays set on the forest after the call. The query
// gets a bare pointer, so a vector holding several queries in a row may be passed and its first
// one is used.
_VlKDForestNeighbor queryOne(_VlKDForest* f, const std::vector<float>& q, uint32_t budget,
                             uint32_t* comparisons = nullptr) {
  vl_kdforest_set_max_num_comparisons(f, budget);
  _VlKDForestNeighbor n{};
  const uint32_t c = vl_kdforest_query(f, &n, 1, q.data());
  if (comparisons != nullptr) *comparisons = c;
  return n;
}

// Data indices held by the leaves below a node, in tree order.
void collect(const _VlKDTree* tree, int32_t node, std::vector<uint32_t>& out) {
  const _VlKDNode& n = tree->nodes[node];
  // A negative lowerChild marks a leaf; both child fields then encode a half-open range of
  // dataIndex as -value - 1. With -1 and -3 the range runs from 0 up to 2, so entries 0 and 1. The
  // extra one lets entry 0 be written without looking like node 0.
  if (n.lowerChild < 0) {
    for (int32_t i = -n.lowerChild - 1; i < -n.upperChild - 1; ++i) out.push_back(tree->dataIndex[i].index);
    return;
  }
  collect(tree, n.lowerChild, out);
  collect(tree, n.upperChild, out);
}

// Sorting removes the order the build left in dataIndex, so tests can compare with a plain list of
// rows.
std::vector<uint32_t> pointsBelow(const _VlKDTree* tree, int32_t node) {
  std::vector<uint32_t> v;
  collect(tree, node, v);
  std::sort(v.begin(), v.end());
  return v;
}

// Distances are squared and no root is taken: 1 + 4 + 9 = 14. The budget of 25 is more than the
// rows there are, and only the one real comparison is counted.
TEST(KDForest, OnePointMakesTheRootALeaf) {
  ForestPtr f({1, 2, 3}, 3);
  EXPECT_EQ(vl_kdforest_get_num_nodes_of_tree(f.get(), 0), 1u);
  EXPECT_LT(f->trees[0]->nodes[0].lowerChild, 0);
  uint32_t comparisons = 0;
  _VlKDForestNeighbor n = queryOne(f.get(), {0, 0, 0}, 25, &comparisons);
  EXPECT_EQ(n.index, 0u);
  EXPECT_EQ(n.distance, 14.0);
  EXPECT_EQ(comparisons, 1u);
}

// No threshold can separate equal points, so both stay in the root, as entries 0 and 1. Both are
// compared at 9 + 9 = 18, and the later one does not replace an equal earlier one.
TEST(KDForest, TwoIdenticalPointsShareOneLeafAndTheFirstStays) {
  ForestPtr f({4, 4, 4, 4}, 2);
  const _VlKDNode& root = f->trees[0]->nodes[0];
  EXPECT_EQ(root.lowerChild, -1);
  EXPECT_EQ(root.upperChild, -3);
  EXPECT_EQ(f->trees[0]->depth, 0u);
  uint32_t comparisons = 0;
  _VlKDForestNeighbor n = queryOne(f.get(), {1, 1}, 2, &comparisons);
  EXPECT_EQ(comparisons, 2u);
  EXPECT_EQ(n.index, 0u);
  EXPECT_EQ(n.distance, 18.0);
}

TEST(KDForest, FourPointsSplitAtTheLowerMedian) {
  // Only the second coordinate varies: 3, 1, 4, 2.
  ForestPtr f({5, 3, 5, 1, 5, 4, 5, 2}, 2);
  // Sorted, the second coordinates are 1, 2, 3, 4; the lower of the two middle values, 2, becomes
  // the threshold, and rows 1 and 3 lie at or below it. The first coordinate is constant and
  // offers no spread to split on.
  const _VlKDTree* tree = f->trees[0];
  const _VlKDNode& root = tree->nodes[0];
  EXPECT_EQ(root.splitDimension, 1u);
  EXPECT_EQ(root.splitThreshold, 2.0);
  EXPECT_EQ(pointsBelow(tree, root.lowerChild), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(pointsBelow(tree, root.upperChild), (std::vector<uint32_t>{0, 2}));
  // A value equal to the threshold goes down the lower side first.
  uint32_t comparisons = 0;
  // With one comparison the search cannot go back to the other side, so the row found shows which
  // way the tie went. The lower node holds 1 and 2 and splits at 1, which sends the query on to
  // row 3.
  _VlKDForestNeighbor n = queryOne(f.get(), {5, 2}, 1, &comparisons);
  EXPECT_EQ(comparisons, 1u);
  EXPECT_EQ(n.index, 3u);
}

// Each distinct point gets its own leaf, so four leaves and three splits make seven nodes. A tree
// index past the end gives 0 instead of failing.
TEST(KDForest, OneTreeOverFourDistinctPointsHasSevenNodesAndDepthTwo) {
  ForestPtr f({7, 1, 9, 3}, 1);
  EXPECT_EQ(vl_kdforest_get_num_nodes_of_tree(f.get(), 0), 7u);
  EXPECT_EQ(vl_kdforest_get_depth_of_tree(f.get(), 0), 2u);
  EXPECT_EQ(f->numTotalNodes, 7u);
  EXPECT_EQ(vl_kdforest_get_num_nodes_of_tree(f.get(), 1), 0u);  // no such tree
}

// A child takes over its parent's bounds and replaces the one at the cut. Sorted values 1, 3, 7, 9
// are cut at 3, which then serves as upper bound on one side and lower bound on the other.
TEST(KDForest, NodeBoundsNarrowAlongTheSplits) {
  ForestPtr f({7, 1, 9, 3}, 1);
  const _VlKDNode* nodes = f->trees[0]->nodes;
  EXPECT_EQ(nodes[0].lowerBound, -INFINITY);
  EXPECT_EQ(nodes[0].upperBound, INFINITY);
  const _VlKDNode& lower = nodes[nodes[0].lowerChild];
  const _VlKDNode& upper = nodes[nodes[0].upperChild];
  EXPECT_EQ(nodes[0].splitThreshold, 3.0);
  EXPECT_EQ(lower.lowerBound, -INFINITY);
  EXPECT_EQ(lower.upperBound, 3.0);
  EXPECT_EQ(upper.lowerBound, 3.0);
  EXPECT_EQ(upper.upperBound, INFINITY);
}

TEST(KDForest, BudgetOneComparesTheFirstEntryOfTheFirstLeafReached) {
  // Rows 1 and 3 (value 0) form the lower leaf, in data order.
  ForestPtr f({10, 0, 10, 0}, 1);
  uint32_t comparisons = 0;
  // Both rows of the leaf are at distance 1 from -1, so the answer depends purely on their order
  // there. The budget also stops the search in the middle of a leaf, not just between leaves.
  _VlKDForestNeighbor n = queryOne(f.get(), {-1}, 1, &comparisons);
  EXPECT_EQ(comparisons, 1u);
  EXPECT_EQ(n.index, 1u);
  EXPECT_EQ(n.distance, 1.0);
}

// The array starts uninitialised, so the query itself has to fill the slot it has no point for.
// That slot's distance is a NaN, which never equals itself, hence the comparison of bits. The real
// distances are 1 + 1 = 2 for row 1 and 4 + 9 = 13 for row 0.
TEST(KDForest, ThreeNeighboursOfTwoPointsEndWithAnEmptySlot) {
  ForestPtr f({0, 0, 3, 4}, 2);
  _VlKDForestNeighbor n[3];
  EXPECT_EQ(vl_kdforest_query(f.get(), n, 3, std::vector<float>{2, 3}.data()), 2u);
  EXPECT_EQ(n[0].index, 1u);
  EXPECT_EQ(n[0].distance, 2.0);
  EXPECT_EQ(n[1].index, 0u);
  EXPECT_EQ(n[1].distance, 13.0);
  EXPECT_EQ(n[2].index, 0xffffffffu);
  uint64_t bits;
  std::memcpy(&bits, &n[2].distance, sizeof bits);
  EXPECT_EQ(bits, 0x7ff8000000000000ull);
}

TEST(KDForest, NeighboursComeBackInAscendingDistance) {
  const uint32_t dim = 5;
  std::vector<float> data = testsupport::randomFloats(300 * dim, 71);
  ForestPtr f(data, dim, 2);
  std::vector<float> q = testsupport::randomFloats(dim, 72);
  std::vector<_VlKDForestNeighbor> n(10);
  vl_kdforest_query(f.get(), n.data(), 10, q.data());
  // Equal distances may follow each other, so the order is checked without demanding a strict
  // rise.
  for (int i = 1; i < 10; ++i) EXPECT_LE(n[i - 1].distance, n[i].distance);
}

struct ExactCase {
  uint32_t numTrees;
  uint32_t dimension;
  uint32_t numPoints;
};

class KDForestExact : public ::testing::TestWithParam<ExactCase> {};

// A scan over all rows gives the reference. Exact equality can be asked for because the scan uses
// the forest's own distance function.
TEST_P(KDForestExact, NoBudgetFindsTheNearestPoint) {
  const ExactCase c = GetParam();
  std::vector<float> data = testsupport::randomFloats(c.numPoints * c.dimension, 5 + c.numTrees);
  ForestPtr f(data, c.dimension, c.numTrees);
  vl_kdforest_set_max_num_comparisons(f.get(), 0);
  for (int q = 0; q < 60; ++q) {
    std::vector<float> query = testsupport::randomFloats(c.dimension, 1000 + q, -1.2f, 1.2f);
    _VlKDForestNeighbor n{};
    const uint32_t comparisons = vl_kdforest_query(f.get(), &n, 1, query.data());
    EXPECT_LE(comparisons, c.numPoints);  // each point at most once, whatever the trees
    double best = INFINITY;
    for (uint32_t p = 0; p < c.numPoints; ++p) {
      best = std::min<double>(best, _vl_distance_l2_f(c.dimension, query.data(), &data[p * c.dimension]));
    }
    EXPECT_EQ(n.distance, best) << "query " << q;
    // The index is checked through its distance and not against the row the scan found, so two
    // equally near rows could not fail the test.
    EXPECT_EQ(n.distance, _vl_distance_l2_f(c.dimension, query.data(), &data[n.index * c.dimension]));
  }
}

// The case with 2500 points has more than the 1024 entries a large node samples; the last one has
// as many dimensions as points.
INSTANTIATE_TEST_SUITE_P(Shapes, KDForestExact,
                         ::testing::Values(ExactCase{1, 12, 400}, ExactCase{3, 12, 400},
                                           ExactCase{1, 3, 2500}, ExactCase{4, 64, 64}));

TEST(KDForest, BudgetBoundsTheComparisonsOfEveryQuery) {
  const uint32_t dim = 64;
  std::vector<float> data = testsupport::randomFloats(64 * dim, 8);
  ForestPtr f(data, dim);
  for (int q = 0; q < 200; ++q) {
    std::vector<float> query = testsupport::randomFloats(dim, 2000 + q);
    uint32_t comparisons = 0;
    queryOne(f.get(), query, 25, &comparisons);
    // The lower limit rules out a query that comes back without having looked at a single row.
    EXPECT_GE(comparisons, 1u);
    EXPECT_LE(comparisons, 25u);
  }
}

TEST(KDForest, SearchStopsEarlyWhenNoQueuedBinCanBeCloser) {
  std::vector<float> data;
  for (int i = 0; i < 16; ++i) data.push_back(100.0f * i);
  ForestPtr f(data, 1);
  uint32_t comparisons = 0;
  // 301 lies just above the split at 300, so the descent first ends at 400, with distance 9801.
  // The side holding 300 is still queued and gives distance 1; after that no remaining bin can do
  // better. With budget 0, only this rule can end the search before all 16 rows are compared.
  _VlKDForestNeighbor n = queryOne(f.get(), {301}, 0, &comparisons);
  EXPECT_EQ(n.index, 3u);
  EXPECT_LT(comparisons, 16u);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 0)->numEarlyStops, 1u);
}

TEST(KDForest, LargeNodesSampleTheFirst1024EntriesWithTheirOwnDraws) {
  // Coordinate 0 is constant over rows 0..1023 and varies strongly after them.
  const uint32_t n = 2000;
  std::vector<float> data(2 * n);
  for (uint32_t i = 0; i < n; ++i) {
    data[2 * i] = i < 1024 ? 0.0f : 1000.0f * static_cast<float>(i);
    data[2 * i + 1] = static_cast<float>(i % 7);
  }
  ForestPtr f(data, 2);
  const _VlKDTree* tree = f->trees[0];
  // Within the first 1024 rows coordinate 0 has no spread while coordinate 1 runs through 0 to 6.
  // Had the later rows been sampled, coordinate 0 would have won by far.
  EXPECT_EQ(tree->nodes[0].splitDimension, 1u);
  // 1024 draws per dimension at the root; below it no range exceeds 1024 points, so one pick
  // draw per split.
  uint32_t splits = 0;
  // The root is node 0 and nobody's child, so an inner node has a positive lowerChild and a leaf a
  // negative one.
  for (uint32_t i = 0; i < tree->numUsedNodes; ++i) splits += tree->nodes[i].lowerChild > 0;
  // The cut goes by position, not by value: 858 rows hold 0 to 2 and 1144 hold 0 to 3, so rows
  // with value 3 end up on both sides.
  EXPECT_EQ(pointsBelow(tree, tree->nodes[0].lowerChild).size(), 1000u);
  _VlRand reference;
  vl_rand_init(&reference);
  // Moves a fresh generator on by the number of draws expected of the build. One draw more or less
  // in the build would put the two sequences out of step below.
  for (uint32_t i = 0; i < 2 * 1024 + splits; ++i) vl_rand_uint32(&reference);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vl_rand_uint32(f->rand), vl_rand_uint32(&reference));
}

// The mean is (10 + 1 + 3 + 2) / 4 = 4, which leaves 10 alone on the upper side. The median method
// would have cut at 2, with two rows on each side.
TEST(KDForest, MeanThresholdSplitsAfterTheLastValueNotAboveTheMean) {
  ForestPtr f({10, 1, 3, 2}, 1, 1, VL_KDTREE_MEAN);
  const _VlKDTree* tree = f->trees[0];
  EXPECT_EQ(tree->nodes[0].splitThreshold, 4.0);
  EXPECT_EQ(pointsBelow(tree, tree->nodes[0].lowerChild), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(pointsBelow(tree, tree->nodes[0].upperChild), (std::vector<uint32_t>{0}));
}

TEST(KDForest, MeanThresholdFallsBackToTheMedianWhenOneSideWouldBeEmpty) {
  // The infinite value makes the mean infinite: every value is at or below it.
  ForestPtr f({1, INFINITY, 2}, 1, 1, VL_KDTREE_MEAN);
  const _VlKDTree* tree = f->trees[0];
  // An infinite threshold would leave nothing for the upper side, so the middle of 1, 2 and
  // infinity is used instead.
  EXPECT_EQ(tree->nodes[0].splitThreshold, 2.0);
  EXPECT_EQ(pointsBelow(tree, tree->nodes[0].lowerChild), (std::vector<uint32_t>{0, 2}));
}

// With 3000 rows the root is large enough to be sampled, so the builds depend on random draws.
// They agree because each forest starts its own generator from the same state.
TEST(KDForest, ForestsBuiltOneAfterTheOtherAreIdentical) {
  const uint32_t dim = 6;
  std::vector<float> data = testsupport::randomFloats(3000 * dim, 12);
  ForestPtr a(data, dim, 3);
  ForestPtr b(data, dim, 3);
  kdtest::expectSameTrees(a.get(), b.get());
  for (int q = 0; q < 50; ++q) {
    std::vector<float> query = testsupport::randomFloats(dim, 300 + q);
    _VlKDForestNeighbor x = queryOne(a.get(), query, 25);
    _VlKDForestNeighbor y = queryOne(b.get(), query, 25);
    EXPECT_EQ(x.index, y.index);
    EXPECT_EQ(x.distance, y.distance);
  }
}

TEST(KDForest, CreatingAnotherForestDoesNotDisturbABuild) {
  // With one generator for the process, b's creation would rewind a's draws and b would
  // continue where a's build left off.
  const uint32_t dim = 4;
  std::vector<float> data = testsupport::randomFloats(2500 * dim, 13);
  ForestPtr reference(data, dim, 2);
  // Both forests must exist before either is built; creating b after a's build would not show
  // whether the two interfere.
  ForestPtr a(vl_kdforest_new(VL_TYPE_FLOAT, dim, 2, VlDistanceL2));
  ForestPtr b(vl_kdforest_new(VL_TYPE_FLOAT, dim, 2, VlDistanceL2));
  ASSERT_EQ(vl_kdforest_build(a.get(), 2500, data.data()), 0);
  ASSERT_EQ(vl_kdforest_build(b.get(), 2500, data.data()), 0);
  kdtest::expectSameTrees(reference.get(), a.get());
  kdtest::expectSameTrees(reference.get(), b.get());
}

TEST(KDForest, QueryWithArrayMatchesSingleQueries) {
  const uint32_t dim = 8, k = 3, numQueries = 20;
  std::vector<float> data = testsupport::randomFloats(200 * dim, 14);
  ForestPtr f(data, dim, 2);
  // The limit holds for each query on its own, while the array call returns the comparisons of all
  // of them added up.
  vl_kdforest_set_max_num_comparisons(f.get(), 30);
  std::vector<float> queries = testsupport::randomFloats(numQueries * dim, 15);
  std::vector<uint32_t> indices(numQueries * k);
  std::vector<float> distances(numQueries * k);
  const uint32_t total = vl_kdforest_query_with_array(f.get(), indices.data(), k, numQueries,
                                                      distances.data(), queries.data());
  // This has to come before the single queries further down, since those leave a searcher in the
  // forest.
  EXPECT_EQ(f->numSearchers, 0u);  // its own searcher is gone again
  std::vector<uint32_t> noDistances(numQueries * k);
  // The distance array is optional; leaving it out changes neither the indices nor the amount of
  // work.
  EXPECT_EQ(vl_kdforest_query_with_array(f.get(), noDistances.data(), k, numQueries, nullptr,
                                         queries.data()),
            total);
  EXPECT_EQ(noDistances, indices);
  uint32_t sum = 0;
  for (uint32_t q = 0; q < numQueries; ++q) {
    _VlKDForestNeighbor n[k];
    sum += vl_kdforest_query(f.get(), n, k, &queries[q * dim]);
    for (uint32_t j = 0; j < k; ++j) {
      EXPECT_EQ(indices[q * k + j], n[j].index);
      // The array form stores floats and a neighbour holds a double, so the value is narrowed
      // before comparing.
      EXPECT_EQ(distances[q * k + j], static_cast<float>(n[j].distance));
    }
  }
  EXPECT_EQ(sum, total);
}

// A null neighbour buffer is accepted when zero neighbours are asked for.
TEST(KDForest, NoNeighboursAskedMeansNoSearch) {
  ForestPtr f({1, 2, 3, 4}, 1);
  EXPECT_EQ(vl_kdforest_query(f.get(), nullptr, 0, std::vector<float>{2}.data()), 0u);
}

// The searcher stamps each compared row with the current query id, so that a row met again in
// another tree is not compared twice. After 0xffffffff the id would wrap to 0, and rows stamped 0
// would look already compared.
TEST(KDForest, QueryIdsComingRoundForgetEarlierQueries) {
  ForestPtr f({1, 2, 3, 4, 5, 6}, 1);
  // Run for its side effect: it makes the forest create the searcher fetched next.
  queryOne(f.get(), {2}, 0);
  _VlKDForestSearcher* s = vl_kdforest_get_searcher(f.get(), 0);
  // The last id was used; rows never compared still hold 0, which the next id would be.
  s->queryId = 0xffffffffu;
  for (uint32_t i = 0; i < 6; ++i) s->queryIds[i] = (i % 2 == 1) ? 0xffffffffu : 0u;
  _VlKDForestNeighbor n = queryOne(f.get(), {5.2f}, 0);
  // Row 4 holds 5, the nearest value, and carried the stamp 0, so it is found only if the old
  // stamps were cleared. Counting restarts at 1, which keeps 0 free for rows not yet compared.
  EXPECT_EQ(n.index, 4u);
  EXPECT_EQ(s->queryId, 1u);
  EXPECT_EQ(queryOne(f.get(), {1.1f}, 0).index, 0u);
  EXPECT_EQ(s->queryId, 2u);
}

TEST(KDForest, SearchersFormAList) {
  ForestPtr f({1, 2, 3}, 1);
  _VlKDForestSearcher* s0 = vl_kdforest_new_searcher(f.get());
  _VlKDForestSearcher* s1 = vl_kdforest_new_searcher(f.get());
  _VlKDForestSearcher* s2 = vl_kdforest_new_searcher(f.get());
  EXPECT_EQ(f->numSearchers, 3u);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 0), s0);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 1), s1);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 2), s2);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 3), nullptr);
  EXPECT_EQ(vl_kdforestsearcher_get_forest(s1), f.get());
  // Removing the middle searcher has to link its neighbours together, and removing the first has
  // to move the head. The positions used for lookup shift down each time.
  EXPECT_EQ(vl_kdforestsearcher_delete(s1), 0);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 1), s2);
  EXPECT_EQ(vl_kdforestsearcher_delete(s0), 0);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 0), s2);
  EXPECT_EQ(f->numSearchers, 1u);
  // Queries go through the head; the forest deletes the rest.
  _VlKDForestNeighbor n{};
  vl_kdforest_query(f.get(), &n, 1, std::vector<float>{2.1f}.data());
  EXPECT_EQ(n.index, 1u);
  EXPECT_EQ(s2->queryId, 1u);
}

// Before a build the defaults are visible: no comparison limit and median thresholds. Seven trees
// still give a candidate capacity of 5.
TEST(KDForest, SettingsAndFieldsReadBack) {
  ForestPtr f(vl_kdforest_new(VL_TYPE_FLOAT, 9, 7, VlDistanceL2));
  EXPECT_EQ(vl_kdforest_get_data_dimension(f.get()), 9u);
  EXPECT_EQ(vl_kdforest_get_data_type(f.get()), 1u);
  EXPECT_EQ(vl_kdforest_get_num_trees(f.get()), 7u);
  EXPECT_EQ(f->splitCandidateCapacity, 5u);
  EXPECT_EQ(vl_kdforest_get_max_num_comparisons(f.get()), 0u);
  EXPECT_EQ(vl_kdforest_get_thresholding_method(f.get()), VL_KDTREE_MEDIAN);
  vl_kdforest_set_max_num_comparisons(f.get(), 25);
  vl_kdforest_set_thresholding_method(f.get(), VL_KDTREE_MEAN);
  EXPECT_EQ(vl_kdforest_get_max_num_comparisons(f.get()), 25u);
  EXPECT_EQ(vl_kdforest_get_thresholding_method(f.get()), VL_KDTREE_MEAN);
  EXPECT_EQ(f->comparisonFunction, &_vl_distance_l2_f);
  EXPECT_EQ(f->rand->nextIndex, 625u);
  EXPECT_EQ(vl_kdforest_get_num_nodes_of_tree(f.get(), 0), 0u);  // not built
}

TEST(KDForest, BuildWithoutPointsFailsAndTheForestCanStillBeDeleted) {
  // Kept as a raw pointer because the result of the delete is itself checked. With no tree built,
  // no searcher can be made, and a query reports 0 comparisons.
  _VlKDForest* f = vl_kdforest_new(VL_TYPE_FLOAT, 3, 1, VlDistanceL2);
  float unused = 0;
  EXPECT_EQ(vl_kdforest_build(f, 0, &unused), -1);
  EXPECT_EQ(vl_kdforest_new_searcher(f), nullptr);
  _VlKDForestNeighbor n{};
  EXPECT_EQ(vl_kdforest_query(f, &n, 1, &unused), 0u);
  EXPECT_EQ(vl_kdforest_delete(f), 0);
}

TEST(KDForest, SecondBuildIsRefusedAndKeepsTheFirst) {
  std::vector<float> data = {1, 2, 3, 4};
  ForestPtr f(data, 1);
  // The refusal must leave the seven nodes of the first build in place, so the forest stays
  // usable.
  EXPECT_EQ(vl_kdforest_build(f.get(), 4, data.data()), -1);
  EXPECT_EQ(vl_kdforest_get_num_nodes_of_tree(f.get(), 0), 7u);
}

TEST(KDForest, QueriesAllocateNothingOnceTheSearcherExists) {
  const uint32_t dim = 64;
  std::vector<float> data = testsupport::randomFloats(64 * dim, 16);
  ForestPtr f(data, dim);
  std::vector<float> queries = testsupport::randomFloats(500 * dim, 17);
  queryOne(f.get(), queries, 25);
  // Counted after the first query, which creates the searcher. The budget of 25 set by that query
  // stays in force for the loop.
  const int64_t before = vl_kdforest_allocation_count();
  for (int q = 0; q < 500; ++q) {
    _VlKDForestNeighbor n{};
    vl_kdforest_query(f.get(), &n, 1, &queries[q * dim]);
  }
  EXPECT_EQ(vl_kdforest_allocation_count(), before);
}

TEST(KDForest, EveryFailedAllocationIsReportedAndReleased) {
  const uint32_t dim = 3;
  std::vector<float> data = testsupport::randomFloats(50 * dim, 18);
  {
    kdtest::FailAllocationsFrom fail(0);
    EXPECT_EQ(vl_kdforest_new(VL_TYPE_FLOAT, dim, 2, VlDistanceL2), nullptr);
  }
  int failures = 0;
  // Each round lets one more allocation of the build succeed, until the build gets through and
  // ends the loop. With two trees that takes 1 + 2 * 3 + 1 = 8 allocations, so the rounds for 0 to
  // 7 fail.
  for (int64_t at = 0;; ++at) {
    _VlKDForest* f = vl_kdforest_new(VL_TYPE_FLOAT, dim, 2, VlDistanceL2);
    int built;
    {
      // The forest is created outside this scope so that only the build is hit. Leaving the scope
      // makes allocation work again before the query and the delete.
      kdtest::FailAllocationsFrom fail(at);
      built = vl_kdforest_build(f, 50, data.data());
    }
    if (built == 0) {
      vl_kdforest_delete(f);
      break;
    }
    EXPECT_EQ(built, -1);
    EXPECT_EQ(f->numTotalNodes, 0u);
    _VlKDForestNeighbor n{};
    EXPECT_EQ(vl_kdforest_query(f, &n, 1, data.data()), 0u);
    EXPECT_EQ(vl_kdforest_delete(f), 0);
    ++failures;
  }
  EXPECT_EQ(failures, 8);  // tree array, then per tree record, index and nodes, then the bounds
}

TEST(KDForest, FailedSearcherLeavesTheListAsItWas) {
  std::vector<float> data = {1, 2, 3, 4};
  ForestPtr f(data, 1);
  // Makes the first, second and third allocation fail in turn. A query needs a searcher, so it
  // reports 0 comparisons, and no half-made searcher may stay in the list.
  for (int64_t at = 0; at < 3; ++at) {
    kdtest::FailAllocationsFrom fail(at);
    EXPECT_EQ(vl_kdforest_new_searcher(f.get()), nullptr);
    _VlKDForestNeighbor n{};
    EXPECT_EQ(vl_kdforest_query(f.get(), &n, 1, data.data()), 0u);
    EXPECT_EQ(f->numSearchers, 0u);
    EXPECT_EQ(f->headSearcher, nullptr);
    std::vector<uint32_t> idx(1);
    EXPECT_EQ(vl_kdforest_query_with_array(f.get(), idx.data(), 1, 1, nullptr, data.data()), 0u);
  }
  EXPECT_EQ(queryOne(f.get(), {3}, 0).index, 2u);
}

void buildWithMethod(_VlKDTreeThresholdingMethod method) {
  // Two different values force a split, and so a threshold; a single point would end as a leaf
  // without one.
  const float data[2] = {1, 2};
  _VlKDForest* f = vl_kdforest_new(VL_TYPE_FLOAT, 1, 1, VlDistanceL2);
  vl_kdforest_set_thresholding_method(f, method);
  vl_kdforest_build(f, 2, data);
}

// EXPECT_DEATH runs its statement in a child process, so the test program survives. The empty
// pattern accepts whatever message is printed.
TEST(KDForestDeathTest, UnsupportedSettingsStopTheProcess) {
  EXPECT_DEATH(vl_kdforest_new(2, 4, 1, VlDistanceL2), "");
  EXPECT_DEATH(vl_kdforest_new(VL_TYPE_FLOAT, 4, 1, VlNoComparison), "");
  EXPECT_DEATH(buildWithMethod(static_cast<_VlKDTreeThresholdingMethod>(7)), "");
}

}  // namespace
