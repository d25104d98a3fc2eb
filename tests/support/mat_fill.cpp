#include "support/mat_fill.h"

#include <cstring>

namespace testsupport {

// Takes its blocks from the matrix library's own allocator, which also releases them.
class ScopedMatFill::FillingAllocator : public cv::MatAllocator {
 public:
  FillingAllocator(cv::MatAllocator* base, unsigned char fill) : base_(base), fill_(fill) {}

  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step,
                         cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    cv::UMatData* u = base_->allocate(dims, sizes, type, data0, step, flags, usage);
    if (u != nullptr && data0 == nullptr) std::memset(u->data, fill_, u->size);
    return u;
  }
  bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    return base_->allocate(u, flags, usage);
  }
  void deallocate(cv::UMatData* u) const override { base_->deallocate(u); }

 private:
  cv::MatAllocator* base_;
  unsigned char fill_;
};

ScopedMatFill::ScopedMatFill(unsigned char fill)
    : previous_(cv::Mat::getDefaultAllocator()),
      allocator_(new FillingAllocator(cv::Mat::getStdAllocator(), fill)) {
  cv::Mat::setDefaultAllocator(allocator_);
}

ScopedMatFill::~ScopedMatFill() {
  cv::Mat::setDefaultAllocator(previous_);
  // Matrices made meanwhile release through the base allocator: this one is not needed for it.
  delete allocator_;
}

}  // namespace testsupport
