/*
 * Produces 32-bit random numbers from a block of 624 state words, renewed in one go when used up,
 * and shuffles index arrays with them. nextIndex carries the control state: seeding sets it to
 * 624, so that the first draw renews the block before any word is handed out.
 */
#include "random_generator.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kN = VL_RAND_STATE_LENGTH;
constexpr uint32_t kShift = 397;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;
constexpr uint32_t kTwist[2] = {0u, 0x9908b0dfu};
constexpr uint32_t kUnseeded = kN + 1;
constexpr uint32_t kDefaultSeed = 5489u;

inline uint32_t twist(uint32_t far, uint32_t hi, uint32_t lo) {
  const uint32_t y = (hi & kUpperMask) | (lo & kLowerMask);
  return far ^ (y >> 1) ^ kTwist[y & 1u];
}

// Regenerates the state in place: words from k + 397 >= 624 on read words already renewed.
void regenerate(_VlRand* rand) {
  uint32_t* s = rand->state;
  for (uint32_t k = 0; k < kN - 1; ++k) s[k] = twist(s[(k + kShift) % kN], s[k], s[k + 1]);
  // Done apart because its successor wraps round to s[0]; s[396] is (623 + 397) mod 624.
  s[kN - 1] = twist(s[kShift - 1], s[kN - 1], s[0]);
}

}  // namespace

void vl_rand_init(_VlRand* rand) {
  std::memset(rand->state, 0, sizeof rand->state);
  rand->nextIndex = kUnseeded;
}

void vl_rand_seed(_VlRand* rand, uint32_t seed) {
  uint32_t* s = rand->state;
  s[0] = seed;
  for (uint32_t i = 1; i < kN; ++i) s[i] = 1812433253u * (s[i - 1] ^ (s[i - 1] >> 30)) + i;
  rand->nextIndex = kN;
}

void vl_rand_seed_by_array(_VlRand* rand, const uint32_t* keys, uint32_t numKeys) {
  uint32_t* s = rand->state;
  vl_rand_seed(rand, 19650218u);
  uint32_t i = 1;
  uint32_t j = 0;
  // Runs long enough to visit all state words and use all keys; with 3 keys j goes 0, 1, 2, 0.
  for (uint32_t k = std::max(kN, numKeys); k > 0; --k) {
    s[i] = (s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1664525u)) + keys[j] + j;
    ++i;
    ++j;
    if (i >= kN) {
      s[0] = s[kN - 1];
      i = 1;
    }
    if (j >= numKeys) j = 0;
  }
  for (uint32_t k = kN - 1; k > 0; --k) {
    s[i] = (s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1566083941u)) - i;
    ++i;
    if (i >= kN) {
      s[0] = s[kN - 1];
      i = 1;
    }
  }
  // A set top bit rules out an all-zero state, which could never leave zero.
  s[0] = 0x80000000u;
}

uint32_t vl_rand_uint32(_VlRand* rand) {
  uint32_t y;
  if (rand->nextIndex < kN) {
    y = rand->state[rand->nextIndex++];
  } else {
    // Seeding must precede regenerate, which would otherwise work on the zeros of vl_rand_init.
    if (rand->nextIndex == kUnseeded) vl_rand_seed(rand, kDefaultSeed);
    regenerate(rand);
    y = rand->state[0];
    rand->nextIndex = 1;
  }
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

void vl_rand_permute_indexes(_VlRand* rand, int32_t* values, uint32_t count) {
  // Count 3 visits i = 2, then 1; counts 0 and 1 draw nothing.
  for (uint32_t i = count; i-- > 1;) {
    const uint32_t j = vl_rand_uint32(rand) % (i + 1);
    std::swap(values[i], values[j]);
  }
}
