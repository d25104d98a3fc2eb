// Fills every buffer that the matrix library allocates for a new matrix with one byte, for as
// long as the object lives: run a step under two different fills and compare, and an element
// the step leaves unwritten shows as a difference.
#pragma once

#include <opencv2/core.hpp>

namespace testsupport {

class ScopedMatFill {
 public:
  explicit ScopedMatFill(unsigned char fill);
  ~ScopedMatFill();
  ScopedMatFill(const ScopedMatFill&) = delete;
  ScopedMatFill& operator=(const ScopedMatFill&) = delete;

 private:
  class FillingAllocator;
  cv::MatAllocator* previous_;
  FillingAllocator* allocator_;
};

}  // namespace testsupport
