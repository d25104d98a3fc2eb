/*
 * Feeds raw class scores and a face count into interpretScores() and checks the labels, ranking
 * and confidences it leaves in the result slots. The thresholds are process-wide vectors that the
 * fixture replaces with neutral values, so a test only sets what it is about. Later tests pass the
 * slots on to writeResultArray() with a fake JNI environment and read the strings back.
 */
#include "host/interpretation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "host/label_tables.h"
#include "host/result_array.h"
#include "host/threshold_vectors.h"
#include "pass_builder.h"

namespace {

using hosttest::classOf;
using hosttest::FakeJni;

// Puts the threshold vectors of a test in place and the process's own back afterwards.
class InterpretationTest : public ::testing::Test {
 protected:
  // Raw scores of -1 against thresholds of 0 mean that no class passes until a test raises a score
  // or lowers a threshold.
  void SetUp() override {
    saved_ = {m_fThresholds, m_fThresholds_second, m_fConfidence};
    m_fThresholds = {std::vector<float>(kClassCount, 0.0f)};
    m_fThresholds_second.assign(kClassCount, 0.0f);
    m_fConfidence.assign(4, 0.0f);
    ASSERT_TRUE(buffers.allocate());
    for (int i = 0; i < kClassCount; ++i) buffers.rawScores[i] = -1.0f;
    *buffers.faces = 0;
  }
  void TearDown() override {
    m_fThresholds = saved_.first;
    m_fThresholds_second = saved_.second;
    m_fConfidence = saved_.pet;
  }
  // Confidence of each label after a successful interpretation.
  std::map<std::string, float> run() {
    // slots.index lists slot numbers by rank, so labels and values have to be looked up through
    // it. The map is keyed by label, so a repeated label would make it smaller than the slot
    // count.
    EXPECT_EQ(interpretScores(buffers, slots), 0);
    std::map<std::string, float> out;
    for (int i = 0; i < kSlotCount; ++i) out[slots.labels[slots.index[i]]] = slots.values[slots.index[i]];
    return out;
  }
  std::vector<std::string> ranked() const {
    std::vector<std::string> r;
    for (int i = 0; i < kSlotCount; ++i) r.push_back(slots.labels[slots.index[i]]);
    return r;
  }

  struct Saved {
    std::vector<std::vector<float>> first;
    std::vector<float> second, pet;
  } saved_;
  WorkBuffers buffers;
  ResultSlots slots;
};

TEST_F(InterpretationTest, NothingPassesEverythingIsZero) {
  std::map<std::string, float> c = run();
  // A size of 26 also shows that the labels in the slots are distinct.
  EXPECT_EQ(c.size(), 26u);
  for (const auto& lc : c) EXPECT_EQ(lc.second, 0.0f) << lc.first;
  // All at the sentinel: slot order, the first-pass ranking then the four extra slots.
  std::vector<std::string> r = ranked();
  EXPECT_EQ(r[22], "cat");
  EXPECT_EQ(r[25], "vehicle");
}

TEST_F(InterpretationTest, AFacePutsPersonFirstAtOne) {
  buffers.rawScores[classOf("coast")] = 3.0f;
  *buffers.faces = 2;
  std::map<std::string, float> c = run();
  EXPECT_EQ(ranked()[0], "person");
  EXPECT_EQ(c["person"], 1.0f);
  // A confidence is (score + 5) * 0.1, so 3.0 gives 0.8, and "scenery" takes the value of the
  // winning scene. "person" gets exactly 1 from the face count although its raw scores stay at -1.
  EXPECT_EQ(c["coast"], (3.0f + 5.0f) * 0.1f);
  EXPECT_EQ(c["scenery"], (3.0f + 5.0f) * 0.1f);
}

TEST_F(InterpretationTest, SecondPassUpdatesScenesAndTheDecidedPet) {
  buffers.rawScores[0] = 3.1f;    // coast
  buffers.rawScores[27] = 1.2f;   // cat_head
  buffers.rawScores[35] = 0.5f;   // train
  m_fConfidence = {1.0f, 1.1f, 0.8f, 0.9f};
  // 3.1 is below 4.0, so "coast" drops to 0, while "scenery" keeps the 0.81 from before the second
  // pass.
  m_fThresholds_second[0] = 4.0f;   // coast fails the second pass
  // Score and threshold are equal here, so the comparison has to let equality pass; the confidence
  // is 0.55.
  m_fThresholds_second[35] = 0.5f;  // train passes it at its threshold
  std::map<std::string, float> c = run();
  EXPECT_EQ(c["coast"], 0.0f);
  EXPECT_EQ(c["scenery"], (3.1f + 5.0f) * 0.1f);
  EXPECT_EQ(c["cat"], (1.2f + 5.0f) * 0.1f);
  EXPECT_EQ(c["pet"], (1.2f + 5.0f) * 0.1f);
  EXPECT_EQ(c["dog"], 0.0f);
  EXPECT_EQ(c["train"], (0.5f + 5.0f) * 0.1f);
  EXPECT_EQ(c["vehicle"], (0.5f + 5.0f) * 0.1f);
  const std::vector<std::string> r = ranked();
  // "scenery" leads with 0.81. "pet" and "cat" tie at 0.62, and "pet" comes first of the two.
  EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 3),
            (std::vector<std::string>{"scenery", "pet", "cat"}));
}

TEST_F(InterpretationTest, ThresholdVectorsTooShortToRead) {
  struct Case {
    const char* name;
    void (*spoil)();
  };
  // The lambdas capture nothing, which lets them convert to plain function pointers. Class index
  // 38 exists, so a vector of 38 values does not reach it.
  const Case cases[] = {
      {"no first-pass element", [] { m_fThresholds.clear(); }},
      {"empty first pass", [] { m_fThresholds[0].clear(); }},
      {"38 first-pass values", [] { m_fThresholds[0].resize(38); }},
      {"empty second pass", [] { m_fThresholds_second.clear(); }},
      {"38 second-pass values", [] { m_fThresholds_second.resize(38); }},
      {"three pet thresholds", [] { m_fConfidence.resize(3); }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.spoil();
    EXPECT_EQ(interpretScores(buffers, slots), 1) << c.name;
    TearDown();
  }
}

TEST_F(InterpretationTest, ResultArrayPairsEachLabelWithItsConfidence) {
  buffers.rawScores[classOf("food")] = 2.5f;
  buffers.rawScores[classOf("flower")] = -6.0f;
  // Lets "flower" pass the first pass at -6, so that its zero below comes from losing to "food"
  // and not from the threshold. Unsuppressed, it would print (-6 + 5) * 0.1 = -0.1.
  m_fThresholds[0][classOf("flower")] = -50.0f;
  run();
  FakeJni j;
  // Labels fill entries 0 to 25 and their confidences 26 to 51. The array is one longer than
  // needed, so a write past the 52 strings would show in the last entry.
  jobjectArray result = j.stringArray(53);
  ASSERT_EQ(writeResultArray(j.env(), result, slots), 0);
  std::vector<std::string> s = j.stringsOf(result);
  EXPECT_EQ(s[0], "food");
  // 2.5 gives (2.5 + 5) * 0.1 = 0.75, printed with six decimals.
  EXPECT_EQ(s[26], "0.750000");
  // "flower" lost to "food"; the rules leave its score at the sentinel.
  for (int i = 0; i < 26; ++i) {
    if (s[i] == "flower") {
      EXPECT_EQ(s[26 + i], "0.000000");
    }
  }
  EXPECT_EQ(s[52], "<null>");
  EXPECT_EQ(j.newStrings(), 52);
}

TEST_F(InterpretationTest, NegativeConfidencesArePrinted) {
  buffers.rawScores[classOf("boat")] = -6.0f;
  m_fThresholds[0][classOf("boat")] = -50.0f;
  // Both threshold vectors have to be lowered, or one of the passes would reject the score. The
  // confidence then comes out as -0.1 and is not clamped to zero.
  m_fThresholds_second[classOf("boat")] = -50.0f;
  run();
  FakeJni j;
  jobjectArray result = j.stringArray(52);
  ASSERT_EQ(writeResultArray(j.env(), result, slots), 0);
  std::vector<std::string> s = j.stringsOf(result);
  int boat = -1;
  for (int i = 0; i < 26; ++i)
    if (s[i] == "boat") boat = i;
  // Stops the test before a missing label could turn into index 25.
  ASSERT_GE(boat, 0);
  EXPECT_EQ(s[26 + boat], "-0.100000");
}

TEST_F(InterpretationTest, NoStringsNoWrite) {
  run();
  // Even when only the 52nd string fails, the array must stay untouched, so all strings have to
  // exist before the first is stored. The pending exception must be cleared as well.
  for (int made : {0, 1, 30, 51}) {
    FakeJni j;
    jobjectArray result = j.stringArray(52);
    j.failNewStringAfter(made);
    EXPECT_EQ(writeResultArray(j.env(), result, slots), 3) << made;
    EXPECT_FALSE(j.exceptionPending());
    EXPECT_EQ(j.stringsOf(result), std::vector<std::string>(52, "<null>")) << made;
  }
}

}  // namespace
