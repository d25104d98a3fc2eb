// The two interpretation passes that turn the pipeline's 39 class scores and face count into
// 26 ranked result slots with confidences.
#pragma once

#include <string>

#include "host/result_slots.h"
#include "host/ternavox_status.h"
#include "host/work_buffers.h"

struct ResultSlots {
  std::string labels[kSlotCount];
  float values[kSlotCount] = {-100.0f};
  int index[kSlotCount] = {};
};

// Reads buffers.rawScores, pipelineInts and faces; the other buffers are its work space.
// Returns TERNAVOX_OK with slots filled (index lists them best first, values are confidences),
// TERNAVOX_BAD_ARGUMENTS when a threshold vector is empty or shorter than what a pass reads (the
// slots are then not complete), or TERNAVOX_NO_MEMORY_OR_STEP_FAILED when a ranking cannot
// allocate its work matrix.
int interpretScores(WorkBuffers& buffers, ResultSlots& slots);
