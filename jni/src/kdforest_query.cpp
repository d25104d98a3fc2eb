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

// The state of one query, held in locals while it runs and written back to the searcher
// after it: the calls of the comparison function would otherwise force every counter
// through memory at every node.
struct Search {
  Search(_VlKDForestSearcher* searcher, _VlKDForestNeighbor* neighbors, uint32_t numNeighbors,
         uint32_t numAdded, const float* query)
      : searcher(searcher),
        query(query),
        data(searcher->forest->data),
        dimension(searcher->forest->dimension),
        distanceOf(searcher->forest->comparisonFunction),
        // A query compares each point at most once, so it never reaches UINT32_MAX comparisons.
        limit(searcher->forest->maxNumComparisons != 0 ? searcher->forest->maxNumComparisons
                                                       : UINT32_MAX),
        queryIds(searcher->queryIds),
        queryId(searcher->queryId),
        queue(searcher->queue),
        queueSize(searcher->queueSize),
        numComparisons(searcher->numComparisons),
        numVisitedNodes(searcher->numVisitedNodes),
        neighbors(neighbors),
        numNeighbors(numNeighbors),
        numAdded(numAdded),
        farthest(numAdded == numNeighbors && numNeighbors > 0 ? neighbors[0].distance : 0.0) {}

  void storeCounters() const {
    searcher->queueSize = queueSize;
    searcher->numComparisons = numComparisons;
    searcher->numVisitedNodes = numVisitedNodes;
  }

  bool full() const { return numAdded == numNeighbors; }
  bool budgetSpent() const { return numComparisons >= limit; }

  [[gnu::always_inline]] void compareLeaf(const _VlKDIndexEntry* dataIndex, uint32_t begin,
                                          uint32_t end) {
    for (uint32_t position = begin; position < end; ++position) {
      if (budgetSpent()) return;
      const uint32_t point = dataIndex[position].index;
      // Another tree of this query compared it already.
      if (queryIds[point] == queryId) continue;
      queryIds[point] = queryId;
      const double distance = static_cast<double>(
          distanceOf(dimension, query, data + static_cast<size_t>(point) * dimension));
      ++numComparisons;
      if (!full()) {
        kdheap::push(neighbors, numAdded, _VlKDForestNeighbor{distance, point}, LargerDistance());
        farthest = neighbors[0].distance;
      } else if (distance < farthest) {
        kdheap::siftDownFrom(neighbors, numNeighbors, 0, _VlKDForestNeighbor{distance, point},
                             LargerDistance());
        farthest = neighbors[0].distance;
      }
    }
  }

  // Descends from a node to a leaf, queueing the sibling of every node on the way; returns
  // the leaf's node index.
  [[gnu::always_inline]] uint32_t descend(_VlKDTree* tree, uint32_t nodeIndex, double bound) {
    const _VlKDNode* nodes = tree->nodes;
    for (;;) {
      const _VlKDNode& node = nodes[nodeIndex];
      ++numVisitedNodes;
      const int32_t lowerChild = node.lowerChild;
      const int32_t upperChild = node.upperChild;
      if (lowerChild < 0) {
        compareLeaf(tree->dataIndex, static_cast<uint32_t>(-lowerChild - 1),
                    static_cast<uint32_t>(-upperChild - 1));
        return nodeIndex;
      }
      const double x = static_cast<double>(query[node.splitDimension]);
      const double dt = x - node.splitThreshold;
      double saveBound = bound + dt * dt;
      int32_t next;
      int32_t saved;
      if (x <= node.splitThreshold) {
        next = lowerChild;
        saved = upperChild;
        if (x <= node.lowerBound) {
          const double d1 = x - node.lowerBound;
          saveBound = saveBound - d1 * d1;
        }
      } else {  // also a NaN value
        next = upperChild;
        saved = lowerChild;
        if (x > node.upperBound) {
          const double d3 = x - node.upperBound;
          saveBound = saveBound - d3 * d3;
        }
      }
      if (!full() || saveBound < farthest) {
        kdheap::push(queue, queueSize,
                     _VlKDSearchState{tree, static_cast<uint32_t>(saved), saveBound},
                     SmallerBound());
      }
      nodeIndex = static_cast<uint32_t>(next);
    }
  }

  _VlKDForestSearcher* searcher;
  const float* query;
  const float* data;
  uint32_t dimension;
  VlFloatVectorComparisonFunction distanceOf;
  uint32_t limit;
  uint32_t* queryIds;
  uint32_t queryId;
  _VlKDSearchState* queue;
  uint32_t queueSize;
  uint32_t numComparisons;
  uint32_t numVisitedNodes;
  _VlKDForestNeighbor* neighbors;
  uint32_t numNeighbors;
  uint32_t numAdded;
  double farthest;  // distance of the neighbour root, once the list is full
};

}  // namespace

void vl_kdforest_neighbor_sift_down(_VlKDForestNeighbor* heap, uint32_t size, uint32_t position) {
  kdheap::siftDown(heap, size, position, LargerDistance());
}

uint32_t vl_kdforest_query_recursively(_VlKDForestSearcher* searcher, _VlKDTree* tree,
                                       uint32_t nodeIndex, _VlKDForestNeighbor* neighbors,
                                       uint32_t numNeighbors, uint32_t* numAddedNeighbors,
                                       double distanceLowerBound, const float* query) {
  Search search(searcher, neighbors, numNeighbors, *numAddedNeighbors, query);
  const uint32_t leaf = search.descend(tree, nodeIndex, distanceLowerBound);
  search.storeCounters();
  *numAddedNeighbors = search.numAdded;
  return leaf;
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

  Search search(searcher, neighbors, numNeighbors, 0, query);
  for (uint32_t t = 0; t < forest->numTrees; ++t) {
    kdheap::push(search.queue, search.queueSize, _VlKDSearchState{forest->trees[t], 0, 0.0},
                 SmallerBound());
  }
  while (!search.budgetSpent()) {
    if (search.queueSize == 0) break;
    kdheap::pop(search.queue, search.queueSize, SmallerBound());
    const _VlKDSearchState state = search.queue[search.queueSize];
    if (search.full() && search.farthest < state.distanceLowerBound) {
      ++searcher->numEarlyStops;
      break;
    }
    search.descend(state.tree, state.nodeIndex, state.distanceLowerBound);
  }
  search.storeCounters();

  const uint32_t numAdded = search.numAdded;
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
  return search.numComparisons;
}

uint32_t vl_kdforest_query(_VlKDForest* forest, _VlKDForestNeighbor* neighbors,
                           uint32_t numNeighbors, const float* query) {
  if (forest == nullptr) return 0;
  _VlKDForestSearcher* searcher = forest->headSearcher;  // searcher 0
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
