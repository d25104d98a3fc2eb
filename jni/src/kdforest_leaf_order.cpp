/*
 * Turns a forest's single tree into flat arrays inside one caller-supplied block, and selects the
 * k smallest leaf keys for a query on them. The byte count and the initialisation run the same two
 * carving functions, first with no memory and then with it, so their sizes cannot drift apart.
 * Selection narrows a list of key positions round by round, using work arrays that belong to the
 * layout, so two queries must not use one layout at the same time.
 */
#include "kdforest_leaf_order.h"

#include <cstring>
#include <new>

namespace {

// The arrays of a layout for n nodes, taken one after the other from base; with a null base
// only their bytes are counted.
class Carver {
 public:
  explicit Carver(unsigned char* base) : base_(base) {}
  template <class T>
  T* take(uint64_t count) {
    T* p = base_ != nullptr ? reinterpret_cast<T*>(base_ + used_) : nullptr;
    // Three uint32_t take 12 bytes but advance used_ by 16, so a double array can follow an odd
    // count of them.
    used_ += (count * sizeof(T) + 7) & ~uint64_t{7};  // every array 8-byte aligned
    return p;
  }
  uint64_t used() const { return used_; }

 private:
  unsigned char* base_;
  uint64_t used_ = 0;
};

struct Arrays {
  _VlKDLeafOrder* order;
  uint32_t *node, *dimension, *lowerChild, *upperChild, *leafNode, *leafPoint, *depth;
  double *threshold, *lowerBound, *upperBound;
};

// The record is carved first, so the pointer returned by the initialisation is the start of the
// block.
Arrays carve(Carver& c, uint32_t n) {
  Arrays a;
  a.order = c.take<_VlKDLeafOrder>(1);
  a.node = c.take<uint32_t>(n);
  a.dimension = c.take<uint32_t>(n);
  a.threshold = c.take<double>(n);
  a.lowerBound = c.take<double>(n);
  a.upperBound = c.take<double>(n);
  a.lowerChild = c.take<uint32_t>(n);
  a.upperChild = c.take<uint32_t>(n);
  a.leafNode = c.take<uint32_t>(n);
  a.leafPoint = c.take<uint32_t>(n);
  a.depth = c.take<uint32_t>(n);
  return a;
}

// The work arrays of one query, after the layout.
void carveWork(Carver& c, uint32_t n, _VlKDLeafOrder* o) {
  // All arrays are sized by the node count, an upper bound on the leaves, which are not counted
  // until the nodes are walked. The takes come before the null test because the counting pass
  // needs them too.
  double* bound = c.take<double>(n);
  uint32_t* entryDepth = c.take<uint32_t>(n);
  uint64_t* leafKey = c.take<uint64_t>(n);
  uint32_t* candidates = c.take<uint32_t>(n);
  uint32_t* partition = c.take<uint32_t>(2 * uint64_t{n});
  uint32_t* picked = c.take<uint32_t>(n);
  if (o == nullptr) return;
  o->bound = bound;
  o->entryDepth = entryDepth;
  o->leafKey = leafKey;
  o->candidates = candidates;
  o->partition = partition;
  o->picked = picked;
}

}  // namespace

uint64_t vl_kdforest_leaf_order_bytes(const _VlKDForest* forest) {
  if (forest->numTrees != 1 || forest->trees == nullptr || forest->trees[0] == nullptr) return 0;
  Carver counter(nullptr);
  carve(counter, forest->trees[0]->numUsedNodes);
  carveWork(counter, forest->trees[0]->numUsedNodes, nullptr);
  return counter.used();
}

// Reads trees[0] unchecked, so call it only when the byte count for this forest was not 0.
_VlKDLeafOrder* vl_kdforest_leaf_order_init(void* memory, const _VlKDForest* forest) {
  const _VlKDTree* tree = forest->trees[0];
  const uint32_t n = tree->numUsedNodes;
  Carver carver(static_cast<unsigned char*>(memory));
  const Arrays a = carve(carver, n);
  _VlKDLeafOrder* o = new (a.order) _VlKDLeafOrder();
  carveWork(carver, n, o);
  uint32_t* node = a.node;
  uint32_t* dimension = a.dimension;
  double* threshold = a.threshold;
  double* lowerBound = a.lowerBound;
  double* upperBound = a.upperBound;
  uint32_t* lowerChild = a.lowerChild;
  uint32_t* upperChild = a.upperChild;
  uint32_t* leafNode = a.leafNode;
  uint32_t* leafPoint = a.leafPoint;
  uint32_t* depth = a.depth;
  uint32_t numInternal = 0, numLeaves = 0;
  bool onePointLeaves = true;
  depth[0] = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const _VlKDNode& d = tree->nodes[i];
    if (d.lowerChild < 0) {
      // A leaf stores its range of dataIndex as -begin - 1 and -end - 1. Children -5 and -6 mean
      // begin 4 and end 5, and their difference 1 is the number of points.
      onePointLeaves = onePointLeaves && d.lowerChild - d.upperChild == 1;
      leafNode[numLeaves] = i;
      leafPoint[numLeaves] = tree->dataIndex[-d.lowerChild - 1].index;
      ++numLeaves;
      continue;
    }
    const uint32_t lower = static_cast<uint32_t>(d.lowerChild);
    const uint32_t upper = static_cast<uint32_t>(d.upperChild);
    // The build numbers every child after its parent.
    onePointLeaves = onePointLeaves && lower > i && upper > i && lower < n && upper < n;
    node[numInternal] = i;
    dimension[numInternal] = d.splitDimension;
    threshold[numInternal] = d.splitThreshold;
    lowerBound[numInternal] = d.lowerBound;
    upperBound[numInternal] = d.upperBound;
    lowerChild[numInternal] = lower;
    upperChild[numInternal] = upper;
    ++numInternal;
    // The parent sets the depth before the loop reaches the child, which relies on children having
    // higher indices. The tests keep the writes inside the array when an index is out of range;
    // such a layout ends up not usable.
    if (lower < n) depth[lower] = depth[i] + 1;
    if (upper < n) depth[upper] = depth[i] + 1;
  }
  o->usable = onePointLeaves;
  o->numInternal = numInternal;
  o->numLeaves = numLeaves;
  o->node = node;
  o->dimension = dimension;
  o->threshold = threshold;
  o->lowerBound = lowerBound;
  o->upperBound = upperBound;
  o->lowerChild = lowerChild;
  o->upperChild = upperChild;
  o->leafNode = leafNode;
  o->leafPoint = leafPoint;
  o->depth = depth;
  return o;
}


namespace {

inline void order(uint64_t& a, uint64_t& b) {
  const uint64_t lo = a < b ? a : b;
  const uint64_t hi = a < b ? b : a;
  a = lo;
  b = hi;
}

// Eight keys sorted by a network of 19 exchanges.
inline void sortEight(uint64_t* s) {
  order(s[0], s[2]); order(s[1], s[3]); order(s[4], s[6]); order(s[5], s[7]);
  order(s[0], s[4]); order(s[1], s[5]); order(s[2], s[6]); order(s[3], s[7]);
  order(s[0], s[1]); order(s[2], s[3]); order(s[4], s[5]); order(s[6], s[7]);
  order(s[2], s[4]); order(s[3], s[5]);
  order(s[1], s[4]); order(s[3], s[6]);
  order(s[1], s[2]); order(s[3], s[4]); order(s[5], s[6]);
}

}  // namespace

// Before each round picked holds the keys already known to be among the k smallest, range holds
// the undecided ones, and 0 < need < size. Positions come out in no particular order, and after a
// false return picked may be partly filled.
bool vl_kdforest_pick_smallest(const _VlKDLeafOrder& o, const uint64_t* key, uint32_t n,
                               uint32_t k) {
  uint32_t* range = o.candidates;
  uint32_t* parts = o.partition;
  uint32_t* picked = o.picked;
  for (uint32_t i = 0; i < n; ++i) range[i] = i;
  uint32_t size = n;
  uint32_t taken = 0;
  bool bracketed = true;  // false after a bracket that kept every key: one pivot then
  for (;;) {
    const uint32_t need = k - taken;
    // Two pivots from a sorted sample, one sample below the rank sought and one above: the
    // keys below the first are taken, those above the second left, the rest searched again.
    uint64_t lowPivot, highPivot;
    if (size >= 16 && bracketed) {
      uint64_t sample[8];
      for (uint32_t s = 0; s < 8; ++s) sample[s] = key[range[(2 * s + 1) * size / 16]];
      sortEight(sample);
      // With size 100 and need 25, r is 2 and the pivots are sample[1] and sample[3], taken near
      // ranks 19 and 44 of 100. As need < size, r is at most 7; the clamps cover both ends.
      const uint32_t r = static_cast<uint32_t>((8ull * need) / size);
      lowPivot = sample[r >= 1 ? r - 1 : 0];
      highPivot = sample[r + 1 < 8 ? r + 1 : 7];
    } else {
      // The median of three is itself a key in range, so the between group is never empty and
      // every one-pivot round either finishes or shrinks the range.
      const uint64_t a = key[range[0]], b = key[range[size / 2]], c = key[range[size - 1]];
      lowPivot = highPivot =
          a < b ? (b < c ? b : (a < c ? c : a)) : (a < c ? a : (b < c ? c : b));
    }
    uint32_t numBelow = 0, numBetween = 0, numAbove = 0;
    uint32_t* between = parts + size;  // a second region of the partition room
    for (uint32_t i = 0; i < size; ++i) {
      const uint32_t v = range[i];
      const uint64_t kv = key[v];
      const uint32_t isBelow = kv < lowPivot;
      const uint32_t isAbove = kv > highPivot;
      // Both lists are written each time, but only the matching count advances, so a misplaced
      // entry is overwritten or left past the end.
      parts[numBelow] = v;
      between[numBetween] = v;
      numBelow += isBelow;
      numAbove += isAbove;
      numBetween += 1 - isBelow - isAbove;
    }
    if (need < numBelow) {
      std::memcpy(range, parts, numBelow * sizeof(uint32_t));
      size = numBelow;
      continue;
    }
    for (uint32_t i = 0; i < numBelow; ++i) picked[taken++] = parts[i];
    if (need == numBelow) return true;  // the rest is at or above the low pivot
    if (need > numBelow + numBetween) {
      // Past the bracket: take it whole and go on above it.
      for (uint32_t i = 0; i < numBetween; ++i) picked[taken++] = between[i];
      if (need == numBelow + numBetween) return true;
      // The keys above were not stored, so they are compacted from range in place; m never passes
      // i, so no unread entry is lost.
      uint32_t m = 0;
      for (uint32_t i = 0; i < size; ++i) {
        const uint32_t v = range[i];
        range[m] = v;
        m += key[v] > highPivot;
      }
      size = m;
      continue;
    }
    if (need == numBelow + numBetween) {
      for (uint32_t i = 0; i < numBetween; ++i) picked[taken++] = between[i];
      return true;  // the rest is above the high pivot
    }
    // Here need ends strictly inside the between group. Keys 1, 4, 4, 9 with k = 2 give pivot 4,
    // one key below and two between, so the second and third smallest tie.
    if (lowPivot == highPivot) return false;  // the boundary falls among equal keys
    bracketed = numBetween < size;
    std::memcpy(range, between, numBetween * sizeof(uint32_t));
    size = numBetween;
  }
}
