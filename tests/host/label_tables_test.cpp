/*
 * Checks that the label tables agree with each other: the display labels against the shared label
 * of each class, the finer class names against those labels, and the group predicates against the
 * full label list. The tables are constant, so the tests need no setup and no order.
 */
#include "host/label_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(LabelTables, TwentyTwoDistinctLabelsInOrderOfFirstClass) {
  // Keeps the first occurrence of each label, so both the set of display labels and their order
  // are compared.
  std::vector<std::string> firstSeen;
  for (int k = 0; k < kClassCount; ++k) {
    std::string label = kClasses[k];
    if (std::find(firstSeen.begin(), firstSeen.end(), label) == firstSeen.end())
      firstSeen.push_back(label);
  }
  ASSERT_EQ(firstSeen.size(), static_cast<size_t>(kLabelCount));
  for (int i = 0; i < kLabelCount; ++i) EXPECT_EQ(firstSeen[i], kDisplayLabels[i]) << i;
}

TEST(LabelTables, SharedLabelsAndTheirClasses) {
  EXPECT_STREQ(kClasses[37], "document");
  EXPECT_STREQ(szCls[37], "signage");
  EXPECT_STREQ(kClasses[13], "person");
  EXPECT_STREQ(szCls[13], "environment");
  const int pets[] = {3, 6, 27, 28};
  const char* petNames[] = {"cat_body", "dog_body", "cat_head", "dog_head"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(kClasses[pets[i]], "pet");
    EXPECT_STREQ(szCls[pets[i]], petNames[i]);
  }
  int person = 0, food = 0, building = 0;
  for (int k = 0; k < kClassCount; ++k) {
    // Each match adds 1, so the totals tell how many classes share a label.
    person += sameLabel(kClasses[k], "person");
    food += sameLabel(kClasses[k], "food");
    building += sameLabel(kClasses[k], "building");
    // Going from class to display index and back must give the same text, for shared labels too.
    EXPECT_STREQ(kDisplayLabels[displayLabelIndex(k)], kClasses[k]);
  }
  EXPECT_EQ(person, 7);
  EXPECT_EQ(food, 5);
  EXPECT_EQ(building, 3);
}

TEST(LabelTables, GroupsSplitTheLabels) {
  int objects = 0, scenes = 0, vehicles = 0;
  for (const char* label : kDisplayLabels) {
    // Requires exactly one of the two predicates to hold, which is why 10 objects and 12 scenes
    // add up to the 22 labels.
    EXPECT_NE(isObjectLabel(label), isSceneLabel(label)) << label;
    objects += isObjectLabel(label);
    scenes += isSceneLabel(label);
    if (isVehicleLabel(label)) {
      ++vehicles;
      EXPECT_TRUE(isObjectLabel(label)) << label;
    }
  }
  EXPECT_EQ(objects, 10);
  EXPECT_EQ(scenes, 12);
  EXPECT_EQ(vehicles, 5);
  // Label comparison is case-sensitive.
  EXPECT_FALSE(isSceneLabel("Coast"));
}

TEST(LabelTables, VersionString) { EXPECT_STREQ(TRVX_Version, "1.5.1"); }

}  // namespace
