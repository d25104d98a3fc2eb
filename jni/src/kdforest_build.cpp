// Building the trees of a kd-forest: random splits along dimensions of high variance.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kdforest.h"
#include "kdforest_heap.h"
#include "kdforest_memory.h"

namespace {

// Split statistics look at no more than this many points per dimension and node.
constexpr uint32_t kMaxSamples = 1024;
// Node positions and leaf ranges are signed 32-bit (a leaf stores -end - 1).
constexpr uint32_t kMaxPoints = 1u << 30;

// Puts the smallest variance at the root of the heap, so that the weakest candidate is the one
// compared and replaced.
struct SmallerVariance {
  bool operator()(const _VlKDSplitCandidate& a, const _VlKDSplitCandidate& b) const {
    return a.variance < b.variance;
  }
};

// Stores the range begin to end (exclusive) as complements, so that even position 0 is negative
// and cannot be taken for a child index. The range 0 to 1 becomes -1 and -2; 5 to 6 becomes -6 and
// -7.
void makeLeaf(_VlKDNode* node, uint32_t begin, uint32_t end) {
  node->lowerChild = -static_cast<int32_t>(begin) - 1;
  node->upperChild = -static_cast<int32_t>(end) - 1;
}

// Takes the next free slot without a bounds check: the build allocates enough for the largest
// possible tree. A child of 0 means not set yet, since node 0 is the root and nobody's child.
uint32_t makeNode(_VlKDTree* tree, uint32_t parent) {
  const uint32_t index = tree->numUsedNodes++;
  _VlKDNode* node = tree->nodes + index;
  node->parent = parent;
  node->lowerChild = 0;
  node->upperChild = 0;
  node->splitDimension = 0;
  node->splitThreshold = 0.0;
  node->lowerBound = 0.0;
  node->upperBound = 0.0;
  return index;
}

inline double valueAt(const _VlKDForest* forest, uint32_t point, uint32_t dimension) {
  return static_cast<double>(
      forest->data[static_cast<size_t>(point) * forest->dimension + dimension]);
}

// Computes the variance of one dimension over the node's points and keeps it if it is among the
// largest. The reciprocal must be 1 / min(count, 1024), the number of values summed in either
// branch. Values 1 and 3 give sum 4, squares 10, mean 2 and variance 5 - 4 = 1.
void considerDimension(_VlKDForest* forest, const _VlKDTree* tree, uint32_t begin, uint32_t end,
                       uint32_t d, double reciprocal) {
  const uint32_t count = end - begin;
  double sum = 0.0;
  double sumSquares = 0.0;
  if (count <= kMaxSamples) {
    for (uint32_t i = begin; i < end; ++i) {
      const double v = valueAt(forest, tree->dataIndex[i].index, d);
      sum = sum + v;
      sumSquares = sumSquares + v * v;
    }
  } else {
    // Sampled with repetition from the first 1024 entries of the range only.
    for (uint32_t s = 0; s < kMaxSamples; ++s) {
      const uint32_t position = begin + vl_rand_uint32(forest->rand) % kMaxSamples;
      const double v = valueAt(forest, tree->dataIndex[position].index, d);
      sum = sum + v;
      sumSquares = sumSquares + v * v;
    }
  }
  const double mean = sum * reciprocal;
  const double secondMoment = sumSquares * reciprocal;
  const double variance = secondMoment - mean * mean;
  // A dimension in which the values are equal cannot separate them; rounding can even make its
  // variance slightly negative.
  if (variance <= 0.0) return;
  const _VlKDSplitCandidate candidate{d, mean, variance};
  _VlKDSplitCandidate* heap = forest->splitCandidates;
  // Below capacity every candidate enters. At capacity one must beat the smallest held variance,
  // so on a tie the earlier dimension stays.
  if (forest->numSplitCandidates < forest->splitCandidateCapacity) {
    kdheap::push(heap, forest->numSplitCandidates, candidate, SmallerVariance());
  } else if (forest->numSplitCandidates > 0 && candidate.variance > heap[0].variance) {
    heap[0] = candidate;
    kdheap::siftDown(heap, forest->numSplitCandidates, 0, SmallerVariance());
  }
}

}  // namespace

int vl_kdtree_compare_entries(const void* a, const void* b) {
  const auto* x = static_cast<const _VlKDIndexEntry*>(a);
  const auto* y = static_cast<const _VlKDIndexEntry*>(b);
  // Only the sign is returned: a difference of 0.4 converted to int would count as equal.
  const double delta = x->value - y->value;
  if (delta < 0) return -1;
  if (delta > 0) return +1;
  return 0;
}

namespace {

// The order a node's entries are sorted in: by value, and entries of equal value in data
// order, so that no platform's quicksort can change the tree.
int compareEntriesThenRows(const void* a, const void* b) {
  const int byValue = vl_kdtree_compare_entries(a, b);
  if (byValue != 0) return byValue;
  const uint32_t x = static_cast<const _VlKDIndexEntry*>(a)->index;
  const uint32_t y = static_cast<const _VlKDIndexEntry*>(b)->index;
  // Gives -1, 0 or 1 without subtracting unsigned rows, which would wrap. Rows are unique within a
  // tree, so two different entries never tie.
  return (x > y) - (x < y);
}

}  // namespace

// Builds the subtree over positions dataBegin to dataEnd (exclusive) of the tree's data index.
// Each node reorders only its own range and hands each child one part of it, so the range stored
// in a leaf stays valid.
void vl_kdtree_build_node(_VlKDForest* forest, _VlKDTree* tree, uint32_t nodeIndex,
                          uint32_t dataBegin, uint32_t dataEnd, uint32_t depth) {
  _VlKDNode* node = tree->nodes + nodeIndex;
  const uint32_t count = dataEnd - dataBegin;
  if (count <= 1) {
    makeLeaf(node, dataBegin, dataEnd);
    tree->depth = std::max(tree->depth, depth);
    return;
  }

  // The candidate heap belongs to the forest and is reused by every node, so it is emptied here.
  forest->numSplitCandidates = 0;
  const uint32_t numSamples = std::min(count, kMaxSamples);
  const double reciprocal = 1.0 / numSamples;
  for (uint32_t d = 0; d < forest->dimension; ++d) {
    considerDimension(forest, tree, dataBegin, dataEnd, d, reciprocal);
  }
  // No dimension showed any spread, as with duplicate points, so this leaf may hold more than one
  // point.
  if (forest->numSplitCandidates == 0) {
    makeLeaf(node, dataBegin, dataEnd);
    return;
  }

  // Drawn even when only one candidate is held.
  const uint32_t pick = vl_rand_uint32(forest->rand) %
                        std::min(forest->numSplitCandidates, forest->splitCandidateCapacity);
  // Refers into the shared heap, which the recursive calls overwrite; it must not be read after
  // the first of them.
  const _VlKDSplitCandidate& chosen = forest->splitCandidates[pick];
  node->splitDimension = chosen.dimension;
  _VlKDIndexEntry* entries = tree->dataIndex;
  // The stored values may still be those of an ancestor's split dimension, so they are refreshed
  // before sorting.
  for (uint32_t i = dataBegin; i < dataEnd; ++i) {
    entries[i].value = valueAt(forest, entries[i].index, node->splitDimension);
  }
  std::qsort(entries + dataBegin, count, sizeof(_VlKDIndexEntry), compareEntriesThenRows);

  // The lower median, and the last position of the lower side. Range 0 to 5 gives 2, so 3 points
  // go down and 2 up; range 0 to 2 gives 0, one each. Neither side is empty, which ends the
  // recursion.
  const uint32_t median = (dataBegin + dataEnd - 1) / 2;
  uint32_t splitIndex = median;
  double threshold = entries[median].value;
  switch (forest->thresholdingMethod) {
    case VL_KDTREE_MEDIAN:
      break;
    // Sorted values 1, 2, 9 with mean 4 stop at i = 2, so splitIndex is 1 and the sides are 1, 2
    // and 9. A sampled mean can lie outside the range's values; the median split then stays.
    case VL_KDTREE_MEAN: {
      uint32_t i = dataBegin;
      while (i < dataEnd && entries[i].value <= chosen.mean) ++i;
      // Split after the last entry not above the mean, when both sides keep one.
      if (i > dataBegin && i < dataEnd) {
        splitIndex = i - 1;
        threshold = chosen.mean;
      }
      break;
    }
    default:
      std::abort();
  }
  node->splitThreshold = threshold;

  const uint32_t lower = makeNode(tree, nodeIndex);
  tree->nodes[nodeIndex].lowerChild = static_cast<int32_t>(lower);
  vl_kdtree_build_node(forest, tree, lower, dataBegin, splitIndex + 1, depth + 1);
  // The upper child's index is taken only after the whole lower subtree exists.
  const uint32_t upper = makeNode(tree, nodeIndex);
  tree->nodes[nodeIndex].upperChild = static_cast<int32_t>(upper);
  vl_kdtree_build_node(forest, tree, upper, splitIndex + 1, dataEnd, depth + 1);
}

// Records each node's interval along its split dimension. searchBounds holds a low and high pair
// per dimension for the current cell; it is narrowed for each child and restored afterwards, so
// the sibling and the caller see it unchanged. A split at 4 of an unbounded dimension gives the
// lower child an upper limit of 4 and the upper child a lower limit of 4.
void vl_kdtree_compute_node_bounds(_VlKDTree* tree, uint32_t nodeIndex, double* searchBounds) {
  _VlKDNode* node = tree->nodes + nodeIndex;
  const uint32_t i = node->splitDimension;
  const double t = node->splitThreshold;
  node->lowerBound = searchBounds[2 * i];
  node->upperBound = searchBounds[2 * i + 1];
  // True only for inner nodes: leaves hold negative values here.
  if (node->lowerChild > 0) {
    searchBounds[2 * i + 1] = t;
    vl_kdtree_compute_node_bounds(tree, static_cast<uint32_t>(node->lowerChild), searchBounds);
    searchBounds[2 * i + 1] = node->upperBound;
  }
  if (node->upperChild > 0) {
    searchBounds[2 * i] = t;
    vl_kdtree_compute_node_bounds(tree, static_cast<uint32_t>(node->upperChild), searchBounds);
    searchBounds[2 * i] = node->lowerBound;
  }
}

// A failure after the tree array exists leaves the partial trees for vl_kdforest_delete to free,
// and the forest cannot be built again.
int vl_kdforest_build(_VlKDForest* forest, uint32_t numData, const float* data) {
  // A forest is built once; and without points there is no root to split.
  if (forest->trees != nullptr) return -1;
  // Only the pointer is kept; the trees refer to rows of this array.
  forest->data = data;
  forest->numData = numData;
  if (numData == 0 || numData > kMaxPoints) return -1;
  forest->trees =
      static_cast<_VlKDTree**>(vl_kdforest_calloc_array(forest->numTrees, sizeof(_VlKDTree*)));
  if (forest->trees == nullptr) return -1;

  uint64_t totalNodes = 0;
  // The trees draw from one generator in turn, so their order is part of the result.
  for (uint32_t t = 0; t < forest->numTrees; ++t) {
    auto* tree = static_cast<_VlKDTree*>(vl_kdforest_calloc_array(1, sizeof(_VlKDTree)));
    if (tree == nullptr) return -1;
    forest->trees[t] = tree;
    tree->dataIndex =
        static_cast<_VlKDIndexEntry*>(vl_kdforest_malloc_array(numData, sizeof(_VlKDIndexEntry)));
    if (tree->dataIndex == nullptr) return -1;
    for (uint32_t i = 0; i < numData; ++i) {
      tree->dataIndex[i].index = i;
      tree->dataIndex[i].value = 0.0;
    }
    // Each leaf holds at least one point, so n points need at most n leaves and n - 1 inner nodes:
    // 7 for 4 points. With kMaxPoints this is 2^31 - 1, which still fits a signed child index.
    const uint32_t maxNodes = 2 * numData - 1;
    tree->nodes = static_cast<_VlKDNode*>(vl_kdforest_malloc_array(maxNodes, sizeof(_VlKDNode)));
    if (tree->nodes == nullptr) return -1;
    tree->numAllocatedNodes = maxNodes;
    makeNode(tree, 0);
    vl_kdtree_build_node(forest, tree, 0, 0, numData, 0);
    totalNodes += tree->numUsedNodes;
  }

  // A leaf keeps split dimension 0 and reads that pair, so one pair must exist even for dimension
  // 0.
  const uint32_t boundDimensions = std::max<uint32_t>(forest->dimension, 1);
  auto* searchBounds =
      static_cast<double*>(vl_kdforest_malloc_array(2 * uint64_t{boundDimensions}, sizeof(double)));
  if (searchBounds == nullptr) return -1;
  for (uint32_t t = 0; t < forest->numTrees; ++t) {
    for (uint32_t d = 0; d < boundDimensions; ++d) {
      searchBounds[2 * d] = -INFINITY;
      searchBounds[2 * d + 1] = INFINITY;
    }
    vl_kdtree_compute_node_bounds(forest->trees[t], 0, searchBounds);
  }
  vl_kdforest_free(searchBounds);
  // The search queue holds one state per node.
  if (totalNodes > UINT32_MAX) return -1;
  // Set last: it stays 0 after a failure, and vl_kdforest_new_searcher then refuses the forest.
  forest->numTotalNodes = static_cast<uint32_t>(totalNodes);
  return 0;
}
