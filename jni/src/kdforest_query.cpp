// Best-bin-first search of a kd-forest under a budget of distance comparisons.
#include <cstring>

#include "kdforest.h"
#include "kdforest_heap.h"
#include "kdforest_memory.h"

namespace {

struct SmallerBound {
  bool operator()(const _VlKDSearchState& a, const _VlKDSearchState& b) const {
    return a.distanceLowerBound < b.distanceLowerBound;
  }
};

// The neighbour list keeps the farthest neighbour held at its root.
struct LargerDistance {
  bool operator()(const _VlKDForestNeighbor& a, const _VlKDForestNeighbor& b) const {
    return a.distance > b.distance;
  }
};

constexpr uint32_t kNoNeighbor = 0xffffffffu;

double quietNaN() {
  const uint64_t bits = 0x7ff8000000000000ull;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline bool budgetSpent(const _VlKDForest* forest, const _VlKDForestSearcher* searcher) {
  return forest->maxNumComparisons != 0 &&
         searcher->numComparisons >= forest->maxNumComparisons;
}

void compareLeaf(_VlKDForestSearcher* searcher, const _VlKDTree* tree, const _VlKDNode& leaf,
                 _VlKDForestNeighbor* neighbors, uint32_t numNeighbors, uint32_t* numAdded,
                 const float* query) {
  const _VlKDForest* forest = searcher->forest;
  const uint32_t begin = static_cast<uint32_t>(-leaf.lowerChild - 1);
  const uint32_t end = static_cast<uint32_t>(-leaf.upperChild - 1);
  for (uint32_t position = begin; position < end; ++position) {
    if (budgetSpent(forest, searcher)) return;
    const uint32_t point = tree->dataIndex[position].index;
    // Another tree of this query compared it already.
    if (searcher->queryIds[point] == searcher->queryId) continue;
    searcher->queryIds[point] = searcher->queryId;
    const double distance = static_cast<double>(forest->comparisonFunction(
        forest->dimension, query, forest->data + static_cast<size_t>(point) * forest->dimension));
    ++searcher->numComparisons;
    if (*numAdded < numNeighbors) {
      kdheap::push(neighbors, *numAdded, _VlKDForestNeighbor{distance, point}, LargerDistance());
    } else if (distance < neighbors[0].distance) {
      neighbors[0].distance = distance;
      neighbors[0].index = point;
      vl_kdforest_neighbor_sift_down(neighbors, numNeighbors, 0);
    }
  }
}

}  // namespace

void vl_kdforest_neighbor_sift_down(_VlKDForestNeighbor* heap, uint32_t size, uint32_t position) {
  kdheap::siftDown(heap, size, position, LargerDistance());
}

uint32_t vl_kdforest_query_recursively(_VlKDForestSearcher* searcher, _VlKDTree* tree,
                                       uint32_t nodeIndex, _VlKDForestNeighbor* neighbors,
                                       uint32_t numNeighbors, uint32_t* numAddedNeighbors,
                                       double distanceLowerBound, const float* query) {
  for (;;) {
    const _VlKDNode& node = tree->nodes[nodeIndex];
    ++searcher->numVisitedNodes;
    if (node.lowerChild < 0) {
      compareLeaf(searcher, tree, node, neighbors, numNeighbors, numAddedNeighbors, query);
      return nodeIndex;
    }
    const double x = static_cast<double>(query[node.splitDimension]);
    const double x1 = node.lowerBound;
    const double x2 = node.splitThreshold;
    const double x3 = node.upperBound;
    const double dt = x - x2;
    double saveBound = distanceLowerBound + dt * dt;
    uint32_t next;
    uint32_t saved;
    if (x <= x2) {
      next = static_cast<uint32_t>(node.lowerChild);
      saved = static_cast<uint32_t>(node.upperChild);
      if (x <= x1) {
        const double d1 = x - x1;
        saveBound = saveBound - d1 * d1;
      }
    } else {  // also a NaN value
      next = static_cast<uint32_t>(node.upperChild);
      saved = static_cast<uint32_t>(node.lowerChild);
      if (x > x3) {
        const double d3 = x - x3;
        saveBound = saveBound - d3 * d3;
      }
    }
    if (*numAddedNeighbors < numNeighbors || saveBound < neighbors[0].distance) {
      kdheap::push(searcher->queue, searcher->queueSize,
                   _VlKDSearchState{tree, saved, saveBound}, SmallerBound());
    }
    nodeIndex = next;
  }
}

uint32_t vl_kdforestsearcher_query(_VlKDForestSearcher* searcher, _VlKDForestNeighbor* neighbors,
                                   uint32_t numNeighbors, const float* query) {
  _VlKDForest* forest = searcher->forest;
  if (++searcher->queryId == 0) {
    // After 2^32 queries the ids come round: forget every earlier query.
    std::memset(searcher->queryIds, 0, sizeof(uint32_t) * forest->numData);
    searcher->queryId = 1;
  }
  searcher->numComparisons = 0;
  searcher->numVisitedNodes = 0;
  searcher->numEarlyStops = 0;
  searcher->queueSize = 0;
  // Nothing to find, and no neighbour root to compare with.
  if (numNeighbors == 0) return 0;

  uint32_t numAdded = 0;
  for (uint32_t t = 0; t < forest->numTrees; ++t) {
    kdheap::push(searcher->queue, searcher->queueSize, _VlKDSearchState{forest->trees[t], 0, 0.0},
                 SmallerBound());
  }
  while (!budgetSpent(forest, searcher)) {
    if (searcher->queueSize == 0) break;
    kdheap::pop(searcher->queue, searcher->queueSize, SmallerBound());
    const _VlKDSearchState state = searcher->queue[searcher->queueSize];
    if (numAdded == numNeighbors && neighbors[0].distance < state.distanceLowerBound) {
      ++searcher->numEarlyStops;
      break;
    }
    vl_kdforest_query_recursively(searcher, state.tree, state.nodeIndex, neighbors, numNeighbors,
                                  &numAdded, state.distanceLowerBound, query);
  }

  for (uint32_t i = numAdded; i < numNeighbors; ++i) {
    neighbors[i].index = kNoNeighbor;
    neighbors[i].distance = quietNaN();
  }
  // Pops the max-heap into ascending order.
  for (uint32_t size = numAdded; size > 1;) {
    _VlKDForestNeighbor last = neighbors[size - 1];
    neighbors[size - 1] = neighbors[0];
    neighbors[0] = last;
    --size;
    if (size > 1) vl_kdforest_neighbor_sift_down(neighbors, size, 0);
  }
  return searcher->numComparisons;
}

uint32_t vl_kdforest_query(_VlKDForest* forest, _VlKDForestNeighbor* neighbors,
                           uint32_t numNeighbors, const float* query) {
  if (forest == nullptr) return 0;
  _VlKDForestSearcher* searcher = vl_kdforest_get_searcher(forest, 0);
  if (searcher == nullptr) searcher = vl_kdforest_new_searcher(forest);
  if (searcher == nullptr) return 0;
  return vl_kdforestsearcher_query(searcher, neighbors, numNeighbors, query);
}

uint32_t vl_kdforest_query_with_array(_VlKDForest* forest, uint32_t* indices,
                                      uint32_t numNeighbors, uint32_t numQueries,
                                      float* distances, const float* queries) {
  if (forest == nullptr) return 0;
  _VlKDForestSearcher* searcher = vl_kdforest_new_searcher(forest);
  auto* neighbors = static_cast<_VlKDForestNeighbor*>(
      vl_kdforest_malloc_array(numNeighbors, sizeof(_VlKDForestNeighbor)));
  if (searcher == nullptr || neighbors == nullptr) {
    vl_kdforestsearcher_delete(searcher);
    vl_kdforest_free(neighbors);
    return 0;
  }
  uint32_t total = 0;
  for (uint32_t q = 0; q < numQueries; ++q) {
    const float* query = queries + static_cast<size_t>(q) * forest->dimension;
    total += vl_kdforestsearcher_query(searcher, neighbors, numNeighbors, query);
    for (uint32_t j = 0; j < numNeighbors; ++j) {
      const size_t at = static_cast<size_t>(q) * numNeighbors + j;
      indices[at] = neighbors[j].index;
      if (distances != nullptr) distances[at] = static_cast<float>(neighbors[j].distance);
    }
  }
  vl_kdforestsearcher_delete(searcher);
  vl_kdforest_free(neighbors);
  return total;
}
