// The part of the float L2 norm that both forms share.
#pragma once

// Squares of x[nb .. n-1] (the values past the last full block of 32), each rounded to single
// precision, summed in double precision.
inline double normL2TailSumOfSquares(const float* x, int nb, int n) {
  double t = 0.0;
  for (int k = nb; k < n; ++k) {
    float sq = x[k] * x[k];
    t += static_cast<double>(sq);
  }
  return t;
}
