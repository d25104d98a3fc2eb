/*
 * Checks the binary heap operations push, siftDown and pop on a plain array, with the smaller key
 * as the better one. Items carry a tag besides the key, so the tests can tell equal keys apart and
 * pin down where ties end up. The caller provides the array with enough room, while push and pop
 * update the size it passes in.
 */
#include "kdforest_heap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
  int key;
  char tag;
};

struct Smaller {
  bool operator()(const Item& a, const Item& b) const { return a.key < b.key; }
};

std::vector<char> tags(const std::vector<Item>& h, uint32_t size) {
  std::vector<char> t;
  for (uint32_t i = 0; i < size; ++i) t.push_back(h[i].tag);
  return t;
}

TEST(KDForestHeap, PushRaisesOnlyStrictlyBetterElements) {
  std::vector<Item> h(8);
  uint32_t size = 0;
  kdheap::push(h.data(), size, Item{2, 'a'}, Smaller());
  kdheap::push(h.data(), size, Item{2, 'b'}, Smaller());  // a tie stays below its parent
  kdheap::push(h.data(), size, Item{1, 'c'}, Smaller());
  EXPECT_EQ(tags(h, size), (std::vector<char>{'c', 'b', 'a'}));
}

TEST(KDForestHeap, SiftDownPicksTheRightChildOnATie) {
  // The root 9 changes places with R, not L, although both keys are 2.
  std::vector<Item> h = {{9, 'r'}, {2, 'L'}, {2, 'R'}};
  kdheap::siftDown(h.data(), 3, 0, Smaller());
  EXPECT_EQ(tags(h, 3), (std::vector<char>{'R', 'L', 'r'}));
}

TEST(KDForestHeap, SiftDownStopsAtAnEqualChild) {
  std::vector<Item> h = {{2, 'r'}, {2, 'L'}, {3, 'R'}};
  kdheap::siftDown(h.data(), 3, 0, Smaller());
  EXPECT_EQ(tags(h, 3), (std::vector<char>{'r', 'L', 'R'}));
  std::vector<Item> one = {{5, 'r'}, {4, 'L'}};  // only a left child
  kdheap::siftDown(one.data(), 2, 0, Smaller());
  EXPECT_EQ(tags(one, 2), (std::vector<char>{'L', 'r'}));
}

TEST(KDForestHeap, PopsComeOutInOrder) {
  std::vector<Item> h(16);
  uint32_t size = 0;
  const int keys[] = {5, 3, 9, 1, 7, 3, 8, 2};
  for (int i = 0; i < 8; ++i) kdheap::push(h.data(), size, Item{keys[i], char('a' + i)}, Smaller());
  std::vector<int> out;
  while (size > 0) {
    // The removed element is left at h[size], just past the shrunken heap, where the next line
    // reads it.
    kdheap::pop(h.data(), size, Smaller());
    out.push_back(h[size].key);
  }
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 3, 5, 7, 8, 9}));
}

}  // namespace
