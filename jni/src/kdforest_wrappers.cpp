#include "kdforest_wrappers.h"

#include <climits>
#include <cstring>

#include "kdforest_memory.h"

namespace {

bool isPackedFloatRows(const cv::Mat& m) {
  return m.dims == 2 && m.type() == CV_32FC1 && m.isContinuous();
}

// Reuses a two-dimensional rows x 1 matrix of the type when it has data; (re)creates it otherwise.
void makeColumn(cv::Mat& m, int rows, int type) {
  if (m.dims == 2 && m.rows == rows && m.cols == 1 && m.type() == type && m.data != nullptr) return;
  m.create(rows, 1, type);
}

}  // namespace

int buildKDTree(const cv::Mat& data, int numTrees, _VlKDForest** forest) {
  *forest = nullptr;
  // Rows of any other layout would be read past their end.
  if (numTrees < 1 || !isPackedFloatRows(data)) return -1;
  *forest = vl_kdforest_new(VL_TYPE_FLOAT, static_cast<uint32_t>(data.cols),
                            static_cast<uint32_t>(numTrees), VlDistanceL2);
  if (*forest == nullptr) return -1;
  vl_kdforest_set_thresholding_method(*forest, VL_KDTREE_MEDIAN);
  const int built = vl_kdforest_build(*forest, static_cast<uint32_t>(data.rows),
                                      data.ptr<float>());
  return built == -1 ? -1 : 0;
}

int queryKDTree(_VlKDForest* forest, const cv::Mat& queries, int maxNumComparisons,
                cv::Mat& index, cv::Mat& distance) {
  if (forest == nullptr) return -1;
  vl_kdforest_set_max_num_comparisons(forest, static_cast<uint32_t>(maxNumComparisons));
  const int n = queries.rows;
  const uint32_t dimension = vl_kdforest_get_data_dimension(forest);
  if (n > 0 && (!isPackedFloatRows(queries) || static_cast<uint32_t>(queries.cols) != dimension)) {
    return -1;
  }
  auto* neighbor =
      static_cast<_VlKDForestNeighbor*>(vl_kdforest_malloc(sizeof(_VlKDForestNeighbor)));
  if (neighbor == nullptr) return -1;
  makeColumn(index, n, CV_32SC1);
  makeColumn(distance, n, CV_32FC1);
  const float* query = n > 0 ? queries.ptr<float>() : nullptr;
  const size_t rowBytes = sizeof(float) * dimension;
  for (int i = 0; i < n; ++i) {
    const float* row = query + static_cast<size_t>(i) * dimension;
    // A row with the bits of the one before it (the descriptors of flat regions, all alike)
    // has its answer: the search depends on nothing but the row.
    if (i > 0 && std::memcmp(row, row - dimension, rowBytes) == 0) {
      index.at<int32_t>(i, 0) = index.at<int32_t>(i - 1, 0);
      distance.at<float>(i, 0) = distance.at<float>(i - 1, 0);
      continue;
    }
    if (vl_kdforest_query(forest, neighbor, 1, row) == 0) {
      vl_kdforest_free(neighbor);
      return -1;
    }
    index.at<int32_t>(i, 0) = static_cast<int32_t>(neighbor->index);
    distance.at<float>(i, 0) = static_cast<float>(neighbor->distance);
  }
  vl_kdforest_free(neighbor);
  return 0;
}

int freeKDTree(_VlKDForest* forest) {
  vl_kdforest_delete(forest);
  return 0;
}
