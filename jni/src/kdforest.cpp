// Creation, deletion, settings and searchers of the kd-forest.
#include "kdforest.h"

#include <algorithm>
#include <cstdlib>

#include "kdforest_leaf_order.h"
#include "kdforest_memory.h"

// The record is zeroed, and the rest of the code relies on that: null trees and zero total nodes
// mark a forest that is not built, and a comparison limit of 0 means none.
_VlKDForest* vl_kdforest_new(uint32_t dataType, uint32_t dimension, uint32_t numTrees,
                             _VlVectorComparisonType comparisonType) {
  _VlKDForest* forest = static_cast<_VlKDForest*>(vl_kdforest_calloc_array(1, sizeof(_VlKDForest)));
  if (forest == nullptr) return nullptr;
  vl_rand_init(&forest->ownRand);
  forest->rand = &forest->ownRand;
  forest->dataType = dataType;
  forest->dimension = dimension;
  forest->numTrees = numTrees;
  forest->comparisonType = comparisonType;
  forest->thresholdingMethod = VL_KDTREE_MEDIAN;
  // How many high-variance dimensions a node may choose its split from. One tree gives 1, so the
  // dimension of highest variance is taken each time; 8 trees give 5, which lets the trees differ.
  forest->splitCandidateCapacity = std::min<uint32_t>(numTrees, VL_KDFOREST_SPLIT_HEAP_SIZE);
  if (dataType != VL_TYPE_FLOAT) std::abort();
  forest->comparisonFunction = vl_get_vector_comparison_function_f(comparisonType);
  return forest;
}

// Searchers go first, because deleting one unlinks it through the forest record. Works on a partly
// built forest too. The data array is the caller's and is not freed.
int vl_kdforest_delete(_VlKDForest* forest) {
  if (forest == nullptr) return 0;
  while (forest->headSearcher != nullptr) vl_kdforestsearcher_delete(forest->headSearcher);
  if (forest->trees != nullptr) {
    for (uint32_t t = 0; t < forest->numTrees; ++t) {
      _VlKDTree* tree = forest->trees[t];
      // The array starts zeroed, so a build that stopped early leaves its remaining slots null.
      if (tree == nullptr) continue;
      vl_kdforest_free(tree->nodes);
      vl_kdforest_free(tree->dataIndex);
      vl_kdforest_free(tree);
    }
    vl_kdforest_free(forest->trees);
  }
  vl_kdforest_free(forest);
  return 0;
}

_VlKDForestSearcher* vl_kdforest_new_searcher(_VlKDForest* forest) {
  // The queue and the query ids are sized by the build.
  if (forest == nullptr || forest->trees == nullptr || forest->numTotalNodes == 0) return nullptr;
  auto* searcher = static_cast<_VlKDForestSearcher*>(
      vl_kdforest_calloc_array(1, sizeof(_VlKDForestSearcher)));
  // One state of each queue per node and the layout of the search by leaf bounds, in one
  // allocation; the entries have one more, the end mark of the search's heap.
  const uint64_t queueBytes =
      (uint64_t{forest->numTotalNodes} + 1) * (sizeof(_VlKDSearchState) + sizeof(_VlKDQueueEntry));
  const uint64_t leafOrderBytes = vl_kdforest_leaf_order_bytes(forest);
  auto* queue =
      static_cast<_VlKDSearchState*>(vl_kdforest_malloc_array(queueBytes + leafOrderBytes, 1));
  // Zeroed like the searcher's own queryId, one id per data point.
  auto* queryIds =
      static_cast<uint32_t*>(vl_kdforest_calloc_array(forest->numData, sizeof(uint32_t)));
  if (searcher == nullptr || queue == nullptr || queryIds == nullptr) {
    vl_kdforest_free(searcher);
    vl_kdforest_free(queue);
    vl_kdforest_free(queryIds);
    return nullptr;
  }
  searcher->forest = forest;
  searcher->queue = queue;
  // The entries start right after the last state. With 7 nodes they follow 7 states, while
  // queueBytes counts 8 of each, so they end before the leaf order that starts at queueBytes.
  searcher->searchQueue = reinterpret_cast<_VlKDQueueEntry*>(queue + forest->numTotalNodes);
  searcher->leafOrder =
      leafOrderBytes == 0
          ? nullptr
          : vl_kdforest_leaf_order_init(reinterpret_cast<unsigned char*>(queue) + queueBytes, forest);
  searcher->queryIds = queryIds;
  // Appended at the tail, so that existing searchers keep their positions and the first one made
  // stays searcher 0, the one vl_kdforest_query shares.
  if (forest->headSearcher == nullptr) {
    forest->headSearcher = searcher;
  } else {
    _VlKDForestSearcher* last = forest->headSearcher;
    while (last->next != nullptr) last = last->next;
    last->next = searcher;
    searcher->previous = last;
  }
  ++forest->numSearchers;
  return searcher;
}

// Unlinks the searcher from the forest's list before freeing it, so the forest must still exist.
// Searchers behind it move down one position.
int vl_kdforestsearcher_delete(_VlKDForestSearcher* searcher) {
  if (searcher == nullptr) return 0;
  _VlKDForest* forest = searcher->forest;
  // Without a predecessor it is the head, so the forest's own pointer has to move on.
  if (searcher->previous != nullptr) {
    searcher->previous->next = searcher->next;
  } else {
    forest->headSearcher = searcher->next;
  }
  if (searcher->next != nullptr) searcher->next->previous = searcher->previous;
  --forest->numSearchers;
  // Also ends searchQueue and leafOrder, which point into this same allocation and must not be
  // freed themselves.
  vl_kdforest_free(searcher->queue);
  vl_kdforest_free(searcher->queryIds);
  vl_kdforest_free(searcher);
  return 0;
}

// Walks the list from the head; a position past the last searcher gives null.
_VlKDForestSearcher* vl_kdforest_get_searcher(const _VlKDForest* forest, uint32_t position) {
  _VlKDForestSearcher* searcher = forest->headSearcher;
  for (uint32_t i = 0; i < position && searcher != nullptr; ++i) searcher = searcher->next;
  return searcher;
}

void vl_kdforest_set_max_num_comparisons(_VlKDForest* forest, uint32_t n) {
  forest->maxNumComparisons = n;
}

uint32_t vl_kdforest_get_max_num_comparisons(_VlKDForest* forest) {
  return forest->maxNumComparisons;
}

// Read only while nodes are being built, so it has to be set before vl_kdforest_build; trees that
// exist keep their splits.
void vl_kdforest_set_thresholding_method(_VlKDForest* forest,
                                         _VlKDTreeThresholdingMethod method) {
  forest->thresholdingMethod = method;
}

_VlKDTreeThresholdingMethod vl_kdforest_get_thresholding_method(const _VlKDForest* forest) {
  return forest->thresholdingMethod;
}

uint32_t vl_kdforest_get_data_dimension(const _VlKDForest* forest) { return forest->dimension; }

uint32_t vl_kdforest_get_data_type(const _VlKDForest* forest) { return forest->dataType; }

uint32_t vl_kdforest_get_num_trees(const _VlKDForest* forest) { return forest->numTrees; }

namespace {

// Null before the build as well as for an index past the last tree, which lets both getters below
// answer 0.
const _VlKDTree* treeAt(const _VlKDForest* forest, uint32_t treeIndex) {
  if (forest->trees == nullptr || treeIndex >= forest->numTrees) return nullptr;
  return forest->trees[treeIndex];
}

}  // namespace

uint32_t vl_kdforest_get_num_nodes_of_tree(const _VlKDForest* forest, uint32_t treeIndex) {
  const _VlKDTree* tree = treeAt(forest, treeIndex);
  // Nodes in use, which can be fewer than were allocated when points that no dimension separates
  // share a leaf.
  return tree != nullptr ? tree->numUsedNodes : 0;
}

uint32_t vl_kdforest_get_depth_of_tree(const _VlKDForest* forest, uint32_t treeIndex) {
  const _VlKDTree* tree = treeAt(forest, treeIndex);
  return tree != nullptr ? tree->depth : 0;
}

_VlKDForest* vl_kdforestsearcher_get_forest(const _VlKDForestSearcher* searcher) {
  return searcher->forest;
}
