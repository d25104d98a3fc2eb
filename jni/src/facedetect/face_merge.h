// Overlap rules and the absorb-and-compact merge shared by the one-view and cross-view merges.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "facedetect/multi_face_types.h"

inline multiFace_myRect ZQM_FaceRect(const MultiFace_detection_data_struct& f) {
  return {f.left, f.top, f.right, f.bottom};
}

// The boxes overlap when their intersection is not empty and its area reaches the smaller
// area shifted right by shift (an arithmetic shift: it truncates). Touching boxes do not.
inline int ZQM_BoxesOverlap(multiFace_myRect a, multiFace_myRect b, int shift) {
  const int l = std::max(a.left, b.left), r = std::min(a.right, b.right);
  const int t = std::max(a.top, b.top), btm = std::min(a.bottom, b.bottom);
  if (!(t < btm && l < r)) return 0;
  const int areaA = (a.right - a.left) * (a.bottom - a.top);
  const int areaB = (b.right - b.left) * (b.bottom - b.top);
  return (r - l) * (btm - t) >= (std::min(areaA, areaB) >> shift) ? 1 : 0;
}

// Merges faces[0 .. n-1] in place. For each face i not yet absorbed, every other face j not
// absorbed is tested from j = 0 while i stays unabsorbed; on overlap, absorb(i, j) updates
// the pair and returns true when i is the one absorbed (else j is). The faces that were not
// absorbed and pass keep move to the front in index order. Returns their number, or -1 when
// the flags cannot be had (faces unchanged).
template <class Covers, class Absorb, class Keep>
int ZQM_MergeFaces(MultiFace_detection_data_struct* faces, int n, Covers covers, Absorb absorb,
                   Keep keep) {
  if (n <= 0) return 0;
  unsigned char* absorbed = static_cast<unsigned char*>(std::calloc(n, 1));
  if (absorbed == nullptr) return -1;
  for (int i = 0; i < n; ++i) {
    if (absorbed[i]) continue;
    for (int j = 0; j < n && !absorbed[i]; ++j) {
      if (j == i || absorbed[j]) continue;
      if (covers(ZQM_FaceRect(faces[i]), ZQM_FaceRect(faces[j])))
        absorbed[absorb(faces[i], faces[j]) ? i : j] = 1;
    }
  }
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (!absorbed[i] && keep(faces[i])) faces[kept++] = faces[i];
  std::free(absorbed);
  return kept;
}

// The rule within one view: the higher score survives and gathers the other's count; with
// equal scores the first face of the pair (i) is absorbed.
inline bool ZQM_AbsorbByScore(MultiFace_detection_data_struct& i, MultiFace_detection_data_struct& j) {
  if (i.score > j.score) {
    i.count += j.count;
    return false;
  }
  j.count += i.count;
  return true;
}
