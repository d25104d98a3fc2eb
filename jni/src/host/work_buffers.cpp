/*
 * Takes the work buffers as zeroed heap arrays, all or none, and frees them together.
 */
#include "host/work_buffers.h"

#include <cstdlib>

#include "host/label_tables.h"

namespace {

template <class T>
bool take(T*& p, size_t n) {
  // Zeroed, so nothing is ever read uninitialised.
  p = static_cast<T*>(std::calloc(n, sizeof(T)));
  return p != nullptr;
}

// Nulls the pointer too, so that release can run again, as the destructor does after a failed
// allocate.
template <class T>
void drop(T*& p) {
  std::free(p);
  p = nullptr;
}

}  // namespace

bool WorkBuffers::allocate() {
  release();
  const size_t n = kClassCount;
  // The chain stops at the first failure; later pointers are still null from the release above.
  if (take(rawScores, n) && take(pipelineInts, n) && take(thresholded, n) &&
      take(fullRanking, n) && take(passScores, n) && take(passRanking, n) &&
      take(labelRanking, n) && take(faces, 1))
    return true;
  release();
  return false;
}

void WorkBuffers::release() {
  drop(rawScores);
  drop(pipelineInts);
  drop(thresholded);
  drop(fullRanking);
  drop(passScores);
  drop(passRanking);
  drop(labelRanking);
  drop(faces);
}

WorkBuffers::~WorkBuffers() { release(); }
