#include "spm_pooler_windows.h"

namespace {

std::vector<std::vector<int>> makeWindowQuadrantLists() {
  std::vector<std::vector<int>> lists;
  lists.reserve(4 * kWindowCount);
  // Window 0: the four 2 x 2 blocks of cells.
  lists.push_back({0, 1, 4, 5});
  lists.push_back({2, 3, 6, 7});
  lists.push_back({8, 9, 12, 13});
  lists.push_back({10, 11, 14, 15});
  // Windows 1-3: bands half the height, stepping down by a quarter.
  for (int c = 0; c <= 2; ++c) {
    lists.push_back({c, c + 4});
    lists.push_back({c + 1, c + 5});
    lists.push_back({c + 8, c + 12});
    lists.push_back({c + 9, c + 13});
  }
  // Windows 4-6: bands half the width, stepping right by a quarter.
  for (int c = 0; c <= 8; c += 4) {
    lists.push_back({c, c + 1});
    lists.push_back({c + 2, c + 3});
    lists.push_back({c + 4, c + 5});
    lists.push_back({c + 6, c + 7});
  }
  // Windows 7-15: half width and half height, the horizontal position the outer step.
  for (int i = 1; i <= 3; ++i) {
    for (int k = 0; k <= 2; ++k) {
      lists.push_back({4 * (i - 1) + k});
      lists.push_back({4 * (i - 1) + k + 1});
      lists.push_back({4 * i + k});
      lists.push_back({4 * i + k + 1});
    }
  }
  return lists;
}

}  // namespace

const std::vector<std::vector<int>>& windowQuadrantLists() {
  static const std::vector<std::vector<int>> lists = makeWindowQuadrantLists();
  return lists;
}
