// The binary heaps of the kd-forest (split candidates, search queue, neighbours): children
// of position i at 2i + 1 and 2i + 2. better(a, b) is strict; ties never move an element,
// except that sift-down picks the right child when the two children tie.
//
// An element moving up or down is held aside and the others shift into its hole: the same
// arrangement as swapping it step by step.
#pragma once

#include <cstdint>

// The search's pushes and pops run at every visited node: a call each would cost more
// than the move itself.
#define KDHEAP_INLINE [[gnu::always_inline]] inline

namespace kdheap {

// Places element, coming down from position `position`, into heap[0 .. size-1].
template <class T, class Better>
KDHEAP_INLINE void siftDownFrom(T* heap, uint32_t size, uint32_t position, const T& element,
                                Better better) {
  uint32_t i = position;
  for (;;) {
    const uint32_t left = 2 * i + 1;
    if (left >= size) break;
    const uint32_t right = left + 1;
    uint32_t pick = left;
    // An add, not a branch: which child is better is a coin toss for the search queue.
    if (right < size) pick += static_cast<uint32_t>(!better(heap[left], heap[right]));
    if (!better(heap[pick], element)) break;
    heap[i] = heap[pick];
    i = pick;
  }
  heap[i] = element;
}

template <class T, class Better>
KDHEAP_INLINE void siftDown(T* heap, uint32_t size, uint32_t position, Better better) {
  const T element = heap[position];
  siftDownFrom(heap, size, position, element, better);
}

// Puts element at the end (position size) and raises it; size grows by one.
template <class T, class Better>
KDHEAP_INLINE void push(T* heap, uint32_t& size, const T& element, Better better) {
  uint32_t i = size++;
  while (i > 0) {
    const uint32_t parent = (i - 1) / 2;
    if (!better(element, heap[parent])) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i] = element;
}

// Moves the root just past the new end; size shrinks by one. size must be at least 1.
template <class T, class Better>
KDHEAP_INLINE void pop(T* heap, uint32_t& size, Better better) {
  const T last = heap[size - 1];
  heap[size - 1] = heap[0];
  --size;
  if (size > 0) siftDownFrom(heap, size, 0, last, better);
}

}  // namespace kdheap
