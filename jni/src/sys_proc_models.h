// Whether the model store's matrices fit each other as the pipeline reads them.
#pragma once

// The codebook (K x D) against the projection (128 x D), the pre-classifier (K*D x P, P >= 3,
// bias 1 x P, at least three thresholds) and the main classifier (5*K*D x 39, bias 1 x 39).
bool modelStoreShapesFit();
