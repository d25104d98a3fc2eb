/*
 * Checks a Mersenne Twister generator against fixed outputs, std::mt19937 and known permutations.
 * The state lives in a _VlRand owned by the caller: init leaves it unseeded, seeding by value or
 * by array fills it, and each draw advances it. Seeding is optional, since the first draw after
 * init starts the default-seed stream. Permuting takes its draws from the same state, so an
 * unwanted draw shows in the next output.
 */
#include "random_generator.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

_VlRand freshGenerator() {
  _VlRand r;
  vl_rand_init(&r);
  return r;
}

TEST(RandomGenerator, UnseededDrawsTheDefaultSeedStream) {
  _VlRand r = freshGenerator();
  EXPECT_EQ(vl_rand_uint32(&r), 3499211612u);
  EXPECT_EQ(vl_rand_uint32(&r), 581869302u);
  uint32_t last = 0;
  // Two draws are already taken, so counting from 3 makes last the 10000th, the value the C++
  // standard gives for a default-constructed mt19937.
  for (int i = 3; i <= 10000; ++i) last = vl_rand_uint32(&r);
  EXPECT_EQ(last, 4123659995u);
}

TEST(RandomGenerator, InitClearsTheStateAndMarksItUnseeded) {
  _VlRand r;
  // Seeding first fills the state, so the zeros found below must come from init.
  vl_rand_seed(&r, 77);
  vl_rand_init(&r);
  // 625 is one above the 624 state words and marks an unseeded state; after seeding the index is
  // 624, which makes the next draw generate a fresh block.
  EXPECT_EQ(r.nextIndex, 625u);
  for (uint32_t w : r.state) ASSERT_EQ(w, 0u);
  EXPECT_EQ(vl_rand_uint32(&r), 3499211612u);
}

TEST(RandomGenerator, StreamsMatchTheStandardLibrary) {
  for (uint32_t seed : {5489u, 0u, 1u, 19650218u, 0xffffffffu}) {
    _VlRand r;
    vl_rand_seed(&r, seed);
    EXPECT_EQ(r.nextIndex, 624u);
    std::mt19937 reference(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(vl_rand_uint32(&r), reference()) << seed << " " << i;
  }
  _VlRand unseeded = freshGenerator();
  std::mt19937 reference;  // default seed 5489
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(vl_rand_uint32(&unseeded), reference()) << i;
}

TEST(RandomGenerator, ArraySeedingGivesTheReferenceOutputs) {
  const uint32_t keys[] = {0x123, 0x234, 0x345, 0x456};
  _VlRand r;
  vl_rand_seed_by_array(&r, keys, 4);
  EXPECT_EQ(r.nextIndex, 624u);
  const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
  for (uint32_t e : expected) EXPECT_EQ(vl_rand_uint32(&r), e);
}

TEST(RandomGenerator, ArraySeedingWithNoKeysUsesTheFirstKey) {
  const uint32_t key = 42;
  _VlRand none, one;
  // The first key is read even with a count of 0, so the pointer must be valid.
  vl_rand_seed_by_array(&none, &key, 0);
  vl_rand_seed_by_array(&one, &key, 1);
  // 700 draws run past the 624 state words, so a regenerated block is compared too.
  for (int i = 0; i < 700; ++i) ASSERT_EQ(vl_rand_uint32(&none), vl_rand_uint32(&one));
}

TEST(RandomGenerator, ArraySeedingWithMoreKeysThanStateWordsReadsThemAll) {
  std::vector<uint32_t> keys(700, 9u);
  _VlRand a, b;
  vl_rand_seed_by_array(&a, keys.data(), 700);
  // Key 699 lies beyond the 624 state words, so it can alter the stream only if seeding walks the
  // whole array.
  keys[699] = 10u;
  vl_rand_seed_by_array(&b, keys.data(), 700);
  bool differs = false;
  for (int i = 0; i < 10; ++i) differs |= vl_rand_uint32(&a) != vl_rand_uint32(&b);
  EXPECT_TRUE(differs);
}

struct PermuteCase {
  std::vector<int32_t> input;
  std::vector<int32_t> expected;
};

class RandomPermute : public ::testing::TestWithParam<PermuteCase> {};

TEST_P(RandomPermute, FreshGeneratorGivesTheKnownOrder) {
  _VlRand r = freshGenerator();
  std::vector<int32_t> v = GetParam().input;
  vl_rand_permute_indexes(&r, v.data(), static_cast<uint32_t>(v.size()));
  EXPECT_EQ(v, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RandomPermute,
    ::testing::Values(PermuteCase{{0, 1}, {1, 0}}, PermuteCase{{0, 1, 2}, {1, 0, 2}},
                      PermuteCase{{0, 1, 2, 3, 4}, {0, 1, 3, 4, 2}}, PermuteCase{{7}, {7}},
                      PermuteCase{{}, {}}));

TEST(RandomGenerator, PermutingOneOrNoValueDrawsNothing) {
  _VlRand r = freshGenerator();
  int32_t v = 5;
  vl_rand_permute_indexes(&r, &v, 1);
  vl_rand_permute_indexes(&r, nullptr, 0);
  // Getting the very first default output shows that neither call advanced the generator.
  EXPECT_EQ(vl_rand_uint32(&r), 3499211612u);
}

}  // namespace
