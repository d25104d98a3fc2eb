/*
 * Checks how raw class scores become labelled, ranked confidences. The tests follow the order of
 * the calls: a pet decision, then MakeFormat filling the slots from a first pass, then
 * ImproveAccuracy updating them from a second and turning scores into confidences. Inputs are a
 * score array and a ranking built by helpers, and the outputs are three parallel arrays of labels,
 * values and an order index. A score of -100 marks a class or aggregate that has nothing to
 * report.
 */
#include "host/result_slots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "host/label_tables.h"
#include "pass_builder.h"

namespace {

using hosttest::classOf;
using hosttest::passRankingWith;
using hosttest::scoresOf;

constexpr int kCatBody = 3, kDogBody = 6, kCatHead = 27, kDogHead = 28;
const std::vector<float> kPetThresholds = {1.0f, 1.1f, 0.8f, 0.9f};

struct PetCase {
  const char* name;
  int petClass;
  std::vector<std::pair<int, float>> scores;
  int expect;
};

// A decision needs the top pet class above its threshold and no rival from the other animal. The
// bar for a rival differs by class: beside a cat_head of 1.2, a dog_body of 0.8 blocks the
// decision but a dog_head of 0.85 does not. NaN on either side also leaves the pet undecided.
TEST(DecidePetType, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const PetCase cases[] = {
      {"cat_head above, dogs out", kCatHead, {{kCatHead, 1.2f}}, kPetCat},
      {"cat_head above, dog_body passing", kCatHead, {{kCatHead, 1.2f}, {kDogBody, 0.8f}},
       kPetUndecided},
      {"cat_head above, dog_head below its threshold", kCatHead,
       {{kCatHead, 1.2f}, {kDogHead, 0.85f}}, kPetCat},
      {"cat_body at its threshold", kCatBody, {{kCatBody, 1.0f}}, kPetUndecided},
      {"cat_body above", kCatBody, {{kCatBody, 1.01f}}, kPetCat},
      {"dog_body above, cats out", kDogBody, {{kDogBody, 2.0f}}, kPetDog},
      {"dog_head above, cat_body passing", kDogHead, {{kDogHead, 2.0f}, {kCatBody, 1.0f}},
       kPetUndecided},
      {"dog_head above", kDogHead, {{kDogHead, 0.95f}}, kPetDog},
      {"pet suppressed", kDogHead, {}, kPetUndecided},
      {"pet NaN", kCatBody, {{kCatBody, nan}}, kPetUndecided},
      {"other pet NaN", kCatBody, {{kCatBody, 3.0f}, {kDogHead, nan}}, kPetUndecided},
  };
  for (const PetCase& c : cases) {
    std::vector<float> s = scoresOf(c.scores);
    std::vector<int> ranking = passRankingWith({c.petClass});
    int pet = -1;
    // A failed call would leave pet at -1 and make the next check meaningless, so this one stops
    // the test; a wrong decision below only reports its row and lets the others run.
    ASSERT_EQ(decidePetType(s.data(), ranking.data(), kLabelCount, kPetThresholds, &pet), 0);
    EXPECT_EQ(pet, c.expect) << c.name;
  }
}

// With three thresholds or none the call returns 1 and does not write its output, so pet keeps its
// starting -1.
TEST(DecidePetType, FewerThanFourThresholds) {
  std::vector<float> s = scoresOf({{kCatBody, 3.0f}});
  std::vector<int> ranking = passRankingWith({kCatBody});
  int pet = -1;
  EXPECT_EQ(decidePetType(s.data(), ranking.data(), kLabelCount, {1.0f, 1.0f, 1.0f}, &pet), 1);
  EXPECT_EQ(decidePetType(s.data(), ranking.data(), kLabelCount, {}, &pet), 1);
  EXPECT_EQ(pet, -1);
}

struct Slots {
  std::string labels[kSlotCount];
  float values[kSlotCount];
  int index[kSlotCount];
  Slots() {
    for (int i = 0; i < kSlotCount; ++i) values[i] = 0.0f, index[i] = 0;
    // Only slot 0 starts at the sentinel. The aggregate slots start at 0, so the -100 that later
    // tests expect there has to be written by MakeFormat.
    values[0] = -100.0f;
  }
  // Slot of a label.
  int slot(const char* label) const {
    for (int i = 0; i < kSlotCount; ++i)
      if (labels[i] == label) return i;
    // No slot holds this label.
    return -1;
  }
};

TEST(MakeFormat, FillsLabelSlotsAndAggregates) {
  std::vector<float> s = scoresOf(
      {{0, 3.1f}, {kCatHead, 1.2f}, {classOf("car"), 0.5f}, {classOf("boat"), 0.7f},
       {classOf("desert"), 0.2f}});
  // The ranking must follow the scores downwards: coast 3.1, pet 1.2, boat 0.7, car 0.5, desert
  // 0.2. MakeFormat takes its slot order from it.
  std::vector<int> ranking = passRankingWith(
      {0, kCatHead, classOf("boat"), classOf("car"), classOf("desert")});
  Slots sl;
  MakeFormat(sl.labels, sl.values, sl.index, s.data(), ranking.data(), kPetCat, kLabelCount);
  for (int i = 0; i < kLabelCount; ++i) {
    EXPECT_EQ(sl.labels[i], kClasses[ranking[i]]);
    EXPECT_EQ(sl.values[i], s[ranking[i]]);
    // At this stage the index is the identity, because the label slots are already in ranked order
    // and the aggregates simply follow them.
    EXPECT_EQ(sl.index[i], i);
  }
  const char* extra[] = {"cat", "dog", "scenery", "vehicle"};
  // Cat takes the pet score because the decision was kPetCat, and dog stays at the sentinel.
  // Scenery takes coast's 3.1 over desert's 0.2, and vehicle takes boat's 0.7 over car's 0.5.
  // Scores are copied, not computed, so exact comparison holds.
  const float expect[] = {1.2f, -100.0f, 3.1f, 0.7f};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(sl.labels[kLabelCount + j], extra[j]);
    EXPECT_EQ(sl.values[kLabelCount + j], expect[j]) << extra[j];
    EXPECT_EQ(sl.index[kLabelCount + j], kLabelCount + j);
  }
  EXPECT_EQ(sl.values[sl.slot("pet")], 1.2f);
}

TEST(MakeFormat, EverythingSuppressedLeavesAggregatesAtTheSentinel) {
  std::vector<float> s = scoresOf({});
  std::vector<int> ranking = passRankingWith({});
  Slots sl;
  MakeFormat(sl.labels, sl.values, sl.index, s.data(), ranking.data(), kPetUndecided, kLabelCount);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(sl.values[kLabelCount + j], -100.0f);
}

// A first pass, a second pass, and the ranked confidences they give.
struct TwoPasses {
  Slots sl;
  void run(const std::vector<std::pair<int, float>>& first, const std::vector<int>& firstHead,
           const std::vector<std::pair<int, float>>& second, const std::vector<int>& secondHead,
           int pet) {
    std::vector<float> s1 = scoresOf(first), s2 = scoresOf(second);
    std::vector<int> r1 = passRankingWith(firstHead), r2 = passRankingWith(secondHead);
    MakeFormat(sl.labels, sl.values, sl.index, s1.data(), r1.data(), pet, kLabelCount);
    // ImproveAccuracy works on the slots MakeFormat has just filled, so the order of the two calls
    // is fixed. Both get the same pet decision, and afterwards the values are confidences, no
    // longer scores.
    ImproveAccuracy(sl.labels, sl.values, sl.index, s2.data(), r2.data(), pet, kLabelCount);
  }
  float confidence(const char* label) const { return sl.values[sl.slot(label)]; }
  std::vector<std::string> ranked() const {
    std::vector<std::string> r;
    // The final order lives in the index, so labels must be read through it; reading them by slot
    // would give the first-pass order.
    for (int i = 0; i < kSlotCount; ++i) r.push_back(sl.labels[sl.index[i]]);
    return r;
  }
};

TEST(ImproveAccuracy, SecondPassReplacesScenesButNotTheirAggregate) {
  TwoPasses t;
  t.run({{0, 3.1f}, {classOf("food"), 2.0f}}, {0, classOf("food")},
        {{0, 0.4f}, {classOf("food"), -3.0f}}, {0, classOf("food")}, kPetUndecided);
  // Coast moves from 3.1 to the second-pass 0.4, giving 0.54, while scenery still reports the
  // first-pass 3.1 as 0.81.
  EXPECT_EQ(t.confidence("coast"), (0.4f + 5.0f) * 0.1f);
  EXPECT_EQ(t.confidence("scenery"), (3.1f + 5.0f) * 0.1f);
  // "food" is neither a scene nor a vehicle label: it keeps its first-pass score.
  EXPECT_EQ(t.confidence("food"), (2.0f + 5.0f) * 0.1f);
}

TEST(ImproveAccuracy, DecidedPetTakesTheSecondPassPetEntry) {
  TwoPasses cat;
  // The second pass names a dog class, yet its 0.3 lands in "cat": the first decision picks the
  // aggregate and the second pass only supplies the pet score. So cat becomes 0.53, dog stays at
  // the sentinel and shows 0, and "pet" itself keeps 1.2, shown as 0.62.
  cat.run({{kCatHead, 1.2f}}, {kCatHead}, {{kDogBody, 0.3f}}, {kDogBody}, kPetCat);
  EXPECT_EQ(cat.confidence("cat"), (0.3f + 5.0f) * 0.1f);
  EXPECT_EQ(cat.confidence("dog"), 0.0f);
  EXPECT_EQ(cat.confidence("pet"), (1.2f + 5.0f) * 0.1f);

  TwoPasses undecided;
  undecided.run({{kCatHead, 1.2f}}, {kCatHead}, {{kCatHead, 2.0f}}, {kCatHead}, kPetUndecided);
  EXPECT_EQ(undecided.confidence("cat"), 0.0f);
  EXPECT_EQ(undecided.confidence("dog"), 0.0f);
}

TEST(ImproveAccuracy, VehiclesUpdateFromTheSecondPass) {
  TwoPasses t;
  t.run({{classOf("car"), 1.0f}, {classOf("train"), 0.5f}}, {classOf("car"), classOf("train")},
        {{classOf("car"), -2.0f}}, {classOf("car")}, kPetUndecided);
  EXPECT_EQ(t.confidence("car"), (-2.0f + 5.0f) * 0.1f);
  // Train scored 0.5 at first, which would show as 0.55, but it is suppressed in the second pass
  // and drops to 0. The vehicle aggregate still keeps car's first-pass 1.0.
  EXPECT_EQ(t.confidence("train"), 0.0f);
  EXPECT_EQ(t.confidence("vehicle"), (1.0f + 5.0f) * 0.1f);
}

TEST(ImproveAccuracy, TiesKeepSlotOrderAndSentinelsComeLast) {
  TwoPasses t;
  // First pass: person 10 (face), flower 1, food 1 (tie, flower ranked first), coast 0.5.
  t.run({{13, 10.0f}, {classOf("flower"), 1.0f}, {classOf("food"), 1.0f}, {0, 0.5f}},
        {13, classOf("flower"), classOf("food"), 0},
        {{13, 10.0f}, {classOf("flower"), 1.0f}, {classOf("food"), 1.0f}, {0, 0.5f}},
        {13, classOf("flower"), classOf("food"), 0}, kPetUndecided);
  // Coast and scenery both come to (0.5 + 5) * 0.1 = 0.55, and coast leads because its slot is
  // lower. A sort that is not stable could swap such pairs.
  std::vector<std::string> expect = {"person", "flower", "food", "coast", "scenery"};
  // Then every -100 slot in slot order: the other labels of the first pass, cat, dog, vehicle.
  std::vector<int> rest = passRankingWith({13, classOf("flower"), classOf("food"), 0});
  // The first four entries are the scored labels already listed above, so the suppressed rest
  // starts at index 4.
  for (size_t i = 4; i < rest.size(); ++i) expect.push_back(kClasses[rest[i]]);
  for (const char* extra : {"cat", "dog", "vehicle"}) expect.push_back(extra);
  EXPECT_EQ(t.ranked(), expect);
  // A score of 10 would scale to 1.5 and is held at 1.
  EXPECT_EQ(t.confidence("person"), 1.0f);
}

TEST(Confidence, MapsScores) {
  struct Case {
    float score;
    float confidence;
    const char* printed;
  };
  // The map is (score + 5) * 0.1, so 2.5 gives 0.75. It is capped at 1 but has no floor at 0: -6
  // gives -0.1 and -99.5 gives -9.45. Only scores of -100 or less jump to 0.
  const Case cases[] = {
      {2.5f, 0.75f, "0.750000"},  {0.0f, 0.5f, "0.500000"},   {-5.0f, 0.0f, "0.000000"},
      {-6.0f, -0.1f, "-0.100000"}, {-100.0f, 0.0f, "0.000000"}, {10.0f, 1.0f, "1.000000"},
      {-150.0f, 0.0f, "0.000000"}, {5.0f, 1.0f, "1.000000"},   {-99.5f, -9.45f, "-9.450000"},
  };
  for (const Case& c : cases) {
    const float got = confidenceOfScore(c.score);
    EXPECT_EQ(got, c.confidence) << c.score;
    char text[19];
    std::snprintf(text, sizeof text, "%f", got);
    // The text check catches what the float comparison cannot: a negative zero equals 0 but would
    // print as "-0.000000".
    EXPECT_STREQ(text, c.printed) << c.score;
  }
  EXPECT_EQ(confidenceOfScore(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(confidenceOfScore(std::numeric_limits<float>::infinity()), 1.0f);
  EXPECT_EQ(confidenceOfScore(-std::numeric_limits<float>::infinity()), 0.0f);
  // The sum is rounded to single precision before it is scaled.
  const float s = 0.1f;
  // The casts drop any extra precision a compiler may keep while evaluating float expressions, so
  // the expected value is rounded at the same two steps.
  EXPECT_EQ(confidenceOfScore(s), static_cast<float>(static_cast<float>(s + 5.0f) * 0.1f));
}

}  // namespace
