// Products of two float rows summed in two lanes over neighbouring pairs: even offsets into
// lane 0, odd offsets into lane 1, a last unpaired product into lane 0. Each product is
// rounded before it is added.
#pragma once

inline void sumInPairs(const float* a, const float* b, int n, float* lane0, float* lane1) {
  float s0 = *lane0;
  float s1 = *lane1;
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const float p0 = a[k] * b[k];
    const float p1 = a[k + 1] * b[k + 1];
    s0 = s0 + p0;
    s1 = s1 + p1;
  }
  if (k < n) {
    const float p0 = a[k] * b[k];
    s0 = s0 + p0;
  }
  *lane0 = s0;
  *lane1 = s1;
}
