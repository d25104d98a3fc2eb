// The fixed window table of the window codes: 16 windows of four quadrant lists each.
#pragma once

#include <vector>

constexpr int kWindowCount = 16;

// 64 lists of sub-code cell indices, four per window in window order (top-left, bottom-left,
// top-right, bottom-right of the upright window), each in the order its cells are summed.
const std::vector<std::vector<int>>& windowQuadrantLists();
