/*
 * Tests the OpenCV layer over the kd-forest, two sign helpers and the image preparation.
 * buildKDTree hands out a forest through a pointer, queryKDTree turns one query per row into an
 * index column and a distance column, and freeKDTree ends the forest's life; build and query
 * return 0 or -1. The sign helpers and standardizeImage share no state with the forest and answer
 * unusable input with an empty matrix. Floats are compared by their bits where a NaN or the sign
 * of zero matters.
 */
#include "kdforest_wrappers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "kdforest_test_helpers.h"
#include "support/float_bits.h"
#include "support/forms_tester.h"
#include "support/random_data.h"

namespace {

using testsupport::bitsOf;

using testsupport::randomMatrix;

// A forest freed at the end of the scope; the data it is built over is declared before it.
struct Forest {
  // Starts as null, which freeKDTree accepts, so a test may leave before anything was built.
  _VlKDForest* f = nullptr;
  ~Forest() { freeKDTree(f); }
};

TEST(KDForestWrappers, OneRowForestAnswersEveryQueryWithThatRow) {
  cv::Mat data = (cv::Mat_<float>(1, 3) << 1, 2, 3);
  Forest forest;
  ASSERT_EQ(buildKDTree(data, 1, &forest.f), 0);
  cv::Mat queries = (cv::Mat_<float>(3, 3) << 1, 2, 3, 0, 0, 0, 2, 2, 2);
  cv::Mat index, distance;
  ASSERT_EQ(queryKDTree(forest.f, queries, 25, index, distance), 0);
  ASSERT_EQ(index.size(), cv::Size(1, 3));
  EXPECT_EQ(index.type(), CV_32SC1);
  EXPECT_EQ(distance.type(), CV_32FC1);
  // Squared distances to (1, 2, 3): 0 for the row itself, 1 + 4 + 9 = 14 from the origin and 1 + 0
  // + 1 = 2 from (2, 2, 2).
  const float expected[] = {0, 14, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(index.at<int>(i), 0);
    EXPECT_EQ(distance.at<float>(i), expected[i]);
  }
}

TEST(KDForestWrappers, NoQueryRowsGiveEmptyColumns) {
  const cv::Mat data = randomMatrix(10, 4, 1);
  Forest forest;
  ASSERT_EQ(buildKDTree(data, 1, &forest.f), 0);
  // A default matrix has neither four columns nor float elements, yet it passes: having no rows
  // counts before shape and type are looked at.
  for (const cv::Mat& queries : {cv::Mat(0, 4, CV_32F), cv::Mat()}) {
    cv::Mat index, distance;
    EXPECT_EQ(queryKDTree(forest.f, queries, 25, index, distance), 0);
    EXPECT_EQ(index.rows, 0);
    EXPECT_EQ(distance.rows, 0);
  }
  EXPECT_EQ(forest.f->numSearchers, 0u);  // nothing was queried
}

TEST(KDForestWrappers, BudgetIsKeptAndBoundsEachQueryRow) {
  cv::Mat codebook = randomMatrix(64, 64, 2);
  Forest forest;
  ASSERT_EQ(buildKDTree(codebook, 1, &forest.f), 0);
  EXPECT_EQ(forest.f->splitCandidateCapacity, 1u);
  cv::Mat queries = randomMatrix(100, 64, 3);
  for (int i = 0; i < queries.rows; ++i) {
    cv::Mat index, distance;
    ASSERT_EQ(queryKDTree(forest.f, queries.row(i), 25, index, distance), 0);
    // The first searcher in the list serves these queries and keeps the comparison count of the
    // latest one, so it is read after every single row.
    EXPECT_LE(vl_kdforest_get_searcher(forest.f, 0)->numComparisons, 25u);
    const int k = index.at<int>(0);
    // Recomputing the distance from the returned row ties the two result columns together.
    EXPECT_EQ(distance.at<float>(0), _vl_distance_l2_f(64, queries.ptr<float>(i), codebook.ptr<float>(k)));
  }
  EXPECT_EQ(vl_kdforest_get_max_num_comparisons(forest.f), 25u);
}

TEST(KDForestWrappers, RunsOfEqualRowsGetTheAnswersOfSeparateQueries) {
  const cv::Mat codebook = randomMatrix(64, 16, 6);
  Forest forest;
  ASSERT_EQ(buildKDTree(codebook, 1, &forest.f), 0);
  // Rows 0-2 alike, rows 3 and 4 zero with the sign bit apart, rows 5-7 alike again, row 8 NaN
  // twice over, then row 5's values once more after a different row.
  const cv::Mat a = randomMatrix(1, 16, 7), b = randomMatrix(1, 16, 8);
  cv::Mat negativeZero(1, 16, CV_32F, cv::Scalar(0.0));
  // -0.0f == 0.0f holds, so this row and the zero row before it differ in their bits but not under
  // ==.
  negativeZero.at<float>(0, 3) = -0.0f;
  cv::Mat nan = a.clone();
  // A NaN is unequal even to itself, so two such rows are alike only when their bits are compared.
  nan.at<float>(0, 5) = NAN;
  std::vector<cv::Mat> rows = {a,   a,   a,   cv::Mat::zeros(1, 16, CV_32F), negativeZero, b, b,
                               b,   nan, nan, a,   b};
  cv::Mat queries;
  for (const cv::Mat& r : rows) queries.push_back(r);
  cv::Mat index, distance;
  ASSERT_EQ(queryKDTree(forest.f, queries, 25, index, distance), 0);
  for (int i = 0; i < queries.rows; ++i) {
    cv::Mat oneIndex, oneDistance;
    // Asking for each row alone gives the reference. Distances are compared by bits because a NaN
    // distance would fail an ordinary equality.
    ASSERT_EQ(queryKDTree(forest.f, queries.row(i).clone(), 25, oneIndex, oneDistance), 0);
    EXPECT_EQ(index.at<int>(i), oneIndex.at<int>(0)) << "row " << i;
    EXPECT_EQ(bitsOf(distance.at<float>(i)), bitsOf(oneDistance.at<float>(0))) << "row " << i;
  }
}

TEST(KDForestWrappers, ResultColumnsOfTheRightShapeAreReused) {
  const cv::Mat data = randomMatrix(20, 5, 4);
  Forest forest;
  ASSERT_EQ(buildKDTree(data, 1, &forest.f), 0);
  cv::Mat queries = randomMatrix(6, 5, 5);
  cv::Mat index(6, 1, CV_32S), distance(6, 1, CV_32F);
  const uchar* indexData = index.data;
  const uchar* distanceData = distance.data;
  ASSERT_EQ(queryKDTree(forest.f, queries, 25, index, distance), 0);
  // An unchanged data pointer shows that the caller's buffers were written in place and not
  // replaced.
  EXPECT_EQ(index.data, indexData);
  EXPECT_EQ(distance.data, distanceData);
  // One matrix has a column too many and the other the wrong element type; both must come back in
  // the proper form with the same answers.
  cv::Mat wrongIndex(6, 2, CV_32S), wrongDistance(6, 1, CV_64F);
  ASSERT_EQ(queryKDTree(forest.f, queries, 25, wrongIndex, wrongDistance), 0);
  EXPECT_EQ(wrongIndex.size(), cv::Size(1, 6));
  EXPECT_EQ(wrongDistance.type(), CV_32FC1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(wrongIndex.at<int>(i), index.at<int>(i));
}

TEST(KDForestWrappers, BadArgumentsAreRefused) {
  // A pointer that is neither null nor valid, never dereferenced here, so the checks show that a
  // refused build overwrites it with null.
  _VlKDForest* f = reinterpret_cast<_VlKDForest*>(1);
  EXPECT_EQ(buildKDTree(randomMatrix(5, 3, 6), 0, &f), -1);
  EXPECT_EQ(f, nullptr);
  cv::Mat doubles(5, 3, CV_64F, cv::Scalar(1.0));
  EXPECT_EQ(buildKDTree(doubles, 1, &f), -1);
  EXPECT_EQ(f, nullptr);
  cv::Mat wide = randomMatrix(5, 6, 7);
  // Three of six columns keep the stride of the wide matrix, so the rows do not lie back to back
  // in memory.
  EXPECT_EQ(buildKDTree(wide.colRange(0, 3), 1, &f), -1);  // rows not packed
  EXPECT_EQ(f, nullptr);

  const cv::Mat data = randomMatrix(5, 3, 8);
  Forest forest;
  ASSERT_EQ(buildKDTree(data, 1, &forest.f), 0);
  cv::Mat index, distance;
  // Four columns do not match the forest's dimension of three; next come the wrong element type
  // and a missing forest.
  EXPECT_EQ(queryKDTree(forest.f, randomMatrix(2, 4, 9), 25, index, distance), -1);
  EXPECT_EQ(queryKDTree(forest.f, cv::Mat(2, 3, CV_64F, cv::Scalar(0.0)), 25, index, distance), -1);
  EXPECT_EQ(queryKDTree(nullptr, randomMatrix(2, 3, 9), 25, index, distance), -1);
  EXPECT_EQ(freeKDTree(nullptr), 0);
}

TEST(KDForestWrappers, ForestWithoutRowsFailsToBuildAndIsFreedLikeAnyOther) {
  Forest forest;
  EXPECT_EQ(buildKDTree(cv::Mat(0, 3, CV_32F), 1, &forest.f), -1);
  // Unlike with refused arguments, the forest had already been created when the build failed, so
  // the caller gets it and has to free it.
  ASSERT_NE(forest.f, nullptr);
  cv::Mat index, distance;
  EXPECT_EQ(queryKDTree(forest.f, randomMatrix(1, 3, 10), 25, index, distance), -1);
}

TEST(KDForestWrappers, AllocationFailuresAreReported) {
  cv::Mat data = randomMatrix(8, 2, 11);
  {
    kdtest::FailAllocationsFrom fail(0);
    _VlKDForest* f = reinterpret_cast<_VlKDForest*>(1);
    EXPECT_EQ(buildKDTree(data, 1, &f), -1);
    EXPECT_EQ(f, nullptr);
  }
  Forest forest;
  {
    // The one allocation allowed is enough to create the forest, and the build after it fails. The
    // caller is therefore left with a forest to release.
    kdtest::FailAllocationsFrom fail(1);
    EXPECT_EQ(buildKDTree(data, 1, &forest.f), -1);
    EXPECT_NE(forest.f, nullptr);
  }
  Forest built;
  ASSERT_EQ(buildKDTree(data, 1, &built.f), 0);
  // The first round must not leave a searcher behind, or the second would have nothing left to
  // allocate and would succeed.
  for (int at : {0, 1}) {  // the neighbour buffer, then the searcher
    kdtest::FailAllocationsFrom fail(at);
    cv::Mat index, distance;
    EXPECT_EQ(queryKDTree(built.f, data, 25, index, distance), -1);
  }
}

TEST(KDForestWrappers, MatSignOfSpecialValues) {
  cv::Mat m = (cv::Mat_<float>(1, 5) << 2, 0, -0.0f, -3, NAN);
  cv::Mat s = matSign(m);
  ASSERT_EQ(s.size(), m.size());
  ASSERT_EQ(s.type(), CV_32FC1);
  // Both zeros give +0, and a NaN gives -1 because it is neither above nor equal to zero.
  // Comparing bits is what tells +0 from -0.
  const float expected[] = {1, 0, 0, -1, -1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bitsOf(s.at<float>(i)), bitsOf(expected[i])) << i;
  // The view covers the inner 2 x 2 of a 4 x 4 matrix, so rows must be stepped by stride. It
  // shares ownership of the pixels and keeps them alive once the temporary is gone.
  cv::Mat roi = cv::Mat(4, 4, CV_32F, cv::Scalar(-5.0f))(cv::Rect(1, 1, 2, 2));
  EXPECT_EQ(cv::countNonZero(matSign(roi) != -1.0f), 0);
  EXPECT_TRUE(matSign(cv::Mat(2, 2, CV_8U)).empty());
}

TEST(KDForestWrappers, MatSignAndMulOfAShortRow) {
  cv::Mat a = (cv::Mat_<float>(1, 3) << -2, 0, 5);
  cv::Mat b = (cv::Mat_<float>(1, 3) << 4, 7, 9);
  cv::Mat r = matSignAndMul(a, b);
  ASSERT_EQ(r.size(), cv::Size(3, 1));
  // Only the sign of the first operand counts, not its size: -2 with 4 gives -4, 0 with 7 gives
  // +0, and 5 with 9 gives 9.
  EXPECT_EQ(r.at<float>(0), -4.0f);
  EXPECT_EQ(bitsOf(r.at<float>(1)), 0u);
  EXPECT_EQ(r.at<float>(2), 9.0f);
}

TEST(KDForestWrappers, MatSignAndMulAppliesTheRuleInBlocksAndTail) {
  cv::Mat a(2, 9, CV_32F), b(2, 9, CV_32F);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 9; ++c) {
      // The second row starts one step later in the cycle, so each column sees two different
      // signs. Nine columns leave a last element for the tail.
      a.at<float>(r, c) = static_cast<float>((c + r) % 3) - 1.0f;  // -1, 0, 1 in turn
      b.at<float>(r, c) = 1.5f + c + 10 * r;
    }
  }
  cv::Mat out = matSignAndMul(a, b);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 9; ++c) {
      const float av = a.at<float>(r, c), bv = b.at<float>(r, c);
      const float expected = av > 0 ? bv : (av == 0 ? 0.0f : -bv);
      EXPECT_EQ(bitsOf(out.at<float>(r, c)), bitsOf(expected)) << r << "," << c;
    }
  }
  cv::Mat small(2, 8, CV_32F, cv::Scalar(1.0f));
  // Operands of different width give an empty matrix.
  EXPECT_TRUE(matSignAndMul(a, small).empty());
}

TEST(KDForestWrappers, MatSignAndMulBlocksSubtractSelectionsWhileTheTailNegates) {
  // In a block a NaN selects nothing and 0 - (+0) stays +0; the tail gives -b for both.
  std::vector<float> a(9, -1.0f), b(9, 0.0f), out(9);
  // Elements 0 and 8 have the same inputs, but 0 lies in a block and gives +0 while 8 lies in the
  // tail and gives -3. The result thus depends on the position in the row.
  a[0] = NAN;
  a[8] = NAN;
  b[0] = 3.0f;
  b[8] = 3.0f;
  matSignAndMulRow(a.data(), b.data(), out.data(), 9);
  EXPECT_EQ(bitsOf(out[0]), 0u);
  EXPECT_EQ(bitsOf(out[1]), 0u);
  EXPECT_EQ(out[8], -3.0f);
}

#if PELLUCOR_HAVE_VECTOR
TEST(KDForestWrappers, MatSignAndMulRowVectorFormEqualsPortableForm) {
  // A negative NaN only in a: NEON arithmetic returns the default NaN, so b's NaN sign differs.
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, NAN, INFINITY, -INFINITY, 2.5f, -7.0f, -NAN};
  for (int cols : testsupport::sizeSweep(0, 41)) {
    std::vector<float> a(cols), b(cols);
    std::vector<float> ra = testsupport::randomFloats(cols, 600 + cols, -3.0f, 3.0f);
    std::vector<float> rb = testsupport::randomFloats(cols, 700 + cols, -3.0f, 3.0f);
    for (int c = 0; c < cols; ++c) {
      // Specials sit at every third place in a and every fourth in b, so they meet both ordinary
      // values and each other, first at column 9. All ten of a's occur from 28 columns on.
      a[c] = (c % 3 == 0) ? specials[(c / 3) % 10] : ra[c];
      // The modulus 9 leaves out the last special, the negative NaN, which belongs in a alone.
      b[c] = (c % 4 == 1) ? specials[(c / 4 + 2) % 9] : rb[c];
    }
    EXPECT_TRUE(testsupport::formsAgree<float>(
        cols, matSignAndMulRow_vector, matSignAndMulRow_portable,
        [&](auto form, float* out) { form(a.data(), b.data(), out, cols); },
        testsupport::shapeOf("cols", cols)));
  }
}
#endif

cv::Mat photoLike(int rows, int cols, int type) {
  cv::Mat m(rows, cols, type);
  // The fixed seed makes every call with the same size and type return the same picture. The blur
  // turns the noise into smooth gradients.
  cv::RNG rng(1234);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(m, m, cv::Size(5, 5), 1.5);
  return m;
}

TEST(KDForestWrappers, StandardizeImageGivesAGreyUnitRangeImageOf320Rows) {
  cv::Mat colour = photoLike(480, 640, CV_8UC3);
  cv::Mat out;
  standardizeImage(out, colour);
  // 320 / 480 scales 640 columns to 426.67, which rounds to 427.
  ASSERT_EQ(out.size(), cv::Size(427, 320));
  EXPECT_EQ(out.type(), CV_32FC1);
  double lo, hi;
  cv::minMaxLoc(out, &lo, &hi);
  EXPECT_GE(lo, 0.0);
  EXPECT_LE(hi, 1.0);
  // Without a half to round, the matrix library's own resize maps the same way.
  cv::Mat grey, expected;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  cv::resize(grey, expected, cv::Size(), 320.0 / 480, 320.0 / 480, cv::INTER_CUBIC);
  expected.convertTo(expected, CV_32F, 1, 0);
  expected.convertTo(expected, -1, 0.00392156862745098, 0);
  // A maximum difference of 0 means that every pixel matches exactly.
  EXPECT_EQ(cv::norm(out, expected, cv::NORM_INF), 0.0);
}

TEST(KDForestWrappers, StandardizeImageRoundsAHalfColumnAwayFromZero) {
  cv::Mat out;
  standardizeImage(out, photoLike(640, 1001, CV_8UC1));
  // 1001 * 320 / 640 = 500.5 columns. OpenCV rounds such a half to the even 500, so its own size
  // calculation would not do here.
  EXPECT_EQ(out.size(), cv::Size(501, 320));
}

TEST(KDForestWrappers, StandardizeImageCopiesAGreySourceAndWorksInPlace) {
  cv::Mat colour = photoLike(240, 200, CV_8UC3);
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  const cv::Mat greyBefore = grey.clone();
  cv::Mat fromColour, fromGrey;
  standardizeImage(fromColour, colour);
  standardizeImage(fromGrey, grey);
  EXPECT_EQ(cv::norm(grey, greyBefore, cv::NORM_INF), 0.0);  // the source is left alone
  EXPECT_EQ(cv::norm(fromColour, fromGrey, cv::NORM_INF), 0.0);
  cv::Mat inPlace = grey.clone();
  // Source and destination are the same matrix, so the source has to be read before the output
  // replaces it. The result must equal that of separate matrices.
  standardizeImage(inPlace, inPlace);
  EXPECT_EQ(cv::norm(inPlace, fromGrey, cv::NORM_INF), 0.0);
  cv::Mat colourInPlace = colour.clone();
  standardizeImage(colourInPlace, colourInPlace);
  EXPECT_EQ(cv::norm(colourInPlace, fromGrey, cv::NORM_INF), 0.0);
}

TEST(KDForestWrappers, StandardizeImageOfNothingIsNothing) {
  // Starts with content, so that an empty result shows the call cleared it.
  cv::Mat out(3, 3, CV_8U);
  standardizeImage(out, cv::Mat());
  EXPECT_TRUE(out.empty());
  standardizeImage(out, cv::Mat(1000, 1, CV_8U, cv::Scalar(9)));  // 0.32 columns round to none
  EXPECT_TRUE(out.empty());
}

}  // namespace
