// Helpers shared by the kd-forest tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kdforest.h"
#include "kdforest_memory.h"

namespace kdtest {

inline _VlKDForest* builtForest(const std::vector<float>& data, uint32_t dimension,
                                uint32_t numTrees = 1,
                                _VlKDTreeThresholdingMethod method = VL_KDTREE_MEDIAN) {
  _VlKDForest* f = vl_kdforest_new(VL_TYPE_FLOAT, dimension, numTrees, VlDistanceL2);
  vl_kdforest_set_thresholding_method(f, method);
  EXPECT_EQ(vl_kdforest_build(f, static_cast<uint32_t>(data.size() / dimension), data.data()), 0);
  return f;
}

// A forest released at the end of the scope, holding the points it was built over.
struct ForestPtr {
  std::vector<float> data;
  _VlKDForest* f = nullptr;
  explicit ForestPtr(_VlKDForest* forest) : f(forest) {}
  ForestPtr(std::vector<float> points, uint32_t dimension, uint32_t numTrees = 1,
            _VlKDTreeThresholdingMethod method = VL_KDTREE_MEDIAN)
      : data(std::move(points)), f(builtForest(data, dimension, numTrees, method)) {}
  ForestPtr(const ForestPtr&) = delete;
  ForestPtr& operator=(const ForestPtr&) = delete;
  ~ForestPtr() { vl_kdforest_delete(f); }
  _VlKDForest* operator->() const { return f; }
  _VlKDForest* get() const { return f; }
};

// Every tree of a and b has the same nodes, data order and depth.
inline void expectSameTrees(const _VlKDForest* a, const _VlKDForest* b) {
  ASSERT_EQ(a->numTrees, b->numTrees);
  ASSERT_EQ(a->numTotalNodes, b->numTotalNodes);
  for (uint32_t t = 0; t < a->numTrees; ++t) {
    const _VlKDTree* x = a->trees[t];
    const _VlKDTree* y = b->trees[t];
    ASSERT_EQ(x->numUsedNodes, y->numUsedNodes) << "tree " << t;
    EXPECT_EQ(x->depth, y->depth);
    for (uint32_t n = 0; n < x->numUsedNodes; ++n) {
      const _VlKDNode& p = x->nodes[n];
      const _VlKDNode& q = y->nodes[n];
      ASSERT_EQ(p.parent, q.parent) << "tree " << t << " node " << n;
      ASSERT_EQ(p.lowerChild, q.lowerChild) << "tree " << t << " node " << n;
      ASSERT_EQ(p.upperChild, q.upperChild) << "tree " << t << " node " << n;
      ASSERT_EQ(p.splitDimension, q.splitDimension) << "tree " << t << " node " << n;
      ASSERT_EQ(p.splitThreshold, q.splitThreshold) << "tree " << t << " node " << n;
    }
    for (uint32_t i = 0; i < a->numData; ++i) {
      ASSERT_EQ(x->dataIndex[i].index, y->dataIndex[i].index) << "tree " << t << " entry " << i;
    }
  }
}

// Makes every kd-forest allocation from the n-th one on fail, until the end of the scope.
struct FailAllocationsFrom {
  explicit FailAllocationsFrom(int64_t n) {
    vl_kdforest_fail_allocations_from(vl_kdforest_allocation_count() + n);
  }
  ~FailAllocationsFrom() { vl_kdforest_fail_allocations_from(-1); }
};

// The nearest neighbour of q within budget comparisons (0: no limit).
inline _VlKDForestNeighbor queryOne(_VlKDForest* f, const std::vector<float>& q, uint32_t budget,
                             uint32_t* comparisons = nullptr) {
  vl_kdforest_set_max_num_comparisons(f, budget);
  _VlKDForestNeighbor n{};
  const uint32_t c = vl_kdforest_query(f, &n, 1, q.data());
  if (comparisons != nullptr) *comparisons = c;
  return n;
}

// Data indices held by the leaves below a node, in tree order.
inline void collect(const _VlKDTree* tree, int32_t node, std::vector<uint32_t>& out) {
  const _VlKDNode& n = tree->nodes[node];
  if (n.lowerChild < 0) {
    for (int32_t i = -n.lowerChild - 1; i < -n.upperChild - 1; ++i) out.push_back(tree->dataIndex[i].index);
    return;
  }
  collect(tree, n.lowerChild, out);
  collect(tree, n.upperChild, out);
}

// The same, sorted.
inline std::vector<uint32_t> pointsBelow(const _VlKDTree* tree, int32_t node) {
  std::vector<uint32_t> v;
  collect(tree, node, v);
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace kdtest
