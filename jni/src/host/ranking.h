// One ranking pass over the 39 class scores: thresholding, ranking, one class per display
// label, "person" first when a face was found, then the exclusion rules on the head.
#pragma once

#include <vector>

#include "host/ternavox_status.h"

// Scores below their class threshold become -100; fullRanking lists the classes by
// score, highest first, ties as the matrix library's sortIdx leaves them. aux is not read.
// Returns TERNAVOX_OK; TERNAVOX_BAD_ARGUMENTS for a null array, count <= 0 or fewer than count
// thresholds; TERNAVOX_NO_MEMORY_OR_STEP_FAILED when the work matrix cannot be created.
extern "C" int compareAndSortIdx(float* raw, int* aux, int count, std::vector<float>& thresholds,
                                 float* thresholded, int* fullRanking);

// Appends to labelRanking the best-ranked class of each display label, in ranking order
// (22 entries from the 39 of fullRanking).
void RemoveDuplicates(int* fullRanking, int* labelRanking);

// Reduces fullRanking to one class per label, moves "person" first with score 10 when
// *faces is non-zero, records the pass scores and runs the exclusion rules over the
// entries ahead of the first -100. Returns TERNAVOX_OK, or TERNAVOX_BAD_ARGUMENTS for a null
// array or a count outside 1..22.
int postProcessing(int count, float* thresholded, int* fullRanking, int* labelRanking,
                   float* passScores, int* passRanking, int* faces);

// Stable insertion sort of ranking[0..n-1] by scores[ranking[.]], highest first; an entry
// moves only ahead of strictly smaller scores.
void sortScores(float*& scores, int*& ranking, int n);
void sortScores2(float* scores, int* ranking, int n);
