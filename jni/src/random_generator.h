// MT19937 pseudo-random generator. A generator that was never seeded seeds itself
// with 5489 at its first draw.
#pragma once

#include <cstdint>

enum { VL_RAND_STATE_LENGTH = 624 };

struct _VlRand {
  uint32_t state[VL_RAND_STATE_LENGTH];
  // Next state word to temper; 624: state used up, 625: never seeded.
  uint32_t nextIndex;
};

// Every state word 0, unseeded.
void vl_rand_init(_VlRand* rand);
void vl_rand_seed(_VlRand* rand, uint32_t seed);
// keys must hold at least one key, also for a count of 0.
void vl_rand_seed_by_array(_VlRand* rand, const uint32_t* keys, uint32_t numKeys);
uint32_t vl_rand_uint32(_VlRand* rand);
// Shuffles values in place: one draw per position from the last down to 1.
void vl_rand_permute_indexes(_VlRand* rand, int32_t* values, uint32_t count);
