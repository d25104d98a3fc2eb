// Heap memory of the kd-forest. Every record and array of a forest is taken here, so that
// tests can make an allocation fail and count what a query takes.
#pragma once

#include <cstddef>
#include <cstdint>

// Null when memory runs out, and for arrays whose size does not fit in size_t.
void* vl_kdforest_malloc(size_t bytes);
void* vl_kdforest_malloc_array(uint64_t count, size_t elementBytes);
void* vl_kdforest_calloc_array(uint64_t count, size_t elementBytes);
void vl_kdforest_free(void* p);

// Test hooks: allocations made so far (by every thread), and the allocation number from
// which on every allocation fails (-1: none fails).
int64_t vl_kdforest_allocation_count();
void vl_kdforest_fail_allocations_from(int64_t allocationNumber);
