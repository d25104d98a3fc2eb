// Searching kd-forests: budgets, neighbours, searchers, query ids, allocations.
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

TEST(KDForest, BudgetOneComparesTheFirstEntryOfTheFirstLeafReached) {
  // Rows 1 and 3 (value 0) form the lower leaf, in data order.
  ForestPtr f({10, 0, 10, 0}, 1);
  uint32_t comparisons = 0;
  // The budget runs out inside the leaf: row 3 is just as near, at distance 1, but is not
  // compared.
  _VlKDForestNeighbor n = queryOne(f.get(), {-1}, 1, &comparisons);
  EXPECT_EQ(comparisons, 1u);
  EXPECT_EQ(n.index, 1u);
  EXPECT_EQ(n.distance, 1.0);
}


TEST(KDForest, OneDescentComparesItsLeafAndQueuesEverySibling) {
  // Values 7, 1, 9, 3: the root splits at 3, its upper child (rows 0 and 2) at 7.
  ForestPtr f({7, 1, 9, 3}, 1);
  const _VlKDTree* tree = f->trees[0];
  _VlKDForestSearcher* s = vl_kdforest_new_searcher(f.get());
  // Rows that were never compared hold id 0, so a descent under id 0 would take them as done and
  // skip them.
  s->queryId = 1;  // as a query sets it before its descents
  _VlKDForestNeighbor n{};
  uint32_t added = 0;
  const float q = 8.5f;
  // Starts at node 0 with a lower bound of 0 and returns the index of the leaf it ends in. No
  // neighbour is held while it descends, so both siblings are queued whatever their bounds.
  const uint32_t leaf = vl_kdforest_query_recursively(s, f->trees[0], 0, &n, 1, &added, 0.0, &q);
  EXPECT_EQ(pointsBelow(tree, static_cast<int32_t>(leaf)), (std::vector<uint32_t>{2}));
  EXPECT_EQ(added, 1u);
  EXPECT_EQ(n.index, 2u);
  EXPECT_EQ(n.distance, 0.25);
  EXPECT_EQ(s->numComparisons, 1u);
  // The root, its upper child and the leaf.
  EXPECT_EQ(s->numVisitedNodes, 3u);
  // The root's lower child at (8.5 - 3)^2, and row 0's leaf at (8.5 - 7)^2 on top.
  ASSERT_EQ(s->queueSize, 2u);
  // This entry was pushed last and rose above 30.25, since the smallest bound is kept on top.
  EXPECT_EQ(s->queue[0].distanceLowerBound, 2.25);
  EXPECT_EQ(pointsBelow(tree, static_cast<int32_t>(s->queue[0].nodeIndex)),
            (std::vector<uint32_t>{0}));
  EXPECT_EQ(s->queue[1].distanceLowerBound, 30.25);
  EXPECT_EQ(s->queue[1].nodeIndex, static_cast<uint32_t>(tree->nodes[0].lowerChild));
}


TEST(KDForest, ThreeNeighboursOfTwoPointsEndWithAnEmptySlot) {
  ForestPtr f({0, 0, 3, 4}, 2);
  _VlKDForestNeighbor n[3];
  // Returns the number of comparisons, not of neighbours. The distances are 1 + 1 = 2 to row 1 and
  // 4 + 9 = 13 to row 0.
  EXPECT_EQ(vl_kdforest_query(f.get(), n, 3, std::vector<float>{2, 3}.data()), 2u);
  EXPECT_EQ(n[0].index, 1u);
  EXPECT_EQ(n[0].distance, 2.0);
  EXPECT_EQ(n[1].index, 0u);
  EXPECT_EQ(n[1].distance, 13.0);
  EXPECT_EQ(n[2].index, 0xffffffffu);
  uint64_t bits;
  // The empty slot's distance is a NaN, which is unequal even to itself, so its bits are compared
  // instead.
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
  for (int i = 1; i < 10; ++i) EXPECT_LE(n[i - 1].distance, n[i].distance);
}


struct ExactCase {
  uint32_t numTrees;
  uint32_t dimension;
  uint32_t numPoints;
};


class KDForestExact : public ::testing::TestWithParam<ExactCase> {};


TEST_P(KDForestExact, NoBudgetFindsTheNearestPoint) {
  const ExactCase c = GetParam();
  // The seed depends on the number of trees, so the two cases of 12 dimensions and 400 points get
  // different data.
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
    // Exact equality is possible because both sides come from the same distance function with the
    // same argument order. Comparing distances instead of indices lets any of several equally near
    // points pass.
    EXPECT_EQ(n.distance, best) << "query " << q;
    // Ties the index to the distance: the reported row must really lie that far from the query.
    EXPECT_EQ(n.distance, _vl_distance_l2_f(c.dimension, query.data(), &data[n.index * c.dimension]));
  }
}


INSTANTIATE_TEST_SUITE_P(Shapes, KDForestExact,
                         ::testing::Values(ExactCase{1, 12, 400}, ExactCase{3, 12, 400},
                                           ExactCase{1, 3, 2500}, ExactCase{4, 64, 64}));


TEST(KDForest, BudgetBoundsTheComparisonsOfEveryQuery) {
  const uint32_t dim = 64;
  std::vector<float> data = testsupport::randomFloats(64 * dim, 8);
  ForestPtr f(data, dim);
  // One searcher serves all 200 queries, so the count has to start again at 0 for each of them.
  for (int q = 0; q < 200; ++q) {
    std::vector<float> query = testsupport::randomFloats(dim, 2000 + q);
    uint32_t comparisons = 0;
    queryOne(f.get(), query, 25, &comparisons);
    EXPECT_GE(comparisons, 1u);
    EXPECT_LE(comparisons, 25u);
  }
}


TEST(KDForest, SearchStopsEarlyWhenNoQueuedBinCanBeCloser) {
  std::vector<float> data;
  for (int i = 0; i < 16; ++i) data.push_back(100.0f * i);
  ForestPtr f(data, 1);
  uint32_t comparisons = 0;
  // 301 lies just above the split at 300, so the first descent ends at 400, distance 9801. The bin
  // below 300, queued with bound 1, comes next and gives row 3 at distance 1. The smallest bound
  // left is 9801, more than 1, so the search ends after two comparisons.
  _VlKDForestNeighbor n = queryOne(f.get(), {301}, 0, &comparisons);
  EXPECT_EQ(n.index, 3u);
  EXPECT_LT(comparisons, 16u);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 0)->numEarlyStops, 1u);
}


TEST(KDForest, QueryWithArrayMatchesSingleQueries) {
  const uint32_t dim = 8, k = 3, numQueries = 20;
  std::vector<float> data = testsupport::randomFloats(200 * dim, 14);
  ForestPtr f(data, dim, 2);
  vl_kdforest_set_max_num_comparisons(f.get(), 30);
  std::vector<float> queries = testsupport::randomFloats(numQueries * dim, 15);
  std::vector<uint32_t> indices(numQueries * k);
  std::vector<float> distances(numQueries * k);
  // Row q of the output starts at q * k, and the return value is the sum of the comparisons over
  // all queries.
  const uint32_t total = vl_kdforest_query_with_array(f.get(), indices.data(), k, numQueries,
                                                      distances.data(), queries.data());
  // This has to be checked before the single queries below, since those create a searcher that
  // stays with the forest.
  EXPECT_EQ(f->numSearchers, 0u);  // its own searcher is gone again
  std::vector<uint32_t> noDistances(numQueries * k);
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
      // The array holds floats while a neighbour holds a double, so the same narrowing is applied
      // before comparing.
      EXPECT_EQ(distances[q * k + j], static_cast<float>(n[j].distance));
    }
  }
  EXPECT_EQ(sum, total);
}


TEST(KDForest, NoNeighboursAskedMeansNoSearch) {
  ForestPtr f({1, 2, 3, 4}, 1);
  // With a count of 0 the neighbour pointer may be null, as nothing is written.
  EXPECT_EQ(vl_kdforest_query(f.get(), nullptr, 0, std::vector<float>{2}.data()), 0u);
}


TEST(KDForest, QueryIdsComingRoundForgetEarlierQueries) {
  ForestPtr f({1, 2, 3, 4, 5, 6}, 1);
  queryOne(f.get(), {2}, 0);
  _VlKDForestSearcher* s = vl_kdforest_get_searcher(f.get(), 0);
  // The last id was used; rows never compared still hold 0, which the next id would be.
  s->queryId = 0xffffffffu;
  // Odd rows carry the last id used and even rows 0, so going on with either id would hide half of
  // the points. The nearest row to 5.2 is row 4, an even one, and is found only if the marks are
  // cleared and counting restarts at 1.
  for (uint32_t i = 0; i < 6; ++i) s->queryIds[i] = (i % 2 == 1) ? 0xffffffffu : 0u;
  _VlKDForestNeighbor n = queryOne(f.get(), {5.2f}, 0);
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
  // Deleting the middle one closes the gap, and deleting the head below makes the next one the
  // head. Positions shift, so an index is not a lasting name for a searcher.
  EXPECT_EQ(vl_kdforestsearcher_delete(s1), 0);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 1), s2);
  EXPECT_EQ(vl_kdforestsearcher_delete(s0), 0);
  EXPECT_EQ(vl_kdforest_get_searcher(f.get(), 0), s2);
  EXPECT_EQ(f->numSearchers, 1u);
  // Queries go through the head; the forest deletes the rest.
  _VlKDForestNeighbor n{};
  vl_kdforest_query(f.get(), &n, 1, std::vector<float>{2.1f}.data());
  EXPECT_EQ(n.index, 1u);
  // The id has moved from 0 to 1, which shows that the query used s2 and did not create a searcher
  // of its own.
  EXPECT_EQ(s2->queryId, 1u);
}


TEST(KDForest, QueriesAllocateNothingOnceTheSearcherExists) {
  const uint32_t dim = 64;
  std::vector<float> data = testsupport::randomFloats(64 * dim, 16);
  ForestPtr f(data, dim);
  std::vector<float> queries = testsupport::randomFloats(500 * dim, 17);
  // The first query creates the searcher, so the count is taken after it. It also sets the budget
  // of 25 that the loop keeps.
  queryOne(f.get(), queries, 25);
  const int64_t before = vl_kdforest_allocation_count();
  for (int q = 0; q < 500; ++q) {
    _VlKDForestNeighbor n{};
    vl_kdforest_query(f.get(), &n, 1, &queries[q * dim]);
  }
  EXPECT_EQ(vl_kdforest_allocation_count(), before);
}


TEST(KDForest, FailedSearcherLeavesTheListAsItWas) {
  std::vector<float> data = {1, 2, 3, 4};
  ForestPtr f(data, 1);
  // Creating a searcher takes three allocations, and each is the first to fail once. The guard
  // lasts for the whole round, so the two query calls cannot create a searcher either and report 0
  // comparisons.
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
  // With the guard gone the same forest answers normally.
  EXPECT_EQ(queryOne(f.get(), {3}, 0).index, 2u);
}


}  // namespace
