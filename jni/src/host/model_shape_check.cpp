/*
 * Compares the dimensions of the matrices in the model store, taking K and D from the codebook and
 * requiring the rest to agree.
 */
#include "host/model_shape_check.h"

#include <cstdint>

#include "model_store.h"

namespace {

constexpr int kDescriptorLength = 128;
constexpr int kClasses = 39;
constexpr int kMinPreClasses = 3;
// A window code holds five K·D blocks.
constexpr int64_t kWindowBlocks = 5;

}  // namespace

bool modelShapesFit() {
  // K·D is computed in 64 bits, where two ints cannot overflow it; K = 100 and D = 64 need 5·6400
  // = 32000 classifier rows.
  const int64_t words = ZQM_codebook.rows;
  const int64_t dims = ZQM_codebook.cols;
  const int64_t code = words * dims;
  return words > 0 && dims > 0 && ZQM_lowProj.rows == kDescriptorLength &&
         ZQM_lowProj.cols == dims && ZQM_w.rows == kWindowBlocks * code &&
         ZQM_w.cols == kClasses && ZQM_b.rows == 1 && ZQM_b.cols == kClasses &&
         ZQM_w_pre.rows == code && ZQM_w_pre.cols >= kMinPreClasses && ZQM_b_pre.rows == 1 &&
         ZQM_b_pre.cols == ZQM_w_pre.cols;
}
