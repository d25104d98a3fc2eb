// Randomized kd-forest: approximate nearest neighbours of float vectors, searched
// best-bin-first under a budget of distance comparisons.
//
// Each forest owns its generator, put into the unseeded state when the forest is created,
// so every forest built over the same data is the same and forests on different threads
// share no state.
#pragma once

#include <cstdint>

#include "random_generator.h"
#include "vector_comparison.h"

enum { VL_TYPE_FLOAT = 1 };
enum { VL_KDFOREST_SPLIT_HEAP_SIZE = 5 };

enum _VlKDTreeThresholdingMethod : int32_t {
  VL_KDTREE_MEDIAN = 0,
  VL_KDTREE_MEAN = 1,
};

struct _VlKDNode {
  uint32_t parent;
  int32_t lowerChild;  // < 0 in a leaf: the complement of its first data index position
  int32_t upperChild;  // < 0 in a leaf: the complement of its end position
  uint32_t splitDimension;
  double splitThreshold;
  double lowerBound;
  double upperBound;
};

struct _VlKDIndexEntry {
  uint32_t index;  // row of the data point
  double value;    // the point's value along the split dimension of the node being built
};

struct _VlKDTree {
  _VlKDNode* nodes;
  uint32_t numUsedNodes;
  uint32_t numAllocatedNodes;
  _VlKDIndexEntry* dataIndex;
  uint32_t depth;
};

struct _VlKDSplitCandidate {
  uint32_t dimension;
  double mean;
  double variance;
};

struct _VlKDSearchState {
  _VlKDTree* tree;
  uint32_t nodeIndex;
  double distanceLowerBound;
};

// An entry of the queue of vl_kdforestsearcher_query: the tree by its position, so that an entry
// moves in the heap as two 8-byte words.
struct _VlKDQueueEntry {
  double distanceLowerBound;
  uint32_t nodeIndex;
  uint32_t treeIndex;
};

struct _VlKDForestNeighbor {
  double distance;
  uint32_t index;  // all ones when no neighbour was found
};

struct _VlKDForest;
struct _VlKDLeafOrder;

struct _VlKDForestSearcher {
  _VlKDForestSearcher* next;
  _VlKDForestSearcher* previous;
  uint32_t* queryIds;  // per data point: the last query that compared it
  _VlKDSearchState* queue;  // of vl_kdforest_query_recursively
  _VlKDQueueEntry* searchQueue;  // of vl_kdforestsearcher_query; shares the queue's allocation
  _VlKDLeafOrder* leafOrder;     // one tree: the search by leaf bounds (same allocation); else null
  _VlKDForest* forest;
  uint32_t numComparisons;
  uint32_t numVisitedNodes;
  uint32_t numEarlyStops;
  uint32_t queueSize;
  uint32_t queryId;
};

struct _VlKDForest {
  uint32_t dimension;
  _VlRand* rand;  // points at ownRand
  uint32_t dataType;
  const float* data;
  uint32_t numData;
  _VlVectorComparisonType comparisonType;
  VlFloatVectorComparisonFunction comparisonFunction;
  _VlKDTree** trees;
  uint32_t numTrees;
  _VlKDTreeThresholdingMethod thresholdingMethod;
  _VlKDSplitCandidate splitCandidates[VL_KDFOREST_SPLIT_HEAP_SIZE];
  uint32_t numSplitCandidates;
  uint32_t splitCandidateCapacity;
  uint32_t numTotalNodes;
  uint32_t maxNumComparisons;  // 0: no limit
  uint32_t numSearchers;
  _VlKDForestSearcher* headSearcher;
  _VlRand ownRand;
};

// Null when the record cannot be allocated. Stops the process for a data type other than
// VL_TYPE_FLOAT or a comparison type without function.
_VlKDForest* vl_kdforest_new(uint32_t dataType, uint32_t dimension, uint32_t numTrees,
                             _VlVectorComparisonType comparisonType);
// 0, or -1 when memory runs out or there are no points. The data must outlive the forest.
int vl_kdforest_build(_VlKDForest* forest, uint32_t numData, const float* data);
// Comparisons made, or 0 when no searcher could be made. Shares searcher 0 with every
// other call: one thread at a time. Allocates nothing once searcher 0 exists.
uint32_t vl_kdforest_query(_VlKDForest* forest, _VlKDForestNeighbor* neighbors,
                           uint32_t numNeighbors, const float* query);
uint32_t vl_kdforest_query_with_array(_VlKDForest* forest, uint32_t* indices,
                                      uint32_t numNeighbors, uint32_t numQueries,
                                      float* distances, const float* queries);
int vl_kdforest_delete(_VlKDForest* forest);

// Null when the forest is not built or memory runs out.
_VlKDForestSearcher* vl_kdforest_new_searcher(_VlKDForest* forest);
int vl_kdforestsearcher_delete(_VlKDForestSearcher* searcher);
_VlKDForestSearcher* vl_kdforest_get_searcher(const _VlKDForest* forest, uint32_t position);
uint32_t vl_kdforestsearcher_query(_VlKDForestSearcher* searcher, _VlKDForestNeighbor* neighbors,
                                   uint32_t numNeighbors, const float* query);
uint32_t vl_kdforest_query_recursively(_VlKDForestSearcher* searcher, _VlKDTree* tree,
                                       uint32_t nodeIndex, _VlKDForestNeighbor* neighbors,
                                       uint32_t numNeighbors, uint32_t* numAddedNeighbors,
                                       double distanceLowerBound, const float* query);

void vl_kdforest_set_max_num_comparisons(_VlKDForest* forest, uint32_t n);
uint32_t vl_kdforest_get_max_num_comparisons(_VlKDForest* forest);
// Stops the process when a build meets a method other than median or mean.
void vl_kdforest_set_thresholding_method(_VlKDForest* forest, _VlKDTreeThresholdingMethod method);
_VlKDTreeThresholdingMethod vl_kdforest_get_thresholding_method(const _VlKDForest* forest);
uint32_t vl_kdforest_get_data_dimension(const _VlKDForest* forest);
uint32_t vl_kdforest_get_data_type(const _VlKDForest* forest);
uint32_t vl_kdforest_get_num_trees(const _VlKDForest* forest);
// 0 for a tree that does not exist.
uint32_t vl_kdforest_get_num_nodes_of_tree(const _VlKDForest* forest, uint32_t treeIndex);
uint32_t vl_kdforest_get_depth_of_tree(const _VlKDForest* forest, uint32_t treeIndex);
_VlKDForest* vl_kdforestsearcher_get_forest(const _VlKDForestSearcher* searcher);

// Steps of the build and the query, exposed for tests.
void vl_kdtree_build_node(_VlKDForest* forest, _VlKDTree* tree, uint32_t nodeIndex,
                          uint32_t dataBegin, uint32_t dataEnd, uint32_t depth);
int vl_kdtree_compare_entries(const void* a, const void* b);
void vl_kdtree_compute_node_bounds(_VlKDTree* tree, uint32_t nodeIndex, double* searchBounds);
void vl_kdforest_neighbor_sift_down(_VlKDForestNeighbor* heap, uint32_t size, uint32_t position);
