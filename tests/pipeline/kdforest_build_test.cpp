// Building kd-forests: splits, node bounds, draws, thresholds, failures.
#include "kdforest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kdforest_test_helpers.h"
#include "support/random_data.h"

namespace {

using kdtest::ForestPtr;
using kdtest::pointsBelow;
using kdtest::queryOne;

TEST(KDForest, OnePointMakesTheRootALeaf) {
  ForestPtr f({1, 2, 3}, 3);
  EXPECT_EQ(vl_kdforest_get_num_nodes_of_tree(f.get(), 0), 1u);
  // A negative child marks a leaf, which holds a range of entries instead of two child nodes.
  EXPECT_LT(f->trees[0]->nodes[0].lowerChild, 0);
  uint32_t comparisons = 0;
  _VlKDForestNeighbor n = queryOne(f.get(), {0, 0, 0}, 25, &comparisons);
  EXPECT_EQ(n.index, 0u);
  // Squared distance, 1 + 4 + 9; no root is taken.
  EXPECT_EQ(n.distance, 14.0);
  EXPECT_EQ(comparisons, 1u);
}


TEST(KDForest, TwoIdenticalPointsShareOneLeafAndTheFirstStays) {
  ForestPtr f({4, 4, 4, 4}, 2);
  const _VlKDNode& root = f->trees[0]->nodes[0];
  // A leaf stores its entry range [begin, end) as -begin - 1 and -end - 1, so -1 and -3 stand for
  // entries 0 and 1. Neither value can be 0 or more, which keeps leaves apart from node indices.
  EXPECT_EQ(root.lowerChild, -1);
  EXPECT_EQ(root.upperChild, -3);
  EXPECT_EQ(f->trees[0]->depth, 0u);
  uint32_t comparisons = 0;
  _VlKDForestNeighbor n = queryOne(f.get(), {1, 1}, 2, &comparisons);
  EXPECT_EQ(comparisons, 2u);
  // Both rows are at 9 + 9 = 18. The single neighbour slot is replaced only by a strictly smaller
  // distance, so row 0, compared first, stays.
  EXPECT_EQ(n.index, 0u);
  EXPECT_EQ(n.distance, 18.0);
}


TEST(KDForest, FourPointsSplitAtTheLowerMedian) {
  // Only the second coordinate varies: 3, 1, 4, 2.
  ForestPtr f({5, 3, 5, 1, 5, 4, 5, 2}, 2);
  const _VlKDTree* tree = f->trees[0];
  const _VlKDNode& root = tree->nodes[0];
  EXPECT_EQ(root.splitDimension, 1u);
  // Sorted, the values are 1, 2, 3, 4. With an even count the lower of the two middle values
  // becomes the threshold and stays on the lower side, which gives two rows each.
  EXPECT_EQ(root.splitThreshold, 2.0);
  EXPECT_EQ(pointsBelow(tree, root.lowerChild), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(pointsBelow(tree, root.upperChild), (std::vector<uint32_t>{0, 2}));
  // A value equal to the threshold goes down the lower side first.
  uint32_t comparisons = 0;
  // The root sends 2 to the lower child, which splits at 1 and sends it up to row 3's leaf. A
  // budget of one comparison shows the first leaf reached, with no later descent to correct it.
  _VlKDForestNeighbor n = queryOne(f.get(), {5, 2}, 1, &comparisons);
  EXPECT_EQ(comparisons, 1u);
  EXPECT_EQ(n.index, 3u);
}


// Each leaf holds one point here, and a binary tree with 4 leaves has 3 inner nodes, hence 7. The
// root counts as depth 0.
TEST(KDForest, OneTreeOverFourDistinctPointsHasSevenNodesAndDepthTwo) {
  ForestPtr f({7, 1, 9, 3}, 1);
  EXPECT_EQ(vl_kdforest_get_num_nodes_of_tree(f.get(), 0), 7u);
  EXPECT_EQ(vl_kdforest_get_depth_of_tree(f.get(), 0), 2u);
  EXPECT_EQ(f->numTotalNodes, 7u);
  EXPECT_EQ(vl_kdforest_get_num_nodes_of_tree(f.get(), 1), 0u);  // no such tree
}


TEST(KDForest, OneTreeSplitsTheFirstOfEquallyVaryingDimensions) {
  // Both coordinates have the same variance; a later one replaces a held one only when larger.
  ForestPtr f({0, 3, 1, 2, 2, 1, 3, 0}, 2);
  EXPECT_EQ(f->trees[0]->nodes[0].splitDimension, 0u);
}


TEST(KDForest, EntriesCompareByValueAlone) {
  const _VlKDIndexEntry a{3, 1.5}, b{7, 1.5}, c{1, 2.0}, notANumber{2, NAN};
  EXPECT_EQ(vl_kdtree_compare_entries(&a, &b), 0);
  EXPECT_EQ(vl_kdtree_compare_entries(&b, &a), 0);
  EXPECT_EQ(vl_kdtree_compare_entries(&a, &c), -1);
  EXPECT_EQ(vl_kdtree_compare_entries(&c, &a), 1);
  // NaN is neither less nor greater than 2.0, so the result is 0 whichever side it is on.
  EXPECT_EQ(vl_kdtree_compare_entries(&notANumber, &c), 0);
  EXPECT_EQ(vl_kdtree_compare_entries(&c, &notANumber), 0);
}


TEST(KDForest, EqualSplitValuesGoToTheChildrenInDataOrder) {
  // The root splits coordinate 0 and leaves rows 3, 2, 1, 0 (in that order) in its lower
  // child, which splits coordinate 1, where rows 0, 1 and 3 tie. Sorted with ties in data
  // order the lower median is row 0; the order the root left them in would give row 3.
  ForestPtr f({4, 10, 3, 10, 2, 0, 1, 10, 100, 0, 101, 0, 102, 0, 103, 0}, 2);
  const _VlKDTree* tree = f->trees[0];
  ASSERT_EQ(tree->nodes[0].splitDimension, 0u);
  const _VlKDNode& lower = tree->nodes[tree->nodes[0].lowerChild];
  ASSERT_EQ(lower.splitDimension, 1u);
  // The expected lists name the rows in ascending order, not in the order their entries have in
  // the tree.
  EXPECT_EQ(pointsBelow(tree, lower.lowerChild), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(pointsBelow(tree, lower.upperChild), (std::vector<uint32_t>{1, 3}));
}


// A split hands its threshold to the lower child as upperBound and to the upper child as
// lowerBound; the other bound is inherited. The search uses these bounds so as not to count the
// distance in one dimension twice, so a wrong one could make it pass over a bin that holds the
// nearest point.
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
  // The 976 later rows would let coordinate 0 win by far if they were sampled.
  EXPECT_EQ(tree->nodes[0].splitDimension, 1u);
  // 1024 draws per dimension at the root; below it no range exceeds 1024 points, so one pick
  // draw per split.
  uint32_t splits = 0;
  // A child index above 0 marks an inner node, since leaves store negative values and node 0 is
  // the root. The splits are counted in the tree because many of the first 1024 rows are identical
  // and share leaves, so their number is not n - 1.
  for (uint32_t i = 0; i < tree->numUsedNodes; ++i) splits += tree->nodes[i].lowerChild > 0;
  EXPECT_EQ(pointsBelow(tree, tree->nodes[0].lowerChild).size(), 1000u);
  _VlRand reference;
  vl_rand_init(&reference);
  for (uint32_t i = 0; i < 2 * 1024 + splits; ++i) vl_rand_uint32(&reference);
  // Equal outputs from here on mean that both generators have made the same number of draws; one
  // draw more or less in the build would shift the sequence.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vl_rand_uint32(f->rand), vl_rand_uint32(&reference));
}


TEST(KDForest, MeanThresholdSplitsAfterTheLastValueNotAboveTheMean) {
  ForestPtr f({10, 1, 3, 2}, 1, 1, VL_KDTREE_MEAN);
  const _VlKDTree* tree = f->trees[0];
  // The mean is 16 / 4 = 4, so three values go down and 10 goes up; the median would split them
  // two and two.
  EXPECT_EQ(tree->nodes[0].splitThreshold, 4.0);
  EXPECT_EQ(pointsBelow(tree, tree->nodes[0].lowerChild), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(pointsBelow(tree, tree->nodes[0].upperChild), (std::vector<uint32_t>{0}));
}


TEST(KDForest, MeanThresholdFallsBackToTheMedianWhenOneSideWouldBeEmpty) {
  // The infinite value makes the mean infinite: every value is at or below it.
  ForestPtr f({1, INFINITY, 2}, 1, 1, VL_KDTREE_MEAN);
  const _VlKDTree* tree = f->trees[0];
  // Sorted, the values are 1, 2, infinity: the median 2 leaves row 1 alone on the upper side, so
  // neither child is empty.
  EXPECT_EQ(tree->nodes[0].splitThreshold, 2.0);
  EXPECT_EQ(pointsBelow(tree, tree->nodes[0].lowerChild), (std::vector<uint32_t>{0, 2}));
}


TEST(KDForest, ForestsBuiltOneAfterTheOtherAreIdentical) {
  const uint32_t dim = 6;
  std::vector<float> data = testsupport::randomFloats(3000 * dim, 12);
  ForestPtr a(data, dim, 3);
  ForestPtr b(data, dim, 3);
  kdtest::expectSameTrees(a.get(), b.get());
  for (int q = 0; q < 50; ++q) {
    std::vector<float> query = testsupport::randomFloats(dim, 300 + q);
    // With 25 comparisons for 3000 points the answer depends on the trees and on the order of the
    // search, not on the data alone.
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
  // Both are created before either is built. If a were built before b existed, a rewound generator
  // would go unnoticed.
  ForestPtr a(vl_kdforest_new(VL_TYPE_FLOAT, dim, 2, VlDistanceL2));
  ForestPtr b(vl_kdforest_new(VL_TYPE_FLOAT, dim, 2, VlDistanceL2));
  ASSERT_EQ(vl_kdforest_build(a.get(), 2500, data.data()), 0);
  ASSERT_EQ(vl_kdforest_build(b.get(), 2500, data.data()), 0);
  kdtest::expectSameTrees(reference.get(), a.get());
  kdtest::expectSameTrees(reference.get(), b.get());
}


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
  // A raw pointer, because the test deletes the forest itself to check the return value.
  _VlKDForest* f = vl_kdforest_new(VL_TYPE_FLOAT, 3, 1, VlDistanceL2);
  // One float for a dimension of 3: the calls below have to return before they read a whole point
  // or query.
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
  EXPECT_EQ(vl_kdforest_build(f.get(), 4, data.data()), -1);
  EXPECT_EQ(vl_kdforest_get_num_nodes_of_tree(f.get(), 0), 7u);
}


TEST(KDForest, EveryFailedAllocationIsReportedAndReleased) {
  const uint32_t dim = 3;
  std::vector<float> data = testsupport::randomFloats(50 * dim, 18);
  {
    kdtest::FailAllocationsFrom fail(0);
    EXPECT_EQ(vl_kdforest_new(VL_TYPE_FLOAT, dim, 2, VlDistanceL2), nullptr);
  }
  int failures = 0;
  // The number of build allocations that still succeed. It grows by one each round until the build
  // gets through, so each allocation of the build is the first to fail once.
  for (int64_t at = 0;; ++at) {
    _VlKDForest* f = vl_kdforest_new(VL_TYPE_FLOAT, dim, 2, VlDistanceL2);
    int built;
    {
      // The guard covers the build alone: the forest is created before it, and the query and the
      // deletion run after its scope has ended.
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
  // For two trees that is 1 + 2 * 3 + 1, so another allocation in the build changes this number.
  EXPECT_EQ(failures, 8);  // tree array, then per tree record, index and nodes, then the bounds
}


// Two distinct points make the root split, so the build has to use the method; a single point
// would become a leaf at once.
void buildWithMethod(_VlKDTreeThresholdingMethod method) {
  const float data[2] = {1, 2};
  _VlKDForest* f = vl_kdforest_new(VL_TYPE_FLOAT, 1, 1, VlDistanceL2);
  vl_kdforest_set_thresholding_method(f, method);
  vl_kdforest_build(f, 2, data);
}


// EXPECT_DEATH runs its statement in a child process, so the test itself goes on after each stop.
TEST(KDForestDeathTest, UnsupportedSettingsStopTheProcess) {
  EXPECT_DEATH(vl_kdforest_new(2, 4, 1, VlDistanceL2), "");
  EXPECT_DEATH(vl_kdforest_new(VL_TYPE_FLOAT, 4, 1, VlNoComparison), "");
  EXPECT_DEATH(buildWithMethod(static_cast<_VlKDTreeThresholdingMethod>(7)), "");
}



}  // namespace
