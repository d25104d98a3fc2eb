// The binary heaps of the kd-forest (split candidates, search queue, neighbours): children
// of position i at 2i + 1 and 2i + 2. better(a, b) is strict; ties never move an element,
// except that sift-down picks the right child when the two children tie.
#pragma once

#include <cstdint>
#include <utility>

namespace kdheap {

template <class T, class Better>
void siftDown(T* heap, uint32_t size, uint32_t position, Better better) {
  uint32_t i = position;
  for (;;) {
    const uint32_t left = 2 * i + 1;
    const uint32_t right = left + 1;
    if (left >= size) return;
    if (right >= size) {
      if (better(heap[left], heap[i])) std::swap(heap[left], heap[i]);
      return;
    }
    const uint32_t pick = better(heap[left], heap[right]) ? left : right;
    if (!better(heap[pick], heap[i])) return;
    std::swap(heap[pick], heap[i]);
    i = pick;
  }
}

// Puts element at the end (position size) and raises it; size grows by one.
template <class T, class Better>
void push(T* heap, uint32_t& size, const T& element, Better better) {
  uint32_t i = size++;
  heap[i] = element;
  while (i > 0) {
    const uint32_t parent = (i - 1) / 2;
    if (!better(heap[i], heap[parent])) break;
    std::swap(heap[i], heap[parent]);
    i = parent;
  }
}

// Moves the root just past the new end; size shrinks by one. size must be at least 1.
template <class T, class Better>
void pop(T* heap, uint32_t& size, Better better) {
  std::swap(heap[0], heap[size - 1]);
  --size;
  siftDown(heap, size, 0, better);
}

}  // namespace kdheap
