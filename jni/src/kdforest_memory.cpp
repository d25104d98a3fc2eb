/*
 * Wraps the C allocator, giving each allocation attempt a number so that all attempts from a
 * chosen number on can be refused.
 */
#include "kdforest_memory.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int64_t> allocationCount{0};
std::atomic<int64_t> failFrom{-1};

// Numbers start at 0 and refused attempts use one up too: a limit of 3 admits 0, 1 and 2.
bool mayAllocate() {
  const int64_t n = allocationCount.fetch_add(1, std::memory_order_relaxed);
  const int64_t limit = failFrom.load(std::memory_order_relaxed);
  return limit < 0 || n < limit;
}

// Bytes to take for an array (1 for an empty one), or 0 when they do not fit in size_t.
size_t arrayBytes(uint64_t count, size_t elementBytes) {
  if (count == 0 || elementBytes == 0) return 1;
  // Dividing the maximum avoids the overflow that multiplying first could cause.
  if (count > SIZE_MAX / elementBytes) return 0;
  return static_cast<size_t>(count) * elementBytes;
}

}  // namespace

void* vl_kdforest_malloc(size_t bytes) {
  if (!mayAllocate()) return nullptr;
  return std::malloc(bytes > 0 ? bytes : 1);
}

void* vl_kdforest_malloc_array(uint64_t count, size_t elementBytes) {
  const size_t bytes = arrayBytes(count, elementBytes);
  // mayAllocate runs first, so an oversized request is counted as well.
  if (!mayAllocate() || bytes == 0) return nullptr;
  return std::malloc(bytes);
}

void* vl_kdforest_calloc_array(uint64_t count, size_t elementBytes) {
  const size_t bytes = arrayBytes(count, elementBytes);
  if (!mayAllocate() || bytes == 0) return nullptr;
  // The product is already checked, so it is passed as a single element.
  return std::calloc(1, bytes);
}

void vl_kdforest_free(void* p) { std::free(p); }

int64_t vl_kdforest_allocation_count() { return allocationCount.load(std::memory_order_relaxed); }

void vl_kdforest_fail_allocations_from(int64_t allocationNumber) {
  failFrom.store(allocationNumber, std::memory_order_relaxed);
}
