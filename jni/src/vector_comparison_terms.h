// Per-element terms of the two-lane sums, shared by the portable and vector forms.
#pragma once

#include <cmath>
#include <cstdint>

namespace vlcompare {

struct AbsDifference {
  static float term(float x, float y) { return std::fabs(x - y); }
};
struct SquaredDifference {
  static float term(float x, float y) {
    const float d = x - y;
    return d * d;
  }
};
struct Product {
  static float term(float x, float y) { return x * y; }
};

// A run starting 4 bytes past a multiple of 8 takes its first term alone, so that the
// pairs read 8-byte aligned.
inline bool startsOffPair(const float* p) {
  return (reinterpret_cast<uintptr_t>(p) & 7u) == 4u;
}

template <class Term>
float twoLaneSumPortable(uint32_t m, const float* X, const float* Y) {
  float s = 0.0f;
  uint32_t i = 0;
  if (m >= 1 && startsOffPair(X)) {
    s = Term::term(X[0], Y[0]);
    i = 1;
  }
  const uint32_t pairsEnd = i + ((m - i) & ~1u);
  if (pairsEnd > i) {
    float a = 0.0f, b = 0.0f;
    for (; i < pairsEnd; i += 2) {
      a = a + Term::term(X[i], Y[i]);
      b = b + Term::term(X[i + 1], Y[i + 1]);
    }
    s = s + (a + b);
  }
  if (i < m) s = s + Term::term(X[i], Y[i]);
  return s;
}

}  // namespace vlcompare
