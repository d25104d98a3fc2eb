// The one-at-a-time rule of matSignAndMul and where its eight-column blocks end.
#pragma once

namespace matsign {

inline float signTimes(float a, float b) {
  if (a > 0.0f) return b;
  if (a == 0.0f) return 0.0f;
  return -b;
}

// A block starting at column c is used when c + 8 < cols; the rest is done one at a time.
inline int blockedColumns(int cols) { return cols > 8 ? ((cols - 1) / 8) * 8 : 0; }

inline void signTimesTail(const float* a, const float* b, float* out, int from, int cols) {
  for (int c = from; c < cols; ++c) out[c] = signTimes(a[c], b[c]);
}

}  // namespace matsign
