// Helpers shared by the kd-forest tests.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace kdtest
