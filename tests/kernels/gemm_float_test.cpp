/*
 * Checks the forms of gemmFloat, which computes D = alpha * A * B + beta * C, against scalar
 * references that spell out where each rounding happens, and compares the results bit for bit.
 * Operands are FloatMatrix objects wrapped as cv::Mat headers and passed to the entries of
 * gemmForms() in turn. The order of summation depends on the shape: a single pass, chunks,
 * interleaved sums for one output column, or an outer product, and each has its reference here.
 * Further tests cover refused arguments, empty outputs, and outputs that share or reuse memory.
 */
#include "kernels/gemm_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kernels/float_matrix.h"
#include "support/forms_tester.h"

namespace {

using kerneltest::bitsOf;
using kerneltest::FloatMatrix;
using kerneltest::sequentialProduct;

// Wraps the storage without copying, so m must outlive the header. The step is in bytes and keeps
// the sentinel NaNs between rows, which would spoil the sums of a form that took the rows as
// contiguous.
cv::Mat header(FloatMatrix& m) {
  return cv::Mat(m.rows, m.cols, CV_32FC1, m.ptr(), static_cast<size_t>(m.stride) * sizeof(float));
}

// Returns -2 for a wrong shape or type, -1 for equality, and otherwise the row-major index of the
// first difference. The type is checked first because at<float> is only valid on a float matrix.
// Comparing bits tells -0 from +0.
long firstDifference(const cv::Mat& D, const FloatMatrix& expect) {
  if (D.rows != expect.rows || D.cols != expect.cols || D.type() != CV_32FC1) return -2;
  for (int i = 0; i < D.rows; ++i)
    for (int j = 0; j < D.cols; ++j)
      if (bitsOf(D.at<float>(i, j)) != bitsOf(expect.at(i, j))) return static_cast<long>(i) * D.cols + j;
  return -1;
}

// Chunked sum: buffer = S(k0, k1), then buffer = fl(buffer + S(kt, kt+1)) in order.
FloatMatrix chunkedProduct(const FloatMatrix& A, const FloatMatrix& B, const std::vector<int>& bounds) {
  // Needs at least two bounds. With exactly two the loop below does not run and the result is the
  // plain sequential sum.
  FloatMatrix acc = sequentialProduct(A, B, bounds[0], bounds[1]);
  for (size_t t = 1; t + 1 < bounds.size(); ++t) {
    const FloatMatrix part = sequentialProduct(A, B, bounds[t], bounds[t + 1]);
    for (int i = 0; i < acc.rows; ++i)
      for (int j = 0; j < acc.cols; ++j) acc.at(i, j) = acc.at(i, j) + part.at(i, j);
  }
  return acc;
}

// x is a copy, so the caller's expected product stays intact for the next form.
FloatMatrix plus(FloatMatrix x, const FloatMatrix& c) {
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < x.cols; ++j) x.at(i, j) = x.at(i, j) + c.at(i, j);
  return x;
}

// Chunk boundaries: `count` chunks of `size`, then whatever is left.
std::vector<int> chunks(int count, int size, int len) {
  std::vector<int> b;
  for (int t = 0; t <= count; ++t) b.push_back(t * size);
  // chunks(23, 420, 10001) ends at 9660 and gets 10001 appended, a last chunk of 341. chunks(48,
  // 420, 20160) already ends at len, and appending it again would add an empty chunk.
  if (b.back() != len) b.push_back(len);
  return b;
}

using GemmFn = int (*)(const cv::Mat&, const cv::Mat&, double, const cv::Mat&, double, cv::Mat&);

struct GemmForm {
  const char* name;
  GemmFn fn;
};

// The vector form exists only where PELLUCOR_HAVE_VECTOR is set, so tests loop over this list
// instead of naming the forms.
const std::vector<GemmForm>& gemmForms() {
  static const std::vector<GemmForm> forms = {
      {"public", gemmFloat},
      {"portable", gemmFloat_portable},
#if PELLUCOR_HAVE_VECTOR
      {"vector", gemmFloat_vector},
#endif
  };
  return forms;
}

struct ProductCase {
  // A is M x len and B is len x N, so len is the number of products in each output element.
  int M, len, N;
  std::vector<int> bounds;  // the chunks the product is summed in
};

// Every product sums its chunks from +0 and adds them in order; with bias C and beta 1 each
// element gets one single-precision addition of C.
TEST(GemmFloat, ProductsFollowTheirChunks) {
  // For a 16 x 39 output, lengths 10000 and 10001 lie on either side of the change from a single
  // pass to chunks.
  const ProductCase cases[] = {
      {16, 10000, 39, {0, 10000}},           // single pass
      {16, 4096, 39, {0, 4096}},             // single pass
      {1, 4096, 3, {0, 4096}},               // single pass
      {16, 10001, 39, chunks(23, 420, 10001)},  // 23 chunks of 420, then 341
      {16, 20160, 39, chunks(48, 420, 20160)},  // 48 equal chunks
      {16, 20480, 39, chunks(48, 420, 20480)},  // 48 chunks, then 320
      {16, 20200, 39, chunks(47, 420, 20200)},  // a short last chunk merges: 47, then 460
      {1, 10001, 3, chunks(1, 5461, 10001)},    // pre-classifier: chunks of 5461
      {1, 20480, 3, chunks(3, 5461, 20480)},
      {65, 128, 64, {0, 128}},                  // projections: one pass, or blocks of rows
      {1000, 128, 80, {0, 128}},
      {200, 300, 200, chunks(2, 128, 300)},     // 128 x 128 blocks, chunks of 128 then 44
  };
  for (const ProductCase& pc : cases) {
    // A and B have one and two sentinel floats after each row, so mixing up the two strides pulls
    // a NaN into the result.
    FloatMatrix A = FloatMatrix::random(pc.M, pc.len, 1, pc.len);
    FloatMatrix B = FloatMatrix::random(pc.len, pc.N, 2, pc.len + 1);
    FloatMatrix C = FloatMatrix::random(pc.M, pc.N, 0, pc.len + 2, -3.0f, 3.0f);
    const FloatMatrix expect = chunkedProduct(A, B, pc.bounds);
    for (const GemmForm& form : gemmForms()) {
      cv::Mat D;
      ASSERT_EQ(form.fn(header(A), header(B), 1.0, cv::Mat(), 0.0, D), 0);
      EXPECT_EQ(firstDifference(D, expect), -1) << form.name << " " << pc.M << "x" << pc.len << "x" << pc.N;
      cv::Mat Dc;
      ASSERT_EQ(form.fn(header(A), header(B), 1.0, header(C), 1.0, Dc), 0);
      EXPECT_EQ(firstDifference(Dc, plus(expect, C)), -1) << form.name << " with C " << pc.M << "x" << pc.len;
    }
    // Tiny outputs are left out, since three elements may happen to round alike under both orders.
    if (pc.bounds.size() > 2 && pc.M * pc.N > 100) {
      // The data tell the chunked sum from the straight one.
      EXPECT_NE(kerneltest::firstDifference(expect, sequentialProduct(A, B)), -1) << pc.len;
    }
  }
}

// alpha 0.5 with beta 1/3: the single pass rounds both scaled terms to single and adds in
// single; the block path adds the scaled C in double and rounds once.
TEST(GemmFloat, AlphaAndBetaHaveTheirPrecisionOnEachPath) {
  const double alpha = 0.5;
  const double beta = 1.0 / 3.0;
  for (int len : {4096, 10001}) {
    FloatMatrix A = FloatMatrix::random(16, len, 0, 3 * len);
    FloatMatrix B = FloatMatrix::random(len, 39, 0, 3 * len + 1);
    FloatMatrix C = FloatMatrix::random(16, 39, 0, 3 * len + 2, -5.0f, 5.0f);
    // 4096 stays on the single pass; 10001 is summed as 23 chunks of 420 and one of 341.
    const FloatMatrix sums = len <= 10000 ? sequentialProduct(A, B) : chunkedProduct(A, B, chunks(23, 420, len));
    FloatMatrix single(16, 39), block(16, 39);
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 39; ++j) {
        const float u = static_cast<float>(alpha * sums.at(i, j));
        single.at(i, j) = u + static_cast<float>(beta * C.at(i, j));
        // The scaled product u is already single on both paths. Here the scaled C stays in double
        // until after the addition, so the sum is rounded once.
        block.at(i, j) = static_cast<float>(static_cast<double>(u) + static_cast<double>(C.at(i, j)) * beta);
      }
    ASSERT_NE(kerneltest::firstDifference(single, block), -1);  // the data tell the two apart
    for (const GemmForm& form : gemmForms()) {
      cv::Mat D;
      ASSERT_EQ(form.fn(header(A), header(B), alpha, header(C), beta, D), 0);
      EXPECT_EQ(firstDifference(D, len <= 10000 ? single : block), -1) << form.name << " len " << len;
      cv::Mat Dn;
      // Beta 0 drops C although a filled one is passed, while alpha still applies, with one
      // rounding to single.
      ASSERT_EQ(form.fn(header(A), header(B), alpha, header(C), 0.0, Dn), 0);
      FloatMatrix scaledOnly = sums;
      for (float& x : scaledOnly.data) x = static_cast<float>(alpha * x);
      EXPECT_EQ(firstDifference(Dn, scaledOnly), -1) << form.name;
    }
  }
}

// One output column: four interleaved partial sums, and a tail grouped by the address of
// its first element of A.
float columnDot(const float* a, const float* b, int len) {
  float p[4] = {0, 0, 0, 0};
  // For len 13, len4 is 12: p[0] takes k = 0, 4 and 8, and k = 12 is the tail.
  const int len4 = len - len % 4;
  for (int k = 0; k < len4; ++k) {
    const float prod = a[k] * b[k];
    p[k % 4] = p[k % 4] + prod;
  }
  // p[0] is kept out of this sum because the tail is added to it first; joining all four before
  // the tail would round differently.
  const float u = (p[1] + p[2]) + p[3];
  float t = p[0];
  std::vector<float> q;
  for (int k = len4; k < len; ++k) q.push_back(a[k] * b[k]);
  // len4 floats are a multiple of 16 bytes, so this is also the alignment of the row's start. The
  // same numbers can thus give different last bits at different addresses.
  const bool paired = reinterpret_cast<std::uintptr_t>(a + len4) % 8 == 0;
  if (q.size() == 1) t = t + q[0];
  if (q.size() == 2) t = paired ? t + (q[0] + q[1]) : (t + q[0]) + q[1];
  // On an unaligned start the first product goes in alone and the pair begins at the next element,
  // which is aligned.
  if (q.size() == 3) t = paired ? (t + (q[0] + q[1])) + q[2] : (t + q[0]) + (q[1] + q[2]);
  return t + u;
}

TEST(GemmFloat, OneOutputColumnGroupsItsSums) {
  // Half the spacing of floats just above 1: 1 + e is a tie and rounds to 1, while 1 + 2 * e is
  // representable.
  const float e = std::ldexp(1.0f, -24);
  for (int len : {2, 3, 5, 6, 7, 8, 9, 13, 128, 10000}) {
    for (int offset : {0, 1}) {  // offset 1: rows of A start 4 bytes past the allocation's alignment
      // The extra column makes room for the offset. With len 6 the rows are 7 floats, or 28 bytes,
      // apart, so their 8-byte alignment alternates and both groupings occur within one product.
      FloatMatrix Abig = FloatMatrix::random(4, len + 1, 0, len + offset);
      if (len == 6)  // a tail of two small terms after a 1: the grouping decides the result
        for (int i = 0; i < 4; ++i) {
          for (int k = 0; k < 7; ++k) Abig.at(i, k) = 0.0f;
          // With B all ones, the 1 lands in p[0] and the two e at k = 4 and 5 form the tail.
          // Paired they give 1 + (e + e) = 1 + 2 * e; one at a time, each is lost to rounding.
          Abig.at(i, offset) = 1.0f;
          Abig.at(i, offset + 4) = e;
          Abig.at(i, offset + 5) = e;
        }
      FloatMatrix B = FloatMatrix::random(len, 1, 0, len + 7);
      if (len == 6)
        for (float& x : B.data) x = 1.0f;
      // A view and not a clone: a clone would get fresh storage and lose the 4-byte shift being
      // tested.
      cv::Mat A = header(Abig)(cv::Rect(offset, 0, len, 4));
      FloatMatrix expect(4, 1);
      for (int i = 0; i < 4; ++i) expect.at(i, 0) = columnDot(A.ptr<float>(i), B.ptr(), len);
      if (len == 6) {  // rows whose tail is 8-byte aligned keep the pair, the others lose it
        for (int i = 0; i < 4; ++i) {
          const bool aligned = reinterpret_cast<std::uintptr_t>(A.ptr<float>(i) + 4) % 8 == 0;
          EXPECT_EQ(expect.at(i, 0), aligned ? 1.0f + 2 * e : 1.0f);
        }
      }
      for (const GemmForm& form : gemmForms()) {
        cv::Mat D;
        ASSERT_EQ(form.fn(A, header(B), 1.0, cv::Mat(), 0.0, D), 0);
        EXPECT_EQ(firstDifference(D, expect), -1) << form.name << " len " << len << " offset " << offset;
      }
    }
  }
}

// A long single column is cut into chunks, each summed in two interleaved sums, the first
// of which starts from the running value.
TEST(GemmFloat, OneOutputColumnInChunks) {
  const int len = 20001;  // chunks 0..8192..16384..20001
  FloatMatrix A = FloatMatrix::random(2, len, 0, 5);
  FloatMatrix B = FloatMatrix::random(len, 1, 0, 6);
  FloatMatrix expect(2, 1);
  const int bounds[] = {0, 8192, 16384, len};
  for (int i = 0; i < 2; ++i) {
    float buffer = 0.0f;
    for (int t = 0; t < 3; ++t) {
      // The running value seeds the first sum of the next chunk and so takes part in its
      // roundings; adding it at the end would give other bits.
      float s0 = t == 0 ? 0.0f : buffer, s1 = 0.0f;
      int k = bounds[t];
      for (; k + 1 < bounds[t + 1]; k += 2) {
        const float p0 = A.at(i, k) * B.at(k, 0);
        const float p1 = A.at(i, k + 1) * B.at(k + 1, 0);
        s0 = s0 + p0;
        s1 = s1 + p1;
      }
      // Only the last chunk has an odd length, 20001 - 16384 = 3617, so one product is left over
      // and goes to s0.
      if (k < bounds[t + 1]) {
        const float p0 = A.at(i, k) * B.at(k, 0);
        s0 = s0 + p0;
      }
      buffer = s0 + s1;
    }
    expect.at(i, 0) = buffer;
  }
  for (const GemmForm& form : gemmForms()) {
    cv::Mat D;
    ASSERT_EQ(form.fn(header(A), header(B), 1.0, cv::Mat(), 0.0, D), 0);
    EXPECT_EQ(firstDifference(D, expect), -1) << form.name;
  }
}

TEST(GemmFloat, InnerLengthOneIsAnOuterProduct) {
  FloatMatrix A = FloatMatrix::random(70, 1, 0, 1);
  FloatMatrix B = FloatMatrix::random(1, 90, 0, 2);
  FloatMatrix C = FloatMatrix::random(70, 90, 0, 3);
  const double alpha = 0.3, beta = 0.7;
  FloatMatrix expect(70, 90);
  for (int i = 0; i < 70; ++i) {
    // Alpha is applied to the element of A and rounded before B comes in. Scaling the finished
    // product, as in the other references, can differ in the last bit.
    const float al = static_cast<float>(alpha * A.at(i, 0));
    for (int j = 0; j < 90; ++j) {
      const float p = al * B.at(0, j);
      expect.at(i, j) = static_cast<float>(static_cast<double>(p) + static_cast<double>(C.at(i, j)) * beta);
    }
  }
  for (const GemmForm& form : gemmForms()) {
    cv::Mat D;
    ASSERT_EQ(form.fn(header(A), header(B), alpha, header(C), beta, D), 0);
    EXPECT_EQ(firstDifference(D, expect), -1) << form.name;
  }
}

// Small square products take the same single pass as any other product.
TEST(GemmFloat, SmallProductsAreTheSequentialSum) {
  // The bounds stay empty because the reference is sequentialProduct, which does not read them.
  for (const ProductCase& s : {ProductCase{2, 2, 2, {}}, ProductCase{3, 3, 3, {}}, ProductCase{4, 4, 4, {}},
                               ProductCase{2, 3, 3, {}}, ProductCase{4, 4, 9, {}}}) {
    FloatMatrix A = FloatMatrix::random(s.M, s.len, 0, s.len);
    FloatMatrix B = FloatMatrix::random(s.len, s.N, 0, s.N);
    FloatMatrix C = FloatMatrix::random(s.M, s.N, 0, 9);
    for (const GemmForm& form : gemmForms()) {
      cv::Mat D;
      ASSERT_EQ(form.fn(header(A), header(B), 1.0, header(C), 1.0, D), 0);
      EXPECT_EQ(firstDifference(D, plus(sequentialProduct(A, B), C)), -1) << form.name << " " << s.M << "x" << s.len;
    }
  }
}

TEST(GemmFloat, BetaZeroOrEmptyCMeansNoC) {
  FloatMatrix A = FloatMatrix::random(16, 300, 0, 1);
  FloatMatrix B = FloatMatrix::random(300, 39, 0, 2);
  const FloatMatrix expect = sequentialProduct(A, B);
  cv::Mat nanC(3, 3, CV_32FC1, cv::Scalar(std::numeric_limits<float>::quiet_NaN()));  // not even M x N
  for (const GemmForm& form : gemmForms()) {
    cv::Mat D;
    // With beta 0, C may be neither checked nor read: its shape would be refused, and 0 * NaN is
    // still NaN.
    ASSERT_EQ(form.fn(header(A), header(B), 1.0, nanC, 0.0, D), 0);
    EXPECT_EQ(firstDifference(D, expect), -1) << form.name;
    cv::Mat D2;
    // An empty C counts as absent even with beta 1.
    ASSERT_EQ(form.fn(header(A), header(B), 1.0, cv::Mat(), 1.0, D2), 0);
    EXPECT_EQ(firstDifference(D2, expect), -1) << form.name;
  }
}

TEST(GemmFloat, EmptyOutputRowsOrColumns) {
  for (const GemmForm& form : gemmForms()) {
    cv::Mat A(0, 128, CV_32FC1), B(128, 64, CV_32FC1, cv::Scalar(1));
    cv::Mat D;
    // No rows or no columns is a success that still gives D its shape and type, whereas an inner
    // length of 0 is refused in the next test.
    ASSERT_EQ(form.fn(A, B, 1.0, cv::Mat(), 0.0, D), 0) << form.name;
    EXPECT_EQ(D.rows, 0);
    EXPECT_EQ(D.type(), CV_32FC1);
    cv::Mat A2(5, 128, CV_32FC1, cv::Scalar(1)), B2(128, 0, CV_32FC1);
    ASSERT_EQ(form.fn(A2, B2, 1.0, cv::Mat(), 0.0, D), 0) << form.name;
    EXPECT_EQ(D.rows, 5);
    EXPECT_EQ(D.cols, 0);
  }
}

TEST(GemmFloat, RejectsMismatchesAndLeavesDAlone) {
  const cv::Mat A(4, 6, CV_32FC1, cv::Scalar(1)), B(6, 5, CV_32FC1, cv::Scalar(2));
  const cv::Mat C(4, 5, CV_32FC1, cv::Scalar(3));
  struct Case {
    const char* what;
    cv::Mat A, B, C;
    // The cases with a bad C pass beta 1, because with beta 0 it would be ignored and the call
    // would succeed.
    double beta;
  };
  const Case cases[] = {
      {"inner sizes differ", A, cv::Mat(7, 5, CV_32FC1, cv::Scalar(2)), cv::Mat(), 0.0},
      {"inner length 0", cv::Mat(4, 0, CV_32FC1), cv::Mat(0, 5, CV_32FC1), cv::Mat(), 0.0},
      {"no operands", cv::Mat(), cv::Mat(), cv::Mat(), 0.0},
      {"C of another shape", A, B, cv::Mat(5, 4, CV_32FC1, cv::Scalar(3)), 1.0},
      {"C of another type", A, B, cv::Mat(4, 5, CV_64FC1, cv::Scalar(3)), 1.0},
      {"A of double", cv::Mat(4, 6, CV_64FC1, cv::Scalar(1)), B, cv::Mat(), 0.0},
      {"B of two channels", A, cv::Mat(6, 5, CV_32FC2, cv::Scalar(1, 1)), C, 1.0},
  };
  for (const Case& c : cases)
    for (const GemmForm& form : gemmForms()) {
      // Neither the shape nor the type fits a product, so allocating the output before checking
      // the operands would show in the pointer, the type or the values.
      cv::Mat D(2, 2, CV_8UC1, cv::Scalar(9));
      const uchar* before = D.data;
      EXPECT_EQ(form.fn(c.A, c.B, 1.0, c.C, c.beta, D), -1) << form.name << ": " << c.what;
      EXPECT_EQ(D.data, before) << c.what;
      EXPECT_EQ(D.type(), CV_8UC1) << c.what;
      EXPECT_EQ(cv::countNonZero(D != 9), 0) << c.what;
    }
}

TEST(GemmFloat, OutputSharingAnOperandIsComputedThroughATemporary) {
  FloatMatrix A = FloatMatrix::random(70, 70, 0, 1);
  FloatMatrix B = FloatMatrix::random(70, 70, 0, 2);
  FloatMatrix C = FloatMatrix::random(70, 70, 0, 3);
  const FloatMatrix expect = plus(sequentialProduct(A, B), C);
  for (const GemmForm& form : gemmForms()) {
    for (int which = 0; which < 3; ++which) {
      // Cloned anew for each run, because the result overwrites one of the operands.
      cv::Mat a = header(A).clone(), b = header(B).clone(), c = header(C).clone();
      // Copying a cv::Mat shares its buffer. All operands are 70 x 70, so D2 already has the right
      // shape and its buffer can stay. Writing into it directly would destroy elements that later
      // sums still need.
      cv::Mat D2 = which == 0 ? a : which == 1 ? b : c;
      const uchar* before = D2.data;
      ASSERT_EQ(form.fn(a, b, 1.0, c, 1.0, D2), 0);
      EXPECT_EQ(D2.data, before) << "the shared buffer itself receives the result";
      EXPECT_EQ(firstDifference(D2, expect), -1) << form.name << " operand " << which;
    }
  }
}

TEST(GemmFloat, ReusesAnOutputOfTheRightShape) {
  FloatMatrix A = FloatMatrix::random(16, 500, 0, 1);
  FloatMatrix B = FloatMatrix::random(500, 39, 0, 2);
  for (const GemmForm& form : gemmForms()) {
    cv::Mat big(20, 39, CV_32FC1, cv::Scalar(-100));
    // Rows 2 to 17, exactly the 16 x 39 floats of the result, so D must keep this memory. The rows
    // above and below hold -100 to reveal stray writes.
    cv::Mat D = big.rowRange(2, 18);
    ASSERT_EQ(form.fn(header(A), header(B), 1.0, cv::Mat(), 0.0, D), 0);
    EXPECT_EQ(D.data, big.ptr(2));
    EXPECT_EQ(firstDifference(big.rowRange(2, 18), sequentialProduct(A, B)), -1) << form.name;
    EXPECT_EQ(cv::countNonZero(big.rowRange(0, 2) != -100), 0);
    EXPECT_EQ(cv::countNonZero(big.rowRange(18, 20) != -100), 0);
  }
}

#if PELLUCOR_HAVE_VECTOR
TEST(GemmFloat, VectorFormEqualsPortableForm) {
  // The two forms are compared with each other and not with a reference, so no bounds are given.
  const ProductCase shapes[] = {{3400, 128, 64, {}}, {16, 20480, 39, {}}, {1, 20480, 3, {}},
                                {130, 129, 131, {}}, {7, 11, 1, {}},     {300, 2, 5, {}}};
  for (const ProductCase& s : shapes) {
    FloatMatrix A = FloatMatrix::random(s.M, s.len, 0, s.M, -50.0f, 50.0f);
    FloatMatrix B = FloatMatrix::random(s.len, s.N, 0, s.N, -50.0f, 50.0f);
    FloatMatrix C = FloatMatrix::random(s.M, s.N, 0, 3, -50.0f, 50.0f);
    EXPECT_TRUE(testsupport::matFormsAgree(
        gemmFloat_vector, gemmFloat_portable,
        [&](GemmFn form) {
          cv::Mat D;
          EXPECT_EQ(form(header(A), header(B), 1.0, header(C), 1.0, D), 0);
          return std::vector<cv::Mat>{D};
        },
        testsupport::shapeOf("M", s.M, "len", s.len, "N", s.N)));
  }
}
#endif

}  // namespace
