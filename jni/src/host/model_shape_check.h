// Whether the loaded model files fit each other and the pipeline.
#pragma once

// K visual words of D values: the codebook is K x D, the reduction matrix 128 x D, the main
// classifier 5·K·D x 39 with 39 biases, the pre-classifier K·D x P (P >= 3) with P biases.
bool modelShapesFit();
