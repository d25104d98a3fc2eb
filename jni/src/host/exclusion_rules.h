// The rules that keep conflicting labels (a person in a document, food on a beach, ...)
// from standing together at the head of a pass ranking.
#pragma once

// Suppresses (score -100) one label of each conflicting pair among ranking[0..n-1], then
// re-sorts those n entries by score; positions n and beyond are never read.
void processing(float*& scores, int* ranking, int n);

// 1 when the display label of the class is an object label, otherwise 0.
int IsObject(int classIndex);
