// The one-neighbour search of a one-tree forest by the bounds of all its leaves at once.
//
// Every node has the bound the best-bin-first search would reach it with: the root 0, the child
// on the query's side its parent's bound, the other child the bound the search would queue it
// with. When no queued bound is below the bound it was queued from, the pops come in ascending
// bounds, each reaching the one leaf of its node's query side; so with leaves of one point each,
// a budget of B comparisons compares the points of the B leaves of smallest bound. That holds as
// long as the B-th bound lies below the next one (otherwise the heap's arrangement picks among
// equal bounds), and gives the heap's answer as long as the nearest of those points is alone at
// its distance and nearer than every bound (so that no queued state ends the search early or
// goes unqueued). When a condition fails the search reports it and the heap search runs instead.
// The leaf bounds replace the queue's pushes and pops, whose branches no predictor can follow.
#pragma once

#include <cstdint>
#include <cstring>

#include "kdforest.h"

struct _VlKDLeafOrder {
  bool usable;  // one tree whose leaves hold one point each
  uint32_t numInternal;
  uint32_t numLeaves;
  // Internal nodes in index order, which puts every parent before its children.
  const uint32_t* node;
  const uint32_t* dimension;
  const double* threshold;
  const double* lowerBound;
  const double* upperBound;
  const uint32_t* lowerChild;
  const uint32_t* upperChild;
  const uint32_t* leafNode;   // per leaf, in index order
  const uint32_t* leafPoint;  // its point
  const uint32_t* depth;      // per node
  // Work of one query.
  double* bound;          // per node
  uint32_t* entryDepth;   // per node: depth of the node its bound comes down from
  uint64_t* leafKey;      // per leaf: the bit pattern of its bound
  uint32_t* candidates;   // per leaf
  uint32_t* partition;    // two per leaf
  uint32_t* picked;       // per leaf
};

// Bytes of the layout of a built forest's searcher (0 for more than one tree).
uint64_t vl_kdforest_leaf_order_bytes(const _VlKDForest* forest);
// Lays the layout out in memory of that many bytes (8-byte aligned).
_VlKDLeafOrder* vl_kdforest_leaf_order_init(void* memory, const _VlKDForest* forest);

// The keys[0 .. n) positions of the k smallest keys (0 < k < n) into o.picked; false when the
// k-th smallest equals the next one.
bool vl_kdforest_pick_smallest(const _VlKDLeafOrder& o, const uint64_t* keys, uint32_t n,
                               uint32_t k);

namespace kdleaf {

inline uint64_t bitsOf(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

inline double fromBits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// The search; false (the searcher and neighbour not written) when the heap must decide.
template <class Distance>
bool searchByLeafBounds(_VlKDForestSearcher* searcher, const _VlKDLeafOrder& o,
                        Distance distanceOf, const float* query, uint32_t limit,
                        _VlKDForestNeighbor* neighbor) {
  if (!o.usable || limit >= o.numLeaves) return false;
  double* bound = o.bound;
  uint32_t* entryDepth = o.entryDepth;
  bound[0] = 0.0;
  entryDepth[0] = 0;
  const uint32_t* internalNode = o.node;
  const uint32_t* splitDimension = o.dimension;
  const double* splitThreshold = o.threshold;
  const double* lowerBound = o.lowerBound;
  const double* upperBound = o.upperBound;
  const uint32_t* lowerChild = o.lowerChild;
  const uint32_t* upperChild = o.upperChild;
  const uint32_t* depth = o.depth;
  const uint32_t numInternal = o.numInternal;
  uint32_t falling = 0;  // a queued bound below its parent's (or NaN) sets it
  // The bounds are checked not to fall below +0.0 before this is read: their bit patterns then
  // compare as they do.
  uint64_t highestQueuedBits = 0;
  for (uint32_t p = 0; p < numInternal; ++p) {
    const uint32_t n = internalNode[p];
    const double b = bound[n];
    const double x = static_cast<double>(query[splitDimension[p]]);
    const double threshold = splitThreshold[p];
    const double dt = x - threshold;
    const bool lower = x <= threshold;  // false for a NaN value, which goes up
    const double edge = lower ? lowerBound[p] : upperBound[p];
    const bool beyond = lower ? x <= edge : x > edge;
    const double de = x - edge;
    // The search's bound: the product rounded first, +0.0 subtracted when not beyond.
    const double saved = (b + dt * dt) - (beyond ? de * de : 0.0);
    const uint32_t next = lower ? lowerChild[p] : upperChild[p];
    const uint32_t other = lower ? upperChild[p] : lowerChild[p];
    bound[next] = b;
    bound[other] = saved;
    entryDepth[next] = entryDepth[n];
    entryDepth[other] = depth[other];
    falling |= !(saved >= b) ? 1 : 0;
    const uint64_t savedBits = bitsOf(saved);
    highestQueuedBits = savedBits > highestQueuedBits ? savedBits : highestQueuedBits;
  }
  if (falling != 0) return false;
  const double highestQueued = fromBits(highestQueuedBits);
  uint64_t* keys = o.leafKey;
  for (uint32_t j = 0; j < o.numLeaves; ++j) keys[j] = bitsOf(bound[o.leafNode[j]]);
  if (!vl_kdforest_pick_smallest(o, keys, o.numLeaves, limit)) return false;

  const float* data = searcher->forest->data;
  const uint32_t dimension = searcher->forest->dimension;
  double nearestDistance = 0.0;
  uint32_t nearest = 0;
  uint32_t alike = 0;  // other compared points at the nearest distance
  uint32_t numVisitedNodes = 0;
  uint64_t highestPicked = 0;
  bool numbers = true;
  for (uint32_t i = 0; i < limit; ++i) {
    const uint32_t leaf = o.picked[i];
    const uint32_t point = o.leafPoint[leaf];
    const double distance = static_cast<double>(
        distanceOf(dimension, query, data + static_cast<size_t>(point) * dimension));
    numbers = numbers && distance == distance;
    const bool nearer = i == 0 || distance < nearestDistance;
    alike = nearer ? 0 : alike + (distance == nearestDistance ? 1 : 0);
    nearest = nearer ? point : nearest;
    nearestDistance = nearer ? distance : nearestDistance;
    const uint32_t node = o.leafNode[leaf];
    numVisitedNodes += o.depth[node] - entryDepth[node] + 1;
    highestPicked = keys[leaf] > highestPicked ? keys[leaf] : highestPicked;
  }
  if (!numbers || alike != 0) return false;
  if (!(fromBits(highestPicked) < nearestDistance) || !(highestQueued < nearestDistance)) {
    return false;
  }
  // Every met internal node queued its other child; every pop reached one leaf.
  searcher->numComparisons = limit;
  searcher->numVisitedNodes = numVisitedNodes;
  searcher->numEarlyStops = 0;
  searcher->queueSize = 1 + (numVisitedNodes - limit) - limit;
  neighbor->distance = nearestDistance;
  neighbor->index = nearest;
  return true;
}

}  // namespace kdleaf
