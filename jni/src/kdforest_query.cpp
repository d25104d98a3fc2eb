// Best-bin-first search of a kd-forest under a budget of distance comparisons.
#include <cmath>
#include <cstring>

#include "kdforest.h"
#include "kdforest_heap.h"
#include "kdforest_leaf_order.h"
#include "kdforest_memory.h"
#include "vector_comparison_l2.h"

namespace {

struct SmallerBound {
  template <class State>
  bool operator()(const State& a, const State& b) const {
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

// The forest's comparison function through its pointer.
struct CalledDistance {
  VlFloatVectorComparisonFunction function;
  float operator()(uint32_t dimension, const float* query, const float* point) const {
    return function(dimension, query, point);
  }
};

// The squared L2 distance inline, in the form the forest's function pointer names.
template <bool Vector>
struct InlineSquaredL2 {
  [[gnu::always_inline]] float operator()(uint32_t dimension, const float* query,
                                          const float* point) const {
#if PELLUCOR_HAVE_VECTOR
    if (Vector) return vlcompare::squaredL2Vector(dimension, query, point);
#endif
    return vlcompare::squaredL2Portable(dimension, query, point);
  }
};

// The queue of vl_kdforest_query_recursively: the searcher's public states.
struct StateQueue {
  _VlKDSearchState* heap;
  _VlKDTree* const* trees;
  void push(uint32_t& size, uint32_t tree, uint32_t node, double bound) const {
    kdheap::push(heap, size, _VlKDSearchState{trees[tree], node, bound}, SmallerBound());
  }
};

// The queue of vl_kdforestsearcher_query: 16-byte entries.
struct EntryQueue {
  _VlKDQueueEntry* heap;
  [[gnu::always_inline]] void push(uint32_t& size, uint32_t tree, uint32_t node,
                                   double bound) const {
    kdheap::push(heap, size, _VlKDQueueEntry{bound, node, tree}, SmallerBound());
  }
};

// The state of one query, held in locals while it runs and written back to the searcher
// after it. With one tree a query reaches every leaf at most once (each node is either
// descended into or queued by its parent, and the parent is met once), so no point can be met
// twice and the query ids are neither read nor written.
template <class Queue, class Distance, bool OneTree>
struct Search {
  Search(_VlKDForestSearcher* searcher, Queue queue, Distance distanceOf,
         _VlKDForestNeighbor* neighbors, uint32_t numNeighbors, uint32_t numAdded,
         const float* query)
      : searcher(searcher),
        trees(searcher->forest->trees),
        query(query),
        data(searcher->forest->data),
        dimension(searcher->forest->dimension),
        distanceOf(distanceOf),
        // A query compares each point at most once, so it never reaches UINT32_MAX comparisons.
        limit(searcher->forest->maxNumComparisons != 0 ? searcher->forest->maxNumComparisons
                                                       : UINT32_MAX),
        queryIds(searcher->queryIds),
        queryId(searcher->queryId),
        queue(queue),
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
      if (!OneTree) {
        // Another tree of this query compared it already.
        if (queryIds[point] == queryId) continue;
        queryIds[point] = queryId;
      }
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
  [[gnu::always_inline]] uint32_t descend(uint32_t treeIndex, uint32_t nodeIndex, double bound) {
    const _VlKDTree* tree = trees[treeIndex];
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
      const double threshold = node.splitThreshold;
      const double dt = x - threshold;
      const double saveBound = bound + dt * dt;
      // Selected, not branched on: which side the query falls is a coin toss.
      const bool lower = x <= threshold;  // false for a NaN value, which goes up
      const double edge = lower ? node.lowerBound : node.upperBound;
      const bool beyond = lower ? x <= edge : x > edge;
      const double de = x - edge;
      // Subtracting +0.0 leaves every bound as it is.
      const double cut = beyond ? de * de : 0.0;
      const double savedBound = saveBound - cut;
      const int32_t next = lower ? lowerChild : upperChild;
      const int32_t saved = lower ? upperChild : lowerChild;
      if (!full() || savedBound < farthest) {
        queue.push(queueSize, treeIndex, static_cast<uint32_t>(saved), savedBound);
      }
      nodeIndex = static_cast<uint32_t>(next);
    }
  }

  _VlKDForestSearcher* searcher;
  _VlKDTree* const* trees;
  const float* query;
  const float* data;
  uint32_t dimension;
  Distance distanceOf;
  uint32_t limit;
  uint32_t* queryIds;
  uint32_t queryId;
  Queue queue;
  uint32_t queueSize;
  uint32_t numComparisons;
  uint32_t numVisitedNodes;
  _VlKDForestNeighbor* neighbors;
  uint32_t numNeighbors;
  uint32_t numAdded;
  double farthest;  // distance of the neighbour root, once the list is full
};

// Pops the queue while the budget lasts, the queue holds states and none of them can be closer
// than the neighbours found. Returns the comparisons made.
template <class Distance, bool OneTree>
uint32_t searchQueued(_VlKDForestSearcher* searcher, Distance distanceOf,
                      _VlKDForestNeighbor* neighbors, uint32_t numNeighbors, const float* query) {
  const uint32_t numTrees = searcher->forest->numTrees;
  const EntryQueue queue{searcher->searchQueue};
  Search<EntryQueue, Distance, OneTree> search(searcher, queue, distanceOf, neighbors,
                                               numNeighbors, 0, query);
  for (uint32_t t = 0; t < numTrees; ++t) queue.push(search.queueSize, t, 0, 0.0);
  while (!search.budgetSpent()) {
    if (search.queueSize == 0) break;
    kdheap::pop(queue.heap, search.queueSize, SmallerBound());
    const _VlKDQueueEntry entry = queue.heap[search.queueSize];
    if (search.full() && search.farthest < entry.distanceLowerBound) {
      ++searcher->numEarlyStops;
      break;
    }
    search.descend(entry.treeIndex, entry.nodeIndex, entry.distanceLowerBound);
  }
  search.storeCounters();
  return search.numAdded;
}

// The heap of kdforest_heap.h on queue entries, with one more entry past the end whose bound is
// +infinity: a missing right child then loses to the left one (also to a NaN or infinite left
// bound, which then ends the sift as the left child would), so the sift-down tests one bound
// fewer per level. The heap holds at most one entry per node but one while a node is met, so
// the entry past the end always fits.
constexpr double kUnreached = HUGE_VAL;

[[gnu::always_inline]] inline void pushEntry(_VlKDQueueEntry* heap, uint32_t& size,
                                             const _VlKDQueueEntry& element) {
  uint32_t i = size++;
  while (i > 0) {
    const uint32_t parent = (i - 1) / 2;
    if (!(element.distanceLowerBound < heap[parent].distanceLowerBound)) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i] = element;
  heap[size].distanceLowerBound = kUnreached;
}

// Removes the root; the last entry comes down from it.
[[gnu::always_inline]] inline void popRoot(_VlKDQueueEntry* heap, uint32_t& size) {
  const uint32_t n = --size;
  const _VlKDQueueEntry last = heap[n];
  heap[n].distanceLowerBound = kUnreached;
  uint32_t i = 0;
  for (;;) {
    const uint32_t left = 2 * i + 1;
    if (left >= n) break;
    const double lowerLeft = heap[left].distanceLowerBound;
    const double lowerRight = heap[left + 1].distanceLowerBound;
    // Ties go right.
    const bool right = !(lowerLeft < lowerRight);
    const double picked = right ? lowerRight : lowerLeft;
    if (!(picked < last.distanceLowerBound)) break;
    const uint32_t pick = left + (right ? 1 : 0);
    heap[i] = heap[pick];
    i = pick;
  }
  heap[i] = last;
}

// The pipeline's query, one neighbour in one tree, with the neighbour list reduced to the
// nearest point so far: the same pops, pushes, comparisons and early stop as searchQueued.
// Returns the comparisons made.
template <class Distance>
uint32_t searchNearestInOneTree(_VlKDForestSearcher* searcher, Distance distanceOf,
                                _VlKDForestNeighbor* neighbor, const float* query) {
  const _VlKDForest* forest = searcher->forest;
  const _VlKDTree* tree = forest->trees[0];
  const _VlKDNode* nodes = tree->nodes;
  const _VlKDIndexEntry* dataIndex = tree->dataIndex;
  const float* data = forest->data;
  const uint32_t dimension = forest->dimension;
  const uint32_t limit = forest->maxNumComparisons != 0 ? forest->maxNumComparisons : UINT32_MAX;
  if (searcher->leafOrder != nullptr &&
      kdleaf::searchByLeafBounds(searcher, *searcher->leafOrder, distanceOf, query, limit,
                                 neighbor)) {
    return limit;
  }
  _VlKDQueueEntry* heap = searcher->searchQueue;
  uint32_t size = 1;
  heap[0] = _VlKDQueueEntry{0.0, 0, 0};
  heap[1].distanceLowerBound = kUnreached;
  uint32_t numComparisons = 0;
  uint32_t numVisitedNodes = 0;
  uint32_t numEarlyStops = 0;
  bool found = false;
  double nearestDistance = 0.0;
  uint32_t nearest = 0;
  while (numComparisons < limit) {
    if (size == 0) break;
    const _VlKDQueueEntry top = heap[0];
    popRoot(heap, size);
    const double bound = top.distanceLowerBound;
    if (found && nearestDistance < bound) {
      ++numEarlyStops;
      break;
    }
    uint32_t nodeIndex = top.nodeIndex;
    for (;;) {
      const _VlKDNode& node = nodes[nodeIndex];
      ++numVisitedNodes;
      const int32_t lowerChild = node.lowerChild;
      const int32_t upperChild = node.upperChild;
      if (lowerChild < 0) {
        const uint32_t end = static_cast<uint32_t>(-upperChild - 1);
        for (uint32_t position = static_cast<uint32_t>(-lowerChild - 1); position < end;
             ++position) {
          if (numComparisons >= limit) break;
          const uint32_t point = dataIndex[position].index;
          const double distance = static_cast<double>(
              distanceOf(dimension, query, data + static_cast<size_t>(point) * dimension));
          ++numComparisons;
          if (!found || distance < nearestDistance) {
            found = true;
            nearestDistance = distance;
            nearest = point;
          }
        }
        break;
      }
      const double x = static_cast<double>(query[node.splitDimension]);
      const double threshold = node.splitThreshold;
      const double dt = x - threshold;
      double saveBound = bound + dt * dt;
      int32_t next;
      int32_t saved;
      if (x <= threshold) {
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
      if (!found || saveBound < nearestDistance) {
        pushEntry(heap, size, _VlKDQueueEntry{saveBound, static_cast<uint32_t>(saved), 0});
      }
      nodeIndex = static_cast<uint32_t>(next);
    }
  }
  searcher->queueSize = size;
  searcher->numComparisons = numComparisons;
  searcher->numVisitedNodes = numVisitedNodes;
  searcher->numEarlyStops = numEarlyStops;
  if (found) {
    neighbor->distance = nearestDistance;
    neighbor->index = nearest;
  } else {
    neighbor->index = kNoNeighbor;
    neighbor->distance = quietNaN();
  }
  return numComparisons;
}

template <class Distance>
uint32_t searchQueuedTrees(_VlKDForestSearcher* searcher, Distance distanceOf,
                           _VlKDForestNeighbor* neighbors, uint32_t numNeighbors,
                           const float* query) {
  if (searcher->forest->numTrees == 1) {
    return searchQueued<Distance, true>(searcher, distanceOf, neighbors, numNeighbors, query);
  }
  return searchQueued<Distance, false>(searcher, distanceOf, neighbors, numNeighbors, query);
}

}  // namespace

void vl_kdforest_neighbor_sift_down(_VlKDForestNeighbor* heap, uint32_t size, uint32_t position) {
  kdheap::siftDown(heap, size, position, LargerDistance());
}

uint32_t vl_kdforest_query_recursively(_VlKDForestSearcher* searcher, _VlKDTree* tree,
                                       uint32_t nodeIndex, _VlKDForestNeighbor* neighbors,
                                       uint32_t numNeighbors, uint32_t* numAddedNeighbors,
                                       double distanceLowerBound, const float* query) {
  _VlKDTree* const given[1] = {tree};
  const StateQueue queue{searcher->queue, given};
  Search<StateQueue, CalledDistance, false> search(
      searcher, queue, CalledDistance{searcher->forest->comparisonFunction}, neighbors,
      numNeighbors, *numAddedNeighbors, query);
  search.trees = given;
  const uint32_t leaf = search.descend(0, nodeIndex, distanceLowerBound);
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

  const VlFloatVectorComparisonFunction function = forest->comparisonFunction;
  if (forest->numTrees == 1 && numNeighbors == 1) {
#if PELLUCOR_HAVE_VECTOR
    if (function == &_vl_distance_l2_f || function == &_vl_distance_l2_f_vector) {
      return searchNearestInOneTree(searcher, InlineSquaredL2<true>(), neighbors, query);
    }
#else
    if (function == &_vl_distance_l2_f) {
      return searchNearestInOneTree(searcher, InlineSquaredL2<false>(), neighbors, query);
    }
#endif
    if (function == &_vl_distance_l2_f_portable) {
      return searchNearestInOneTree(searcher, InlineSquaredL2<false>(), neighbors, query);
    }
    return searchNearestInOneTree(searcher, CalledDistance{function}, neighbors, query);
  }
  uint32_t numAdded;
#if PELLUCOR_HAVE_VECTOR
  if (function == &_vl_distance_l2_f || function == &_vl_distance_l2_f_vector) {
    numAdded = searchQueuedTrees(searcher, InlineSquaredL2<true>(), neighbors, numNeighbors, query);
  } else
#else
  if (function == &_vl_distance_l2_f) {
    numAdded = searchQueuedTrees(searcher, InlineSquaredL2<false>(), neighbors, numNeighbors, query);
  } else
#endif
  if (function == &_vl_distance_l2_f_portable) {
    numAdded = searchQueuedTrees(searcher, InlineSquaredL2<false>(), neighbors, numNeighbors, query);
  } else {
    numAdded = searchQueuedTrees(searcher, CalledDistance{function}, neighbors, numNeighbors, query);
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
