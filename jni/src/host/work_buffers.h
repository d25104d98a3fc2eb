// The eight work buffers of one process call, taken from the heap in this order and freed on
// every return.
#pragma once

struct WorkBuffers {
  float* rawScores = nullptr;    // 39 class scores from the pipeline
  int* pipelineInts = nullptr;   // 39 integers from the pipeline, not read after it
  float* thresholded = nullptr;  // 39 thresholded scores of a ranking pass
  int* fullRanking = nullptr;    // 39 classes, best first
  float* passScores = nullptr;   // room for 39, 22 used
  int* passRanking = nullptr;    // room for 39, 22 used
  int* labelRanking = nullptr;   // room for 39, 22 used
  int* faces = nullptr;          // the face count

  WorkBuffers() = default;
  ~WorkBuffers();
  WorkBuffers(const WorkBuffers&) = delete;
  WorkBuffers& operator=(const WorkBuffers&) = delete;

  // False when one cannot be had; those already taken are freed again.
  bool allocate();
  void release();
};
