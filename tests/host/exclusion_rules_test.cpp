/*
 * Checks how pairs of labels in a ranked head suppress each other. runRules() turns labels and
 * scores into the score table and ranking that processing() edits in place, then translates the
 * result back into labels. The tests compare the final order and the suppressed labels, first for
 * whole worked heads and then pair by pair in both orders, so that rules with a fixed loser are
 * told apart from rules where rank decides.
 */
#include "host/exclusion_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/label_tables.h"
#include "pass_builder.h"

namespace {

using hosttest::classOf;

// One head entry. Labels within a head should differ, since equal labels map to the same class and
// the later score would overwrite the earlier one.
struct Entry {
  const char* label;
  float score;
};

struct Outcome {
  std::vector<std::string> order;       // labels of the head after the rules, best first
  std::vector<std::string> suppressed;  // labels whose score became -100
};

// Runs the rules over a head of the given entries (their first classes), n = its length.
Outcome runRules(const std::vector<Entry>& head, int n = -1) {
  // Classes outside the head start at -100, the same value a suppressed class ends with, so only
  // head entries can be read as suppressed.
  std::vector<float> scores(kClassCount, -100.0f);
  std::vector<int> ranking;
  for (const Entry& e : head) {
    scores[classOf(e.label)] = e.score;
    ranking.push_back(classOf(e.label));
  }
  // A negative n stands for the whole head. A smaller n keeps the later entries in the ranking but
  // puts them behind the cut.
  if (n < 0) n = static_cast<int>(ranking.size());
  float* s = scores.data();
  processing(s, ranking.data(), n);
  Outcome out;
  // The order covers the whole ranking, including entries behind the cut, so a test can see that
  // those stayed in place.
  for (int k : ranking) out.order.push_back(kClasses[k]);
  // Suppressed labels are collected in the order of the input head, not of the final ranking, and
  // an entry that already came in at -100 is not reported.
  for (const Entry& e : head)
    if (e.score != -100.0f && scores[classOf(e.label)] == -100.0f) out.suppressed.push_back(e.label);
  return out;
}

using Labels = std::vector<std::string>;

// With n at 1 or 0 there is no pair to compare. The scores are deliberately out of order, so a
// sort that ignored n would swap the labels.
TEST(ExclusionRules, ShortHeadsAreLeftAlone) {
  Outcome one = runRules({{"document", 1.0f}, {"person", 5.0f}}, 1);
  EXPECT_EQ(one.order, (Labels{"document", "person"}));
  EXPECT_TRUE(one.suppressed.empty());
  Outcome none = runRules({{"person", 1.0f}, {"document", 5.0f}}, 0);
  EXPECT_EQ(none.order, (Labels{"person", "document"}));
}

struct Example {
  std::vector<Entry> head;
  Labels order;
  Labels suppressed;
};

TEST(ExclusionRules, WorkedExamples) {
  // In the first example "person" at 10.0 loses to "document" at 3.2 and then sorts behind it. The
  // food and person rows pin the boundary: -0.5 is suppressed, while 0.0 and -0.0 are not, because
  // -0.0 does not compare below zero. In the coast, forest, desert row only "desert" falls, since
  // coast and forest have no rule between them.
  const Example examples[] = {
      {{{"person", 10.0f}, {"document", 3.2f}}, {"document", "person"}, {"person"}},
      {{{"document", 4.0f}, {"person", 2.0f}}, {"document", "person"}, {"person"}},
      {{{"food", 1.5f}, {"person", -0.5f}}, {"food", "person"}, {"person"}},
      {{{"food", 1.5f}, {"person", 0.0f}}, {"food", "person"}, {}},
      {{{"food", 1.5f}, {"person", -0.0f}}, {"food", "person"}, {}},
      {{{"person", 1.5f}, {"food", -0.5f}}, {"person", "food"}, {"food"}},
      {{{"coast", 3.0f}, {"forest", 2.0f}, {"desert", 1.0f}},
       {"coast", "forest", "desert"},
       {"desert"}},
      {{{"nightscene", 2.0f}, {"document", 1.5f}, {"forest", 1.0f}},
       {"nightscene", "document", "forest"},
       {"document", "forest"}},
      {{{"food", 2.0f}, {"street", 1.0f}, {"pet", 0.5f}, {"flower", 0.2f}},
       {"food", "street", "pet", "flower"},
       {"street", "pet", "flower"}},
      // A suppressed entry keeps acting: "person" falls to rule 1 and again to rule 12.
      {{{"person", 3.0f}, {"document", 2.0f}, {"building", 1.0f}},
       {"document", "building", "person"},
       {"person"}},
      // Re-sorted head: the survivors in score order, the suppressed after them in order.
      {{{"building", 3.0f}, {"car", 2.5f}, {"desert", 2.0f}, {"boat", 1.0f}},
       {"building", "car", "boat", "desert"},
       {"desert"}},
  };
  for (const Example& ex : examples) {
    Outcome out = runRules(ex.head);
    // The failure message reads head[1], so each example needs at least two entries.
    EXPECT_EQ(out.order, ex.order) << ex.head[0].label << " " << ex.head[1].label;
    EXPECT_EQ(out.suppressed, ex.suppressed) << ex.head[0].label << " " << ex.head[1].label;
  }
}

// "person" would lose to "document" and has the highest score, yet it sits at index 2 with n = 2,
// so it is neither suppressed nor moved up.
TEST(ExclusionRules, EntriesAfterTheCutAreNeverTouched) {
  Outcome out = runRules({{"document", 2.0f}, {"coast", 1.0f}, {"person", 5.0f}}, 2);
  EXPECT_EQ(out.order, (Labels{"document", "coast", "person"}));
  EXPECT_TRUE(out.suppressed.empty());
}

// Pairs where one label is always the one suppressed, whichever ranks higher.
TEST(ExclusionRules, OneSideLosesWhicheverRanksHigher) {
  // The first label of each pair is the one expected to lose.
  const std::pair<const char*, const char*> losers[] = {
      {"person", "document"}, {"document", "nightscene"}, {"person", "building"}};
  for (const auto& pair : losers) {
    // Both runs use the scores 2 and 1 and only swap who holds them, so the same loser twice shows
    // that rank plays no part.
    Outcome high = runRules({{pair.first, 2.0f}, {pair.second, 1.0f}});
    EXPECT_EQ(high.suppressed, (Labels{pair.first})) << pair.first << " over " << pair.second;
    Outcome low = runRules({{pair.second, 2.0f}, {pair.first, 1.0f}});
    EXPECT_EQ(low.suppressed, (Labels{pair.first})) << pair.second << " over " << pair.first;
  }
}

// Pairs where the lower-ranked label is suppressed, in either order.
TEST(ExclusionRules, LowerRankedOneLoses) {
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"coast", "desert"},      {"coast", "opencountry"}, {"desert", "forest"},
      {"desert", "building"},   {"desert", "opencountry"}, {"forest", "building"},
      {"opencountry", "building"}, {"pet", "food"},     {"nightscene", "forest"},
      {"nightscene", "desert"}, {"nightscene", "mountain"}, {"snow", "coast"},
      {"food", "flower"},       {"food", "bike"},        {"food", "car"},
      {"pet", "flower"},
  };
  // Adds "food" against each scene label taken from the table, so a new scene label is covered
  // here without editing the list.
  for (const char* label : kDisplayLabels)
    if (isSceneLabel(label)) pairs.push_back({"food", label});
  for (const auto& pair : pairs) {
    // These pointers stay valid because the vector is no longer changed once the loop runs.
    const char* a = pair.first.c_str();
    const char* b = pair.second.c_str();
    EXPECT_EQ(runRules({{a, 2.0f}, {b, 1.0f}}).suppressed, (Labels{b})) << a << " over " << b;
    EXPECT_EQ(runRules({{b, 2.0f}, {a, 1.0f}}).suppressed, (Labels{a})) << b << " over " << a;
  }
}

// Being ranked lower is not enough for this pair: at 1.0 the second label survives, and at -1.0 it
// is suppressed.
TEST(ExclusionRules, FoodWithPersonOnlyBelowZero) {
  EXPECT_TRUE(runRules({{"food", 2.0f}, {"person", 1.0f}}).suppressed.empty());
  EXPECT_TRUE(runRules({{"person", 2.0f}, {"food", 1.0f}}).suppressed.empty());
  EXPECT_EQ(runRules({{"person", 2.0f}, {"food", -1.0f}}).suppressed, (Labels{"food"}));
}

TEST(ExclusionRules, PairsWithoutARule) {
  const std::pair<const char*, const char*> free[] = {
      {"coast", "forest"}, {"coast", "building"}, {"forest", "opencountry"},
      {"car", "boat"},     {"person", "pet"},     {"sunset", "coast"}};
  for (const auto& pair : free) {
    EXPECT_TRUE(runRules({{pair.first, 2.0f}, {pair.second, 1.0f}}).suppressed.empty())
        << pair.first << " " << pair.second;
    EXPECT_TRUE(runRules({{pair.second, 2.0f}, {pair.first, 1.0f}}).suppressed.empty())
        << pair.second << " " << pair.first;
  }
}

// The argument is a class index, and the shared label decides rather than the finer class name: 37
// is named signage but counts as an object through "document".
TEST(ExclusionRules, IsObjectFollowsTheLabel) {
  EXPECT_EQ(IsObject(3), 1);   // cat_body: pet
  EXPECT_EQ(IsObject(37), 1);  // signage: document
  EXPECT_EQ(IsObject(30), 0);  // castle: building
  EXPECT_EQ(IsObject(38), 0);
}

}  // namespace
