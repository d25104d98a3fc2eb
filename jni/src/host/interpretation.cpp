#include "host/interpretation.h"

#include <vector>

#include "host/label_tables.h"
#include "host/ranking.h"
#include "host/threshold_vectors.h"

namespace {

// One ranking pass into the shared buffers: thresholding, labels, person first, the rules.
int rankingPass(WorkBuffers& b, const std::vector<float>& thresholds) {
  std::vector<float> copy = thresholds;
  const int status =
      compareAndSortIdx(b.rawScores, b.pipelineInts, kClassCount, copy, b.thresholded, b.fullRanking);
  if (status != TERNAVOX_OK) return status;
  return postProcessing(kLabelCount, b.thresholded, b.fullRanking, b.labelRanking, b.passScores,
                        b.passRanking, b.faces);
}

}  // namespace

int interpretScores(WorkBuffers& b, ResultSlots& slots) {
  // The first pass always uses the thresholds of the first start-up that read them.
  if (m_fThresholds.empty()) return TERNAVOX_BAD_ARGUMENTS;
  int status = rankingPass(b, m_fThresholds[0]);
  if (status != TERNAVOX_OK) return status;
  int petType = kPetUndecided;
  status = decidePetType(b.thresholded, b.passRanking, kLabelCount, m_fConfidence, &petType);
  if (status != TERNAVOX_OK) return status;
  MakeFormat(slots.labels, slots.values, slots.index, b.thresholded, b.passRanking, petType,
             kLabelCount);

  // The second pass overwrites the first pass's buffers after MakeFormat has read them.
  status = rankingPass(b, m_fThresholds_second);
  if (status != TERNAVOX_OK) return status;
  ImproveAccuracy(slots.labels, slots.values, slots.index, b.thresholded, b.passRanking, petType,
                  kLabelCount);
  return TERNAVOX_OK;
}
