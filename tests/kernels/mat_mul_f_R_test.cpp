/*
 * Checks mat_mul_f_R and its forms bit for bit against the sequential sum, which starts from +0
 * and adds rounded products in ascending k. The tests go from whole products, with padded rows to
 * reveal stray writes, down to the table kernels, which add up to four k into an accumulator for a
 * tile of at most 4 x 4 and then store it. A tile therefore has to be zeroed, multiplied chunk by
 * chunk in order, and stored last. The 4 x 4 x 4 product is held to a rule of its own for the sign
 * of zero.
 */
#include "kernels/mat_mul_f_R.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernels/float_matrix.h"
#include "support/forms_tester.h"

namespace {

using kerneltest::bitsOf;
using kerneltest::firstDifference;
using kerneltest::FloatMatrix;
using kerneltest::sequentialProduct;

using MatMulFn = void (*)(float*, float*, float*, int, int, int, int, int, int);

struct ProductForm {
  const char* name;
  MatMulFn fn;
};

// The vector form is listed only where PELLUCOR_HAVE_VECTOR is set; the other two are tested on
// any build.
const std::vector<ProductForm>& productForms() {
  static const std::vector<ProductForm> forms = {
      {"public", mat_mul_f_R},
      {"portable", mat_mul_f_R_portable},
#if PELLUCOR_HAVE_VECTOR
      {"vector", mat_mul_f_R_vector},
#endif
  };
  return forms;
}

// Runs fn on A . B into a C whose rows are padded and which starts out as garbage.
FloatMatrix runProduct(MatMulFn fn, FloatMatrix& A, FloatMatrix& B, int padC) {
  FloatMatrix C = FloatMatrix::random(A.rows, B.cols, padC, 991, -1e6f, 1e6f);
  // The output comes first, then the operands, the sizes M, K, N, and the strides of C, A and B,
  // counted in floats.
  fn(C.ptr(), A.ptr(), B.ptr(), A.rows, A.cols, B.cols, C.stride, A.stride, B.stride);
  return C;
}

// The reference has no padding while C may have some. firstDifference goes by row and column, so
// the strides need not match.
void expectSequentialSums(int M, int K, int N, int padA, int padB, int padC, uint32_t seed) {
  FloatMatrix A = FloatMatrix::random(M, K, padA, seed);
  FloatMatrix B = FloatMatrix::random(K, N, padB, seed + 1);
  const FloatMatrix expect = sequentialProduct(A, B);
  for (const ProductForm& form : productForms()) {
    FloatMatrix C = runProduct(form.fn, A, B, padC);
    EXPECT_EQ(firstDifference(C, expect), -1)
        << form.name << " M=" << M << " K=" << K << " N=" << N;
    EXPECT_TRUE(C.paddingUntouched()) << form.name << " M=" << M << " K=" << K << " N=" << N;
  }
}

TEST(MatMulFR, EveryShapeUpToNineIsTheSequentialSum) {
  // The padding of A varies from 1 to 3 and that of B and C is fixed above 0, so no stride here
  // equals its row width.
  for (int M = 1; M <= 9; ++M)
    for (int K = 1; K <= 9; ++K)
      for (int N = 1; N <= 9; ++N) expectSequentialSums(M, K, N, 1 + K % 3, 2, 3, 100 * M + 10 * K + N);
}

struct Shape {
  int M, K, N;
};

TEST(MatMulFR, PipelineShapesAreTheSequentialSum) {
  // The sizes leave remainders as well as full tiles: 39 columns are nine fours and a three, 65
  // rows are sixteen fours and a one, and 10001 products are 2500 fours and a single one.
  const Shape shapes[] = {
      {1, 128, 64},    {63, 128, 64},   {64, 128, 64},   {65, 128, 64},   {1000, 128, 64},
      {16, 4096, 39},  {16, 10000, 39}, {16, 10001, 39}, {16, 20160, 39}, {16, 20480, 39},
      {1, 4096, 3},    {1, 10001, 3},   {1, 20480, 3},   {5, 7, 39},
  };
  for (const Shape& s : shapes) expectSequentialSums(s.M, s.K, s.N, 3, 5, 2, s.M + s.K + s.N);
}

TEST(MatMulFR, ContiguousAndStridedFourByFourAgree) {
  FloatMatrix A = FloatMatrix::random(4, 4, 0, 5);
  FloatMatrix B = FloatMatrix::random(4, 4, 0, 6);
  // Same seeds as A and B. The padding does not change how many numbers are drawn, so the values
  // are equal and only the strides differ.
  FloatMatrix As = FloatMatrix::random(4, 4, 3, 5);
  FloatMatrix Bs = FloatMatrix::random(4, 4, 1, 6);
  for (const ProductForm& form : productForms()) {
    FloatMatrix C = runProduct(form.fn, A, B, 0);
    FloatMatrix Cs = runProduct(form.fn, As, Bs, 2);
    EXPECT_EQ(firstDifference(C, sequentialProduct(A, B)), -1) << form.name;
    EXPECT_EQ(firstDifference(C, Cs), -1) << form.name;
    EXPECT_TRUE(Cs.paddingUntouched()) << form.name;
  }
}

// 1 + 2^-24 ties to even and loses the 2^-24; any regrouping of the two small terms, or a
// double sum, keeps them.
TEST(MatMulFR, TiesToEvenAreLostInTheSequentialSum) {
  float A[3] = {1.0f, std::ldexp(1.0f, -24), std::ldexp(1.0f, -24)};
  float B[3] = {1.0f, 1.0f, 1.0f};
  for (const ProductForm& form : productForms()) {
    // A kernel that added to C instead of overwriting it would carry the -7 into the result.
    float C = -7.0f;
    form.fn(&C, A, B, 1, 3, 1, 1, 3, 1);
    EXPECT_EQ(C, 1.0f) << form.name;
  }
}

// K = 6 is a 4-chunk then a 2-chunk: running the short chunk first would sum the small
// terms before the 1 and give 1 + 2^-23.
TEST(MatMulFR, ShortChunkComesLast) {
  const float e = std::ldexp(1.0f, -24);
  // Five rows and 39 columns leave a tile of one row and a tile of three columns, so the order of
  // chunks is checked in short tiles too.
  FloatMatrix A(5, 6), B(6, 39);
  for (int i = 0; i < 5; ++i) {
    A.at(i, 0) = 1.0f;
    for (int k = 1; k < 6; ++k) A.at(i, k) = e;
  }
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < 39; ++j) B.at(k, j) = 1.0f;
  for (const ProductForm& form : productForms()) {
    FloatMatrix C = runProduct(form.fn, A, B, 1);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 39; ++j) ASSERT_EQ(C.at(i, j), 1.0f) << form.name << " " << i << "," << j;
  }
}

// The contiguous 4 x 4 product starts from the first product; the tile path starts from +0.
TEST(MatMulFR, FourByFourKeepsNegativeZero) {
  // Each product is -1 * 0 = -0. Adding -0 to -0 keeps the sign, whereas +0 + -0 is +0, so the
  // sign of the result shows what the sum started from.
  FloatMatrix A(4, 5), B(5, 4);
  for (float& x : A.data) x = -1.0f;
  for (float& x : B.data) x = 0.0f;
  for (const ProductForm& form : productForms()) {
    FloatMatrix C4(4, 4), C5(4, 4);
    // Uses only the first four of the five k, so the rows of A are 5 floats apart. The call below
    // runs over all five and leaves the 4 x 4 x 4 case.
    form.fn(C4.ptr(), A.ptr(), B.ptr(), 4, 4, 4, C4.stride, A.stride, B.stride);
    form.fn(C5.ptr(), A.ptr(), B.ptr(), 4, 5, 4, C5.stride, A.stride, B.stride);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(bitsOf(C4.at(i, j)), 0x80000000u) << form.name;
        EXPECT_EQ(bitsOf(C5.at(i, j)), 0u) << form.name;
      }
  }
  using F4 = void (*)(float*, float*, float*);
  // The same rule for the functions that take no strides and work on 16 adjacent floats each.
  for (F4 fn : std::vector<F4>{mat_mul_f4_neon, mat_mul_f4_neon_portable}) {
    float a[16], b[16], c[16];
    for (float& x : a) x = -2.0f;
    for (float& x : b) x = 0.0f;
    fn(c, a, b);
    for (float x : c) EXPECT_EQ(bitsOf(x), 0x80000000u);
  }
}

TEST(MatMulFR, SingleTileWritesNoMessage) {
  // A 2 x 1 output over three k fits into one tile and one chunk.
  FloatMatrix A = FloatMatrix::random(2, 3, 1, 8);
  FloatMatrix B = FloatMatrix::random(3, 1, 2, 9);
  for (const ProductForm& form : productForms()) {
    testing::internal::CaptureStdout();
    FloatMatrix C = runProduct(form.fn, A, B, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << form.name;
    EXPECT_EQ(firstDifference(C, sequentialProduct(A, B)), -1) << form.name;
    EXPECT_TRUE(C.paddingUntouched()) << form.name;
  }
}

TEST(MatMulFR, EmptySizes) {
  struct Case {
    int M, K, N;
    bool zeros;  // true: the M x N block becomes +0; false: nothing is written
  };
  // Without rows or columns nothing may be written. With both present but K at 0 or below, the sum
  // is empty and the block becomes +0, so {3, -2, 9} clears the first three rows.
  const Case cases[] = {{0, 5, 5, false}, {5, 5, 0, false}, {-1, 3, 3, false}, {3, 3, 0, false},
                        {6, 0, 7, true},  {2, 0, 3, true},  {3, -2, 9, true}};
  for (const Case& c : cases)
    for (const ProductForm& form : productForms()) {
      FloatMatrix A = FloatMatrix::random(9, 9, 0, 1);
      FloatMatrix B = FloatMatrix::random(9, 9, 0, 2);
      // Filled with the sentinel throughout, so that an element left alone can be told from one
      // set to zero.
      FloatMatrix C(9, 9);
      form.fn(C.ptr(), A.ptr(), B.ptr(), c.M, c.K, c.N, C.stride, A.stride, B.stride);
      for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
          const bool inside = i < c.M && j < c.N;
          if (inside && c.zeros)
            EXPECT_EQ(bitsOf(C.at(i, j)), 0u) << form.name << " " << c.M << "," << c.K << "," << c.N;
          else
            EXPECT_EQ(bitsOf(C.at(i, j)), kerneltest::kSentinelBits)
                << form.name << " " << c.M << "," << c.K << "," << c.N;
        }
    }
}

// Each table entry computes its own shape into the accumulator, and the store entry writes
// exactly its rows and columns.
template <class Acc>
void expectTablesComputeTheirShapes(const MatMulMulKernelOf<Acc>* mul, const MatMulStrKernelOf<Acc>* str,
                                    void (*zero)(Acc&), const char* name) {
  for (int m = 1; m <= 4; ++m)
    for (int n = 1; n <= 4; ++n)
      for (int k = 1; k <= 4; ++k) {
        FloatMatrix A = FloatMatrix::random(m, k, 2, 10 * m + k);
        FloatMatrix B = FloatMatrix::random(k, n, 1, 10 * n + k);
        FloatMatrix C(m, n, 3);
        Acc acc;
        // The multiply kernels add to what the accumulator already holds, so it has to start from
        // +0.
        zero(acc);
        // The index runs over rows, then columns, then k: 2 x 1 x 3 sits at 16 * 1 + 4 * 0 + 2 =
        // 18.
        ASSERT_NE(mul[16 * (m - 1) + 4 * (n - 1) + (k - 1)], nullptr);
        ASSERT_NE(str[4 * (m - 1) + (n - 1)], nullptr);
        // The kernels take strides in bytes, unlike mat_mul_f_R, which counts floats; a row of 3
        // with padding 2 is passed as 20.
        mul[16 * (m - 1) + 4 * (n - 1) + (k - 1)](acc, A.ptr(), B.ptr(), A.stride * 4, B.stride * 4);
        str[4 * (m - 1) + (n - 1)](acc, C.ptr(), C.stride * 4);
        EXPECT_EQ(firstDifference(C, sequentialProduct(A, B)), -1) << name << " " << m << n << k;
        EXPECT_TRUE(C.paddingUntouched()) << name << " " << m << n << k;
      }
}

void zeroPortable(MatMulAccPortable& acc) {
  for (auto& row : acc.v)
    for (float& x : row) x = 0.0f;
}

TEST(MatMulFR, TablesHoldEveryShape) {
  expectTablesComputeTheirShapes<MatMulAccPortable>(mat_mul_f_mul_table_portable,
                                                    mat_mul_f_str_table_portable, zeroPortable,
                                                    "portable");
#if PELLUCOR_HAVE_VECTOR
  expectTablesComputeTheirShapes<MatMulAccVector>(
      mat_mul_f_mul_table_vector, mat_mul_f_str_table_vector,
      [](MatMulAccVector& acc) {
        for (auto& r : acc.r) r = vdupq_n_f32(0.0f);
      },
      "vector");
#endif
}

TEST(MatMulFR, NamedMembersSitAtTheirIndex) {
  // Ties the named functions to the index formula, so a reordered table fails here by name. In the
  // store table 2 x 1 is 4 * 1 + 0 = 4.
  EXPECT_EQ(mat_mul_f_mul_table[0], &mat_mul_f_mul1x1x1_neon);
  EXPECT_EQ(mat_mul_f_mul_table[18], &mat_mul_f_mul2x1x3_neon);
  EXPECT_EQ(mat_mul_f_mul_table[16 * 3 + 0 + 3], &mat_mul_f_mul4x1x4_neon);
  EXPECT_EQ(mat_mul_f_mul_table[63], &mat_mul_f_mul4x4x4_neon);
  EXPECT_EQ(mat_mul_f_str_table[4], &mat_mul_f_str2x1_neon);
  EXPECT_EQ(mat_mul_f_str_table[15], &mat_mul_f_str4x4_neon);
}

// The accumulator carries over between multiply calls: two 4-chunks then a 3-chunk equal
// the sequential sum over all eleven k.
TEST(MatMulFR, AccumulatorCarriesAcrossMemberCalls) {
  FloatMatrix A = FloatMatrix::random(4, 11, 0, 40);
  FloatMatrix B = FloatMatrix::random(11, 1, 0, 41);
  MatMulTileAcc acc;
  mat_mul_f_mul_table[0](acc, A.ptr(), B.ptr(), 44, 4);  // overwritten below: any state
#if PELLUCOR_HAVE_VECTOR
  for (auto& r : acc.r) r = vdupq_n_f32(0.0f);
#else
  zeroPortable(acc);
#endif
  // The strides are 11 * 4 = 44 bytes for A and 4 for B. Between calls A moves on by four columns
  // and B by four rows, which is +4 floats for both because B is one float wide.
  mat_mul_f_mul4x1x4_neon(acc, A.ptr(), B.ptr(), 44, 4);
  mat_mul_f_mul4x1x4_neon(acc, A.ptr() + 4, B.ptr() + 4, 44, 4);
  mat_mul_f_mul4x1x3_neon(acc, A.ptr() + 8, B.ptr() + 8, 44, 4);
  FloatMatrix C(4, 1, 2);
  // Stores once, after the last chunk; until then the partial sums live only in the accumulator.
  mat_mul_f_str4x1_neon(acc, C.ptr(), C.stride * 4);
  EXPECT_EQ(firstDifference(C, sequentialProduct(A, B)), -1);
  EXPECT_TRUE(C.paddingUntouched());
}

#if PELLUCOR_HAVE_VECTOR
TEST(MatMulFR, VectorFormEqualsPortableForm) {
  using testsupport::formsAgree;
  // The fixed seed makes a failing shape come back on the next run.
  std::mt19937 gen(77);
  for (int trial = 0; trial < 300; ++trial) {
    const int M = 1 + static_cast<int>(gen() % 37);
    const int K = 1 + static_cast<int>(gen() % 70);
    const int N = 1 + static_cast<int>(gen() % 45);
    FloatMatrix A = FloatMatrix::random(M, K, static_cast<int>(gen() % 4), gen(), -100.0f, 100.0f);
    FloatMatrix B = FloatMatrix::random(K, N, static_cast<int>(gen() % 4), gen(), -100.0f, 100.0f);
    const int padC = static_cast<int>(gen() % 4);
    // The last argument below marks the floats that must stay unwritten. With N = 5 and padC = 2,
    // ldc is 7: index 11 is column 4 and belongs to the product, index 12 is column 5 and is
    // padding.
    const int ldc = N + padC;
    // The padding after each row of C is never written.
    ASSERT_TRUE(formsAgree<float>(
        static_cast<size_t>(M) * ldc, mat_mul_f_R_vector, mat_mul_f_R_portable,
        [&](MatMulFn form, float* C) { form(C, A.ptr(), B.ptr(), M, K, N, ldc, A.stride, B.stride); },
        testsupport::shapeOf("M", M, "K", K, "N", N, "padding of C", padC),
        [&](size_t i) { return static_cast<int>(i % ldc) >= N; }));
  }
  for (int s = 0; s < 2; ++s) {
    // Sized for the widest strides used below, four rows of 7 and of 6 floats; the contiguous
    // round reads only the first 16 of each.
    float a[4 * 7], b[4 * 6];
    std::vector<float> ra = testsupport::randomFloats(28, 5 + s, -9.0f, 9.0f);
    std::vector<float> rb = testsupport::randomFloats(24, 6 + s, -9.0f, 9.0f);
    std::copy(ra.begin(), ra.end(), a);
    std::copy(rb.begin(), rb.end(), b);
    // The first round is contiguous. The second gives C, A and B three different strides, so
    // swapping two of them changes the result.
    const int ldc = s ? 5 : 4, lda = s ? 7 : 4, ldb = s ? 6 : 4;
    // 4 x 4 outputs at row stride ldc in 20 floats: the rest is never written.
    EXPECT_TRUE(formsAgree<float>(
        20, mat_mul_f4_R_neon_vector, mat_mul_f4_R_neon_portable,
        [&](auto form, float* c) { form(c, a, b, ldc, lda, ldb); },
        testsupport::shapeOf("ldc", ldc, "lda", lda, "ldb", ldb),
        [&](size_t i) { return i % ldc >= 4 || i >= 4u * ldc; }));
  }
}
#endif

}  // namespace
