// Merging one view's candidates: the overlap rule, the absorb order and the survivors' limits.
#include <gtest/gtest.h>

#include <vector>

#include "facedetect/multi_face_one_model.h"

namespace {

TEST(OneViewMerge, OverlapNeedsHalfTheSmallerArea) {
  CMultiFaceOneModel m;
  const multiFace_myRect a = {0, 0, 16, 16};
  EXPECT_EQ(m.IsCoverObject(a, {8, 0, 24, 16}), 1);   // 128 = 256 >> 1
  EXPECT_EQ(m.IsCoverObject(a, {9, 0, 25, 16}), 0);   // 112
  EXPECT_EQ(m.IsCoverObject(a, {16, 0, 32, 16}), 0);  // shares an edge
  EXPECT_EQ(m.IsCoverObject(a, {0, 16, 16, 32}), 0);
  EXPECT_EQ(m.IsCoverObject(a, {4, 4, 8, 8}), 1);     // inside
  EXPECT_EQ(m.IsCoverObject({0, 0, 3, 3}, {1, 1, 4, 4}), 1);  // 4 >= 9 >> 1
}

class OneViewMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const unsigned char none[8] = {};
    ASSERT_EQ(m.InitModel(0, 0, 16, 16, none), 1);
    m.m_nMinMergeCount = 1;
    m.m_nMinScore = -1000;
  }
  void add(int left, int top, int score, int size = 16) {
    m.m_pCandidates[m.m_nCandidateCount++] = {left, top, left + size, top + size, score, 1, -1};
  }
  CMultiFaceOneModel m;
};

TEST_F(OneViewMergeTest, EqualScoresAbsorbTheLowerIndex) {
  add(0, 0, 5);
  add(4, 0, 5);
  ASSERT_EQ(m.CombineDetectedFaces(), 1);
  EXPECT_EQ(m.m_pCandidates[0].left, 4);
  EXPECT_EQ(m.m_pCandidates[0].count, 2);
}

TEST_F(OneViewMergeTest, HigherScoreSurvivesWithTheCounts) {
  add(0, 0, 9);
  add(4, 0, 5);
  add(40, 0, 1);
  add(8, 0, 3);
  ASSERT_EQ(m.CombineDetectedFaces(), 2);
  EXPECT_EQ(m.m_pCandidates[0].left, 0);
  EXPECT_EQ(m.m_pCandidates[0].count, 3);
  EXPECT_EQ(m.m_pCandidates[1].left, 40);
  EXPECT_EQ(m.m_pCandidates[1].count, 1);
}

TEST_F(OneViewMergeTest, ALaterCandidateCanAbsorbAnEarlierSurvivor) {
  // 0 absorbs 1; then 2 (score 7) overlaps survivor 0 (score 6) and absorbs it with its count.
  add(0, 0, 6);
  add(2, 0, 1);
  add(6, 0, 7);
  ASSERT_EQ(m.CombineDetectedFaces(), 1);
  EXPECT_EQ(m.m_pCandidates[0].left, 6);
  EXPECT_EQ(m.m_pCandidates[0].count, 3);
}

TEST_F(OneViewMergeTest, SurvivorsNeedTheMinimumCountAndScore) {
  EXPECT_EQ(m.CombineDetectedFaces(), 0);  // no candidates
  for (int k = 0; k < 5; ++k) add(100 * k, 0, 30);
  m.m_nMinMergeCount = 4;
  EXPECT_EQ(m.CombineDetectedFaces(), 0);
  EXPECT_EQ(m.m_nCandidateCount, 0);
  add(0, 0, 30);
  add(1, 0, 20);
  add(2, 0, 20);
  add(3, 0, 20);
  add(200, 0, 24);
  add(201, 0, 24);
  add(202, 0, 24);
  add(203, 0, 24);
  for (int k = 0; k < 4; ++k) add(400 + k, 0, 25);
  m.m_nMinScore = 25;
  ASSERT_EQ(m.CombineDetectedFaces(), 2);  // the second group scores 24, the third 25
  EXPECT_EQ(m.m_pCandidates[0].score, 30);
  EXPECT_EQ(m.m_pCandidates[0].count, 4);
  EXPECT_EQ(m.m_pCandidates[1].score, 25);
  EXPECT_EQ(m.m_pCandidates[1].count, 4);
}

TEST_F(OneViewMergeTest, GetResultMarksTheViewAndStartForgetsTheCandidates) {
  add(0, 0, 1);
  add(50, 0, 2);
  std::vector<MultiFace_detection_data_struct> out(3, {9, 9, 9, 9, 9, 9, 9});
  int count = 0;
  m.GetResult(out.data(), count, 2);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(out[1].left, 50);
  EXPECT_EQ(out[1].score, 2);
  EXPECT_EQ(out[0].view, 2);
  EXPECT_EQ(out[1].view, 2);
  EXPECT_EQ(out[2].left, 9);
  m.GetResult(out.data(), count, 1, 1);
  EXPECT_EQ(count, 1);
  m.Start();
  m.GetResult(out.data(), count, 0);
  EXPECT_EQ(count, 0);
}

}  // namespace
