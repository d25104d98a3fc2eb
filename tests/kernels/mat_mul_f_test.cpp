/*
 * Checks float matrix products bit for bit, because the order of float additions decides the last
 * bits. Two scalar references spell out that order for the matrix-vector products; run() calls a
 * form on copies of the inputs and sameBits() compares the outputs. Tables of forms send the same
 * cases through the public, portable and, where built, vector functions. Further cases pin down
 * which product a given shape is handed to, and the last test compares vector with portable forms
 * on random shapes.
 */
#include "kernels/mat_mul_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kernels/float_matrix.h"
#include "kernels/mat_mul_f_R.h"
#include "support/forms_tester.h"

namespace {

using kerneltest::bitsOf;
using kerneltest::FloatMatrix;

using MatVecFn = void (*)(float*, float*, float*, int, int);
using ProductFn = void (*)(float*, float*, float*, int, int, int);

// Half the gap between 1.0f and the next float up. 1 + kE is a tie that rounds to even, back to 1,
// while -1 + kE is exact, so a sum with kE in it shows the order of its additions.
const float kE = std::ldexp(1.0f, -24);

// The stated grouping of the block-of-16 matrix-vector product.
std::vector<float> colReference(const std::vector<float>& A, const std::vector<float>& B, int M, int K) {
  std::vector<float> C(M);
  // K = 50 gives 48: three blocks of 16, then columns 48 and 49 one at a time.
  const int K16 = K - K % 16;
  for (int k0 = 0; k0 < K16; k0 += 16)
    for (int r = 0; r < M; ++r) {
      float p[4];
      // The first four products are stored, not added to zero: 0 + -0 is +0 and would lose the
      // sign of a negative zero.
      for (int m = 0; m < 4; ++m) p[m] = A[r * K + k0 + m] * B[k0 + m];
      for (int t = 1; t < 4; ++t)
        for (int m = 0; m < 4; ++m) {
          // The grouping rounds the product to float and then rounds the sum; a fused multiply-add
          // rounds once and can give other bits.
          const float q = A[r * K + k0 + 4 * t + m] * B[k0 + 4 * t + m];
          p[m] = p[m] + q;
        }
      // The row left over when M is odd folds its four partial sums in another order than the
      // rest. With M = 7 that is row 6.
      const bool single = M % 2 == 1 && r == M - 1;
      const float v = single ? (p[0] + p[2]) + (p[1] + p[3]) : (p[0] + p[1]) + (p[2] + p[3]);
      C[r] = k0 == 0 ? v : v + C[r];
    }
  for (int k = K16; k < K; ++k)
    for (int r = 0; r < M; ++r) {
      const float q = A[r * K + k] * B[k];
      // k is 0 here only when K < 16; there is no block sum yet, so the first product starts the
      // row. With K = 0 no loop writes and C keeps its zeros.
      C[r] = k == 0 ? q : C[r] + q;
    }
  return C;
}

// The stated grouping of the row-by-row matrix-vector product.
std::vector<float> rowReference(const std::vector<float>& A, const std::vector<float>& B, int M, int K) {
  std::vector<float> C(M);
  const int K16 = K - K % 16;
  for (int r = 0; r < M; ++r) {
    const float* a = &A[r * K];
    float lane[2][4] = {};  // groups of four use lane[0] only
    // Rows in complete groups of four. M = 7 has rows 0 to 3 inside and rows 4 to 6 outside, and
    // the two kinds add in different orders.
    const bool inGroup = r < M - M % 4;
    for (int k = 0; k < K16; ++k) {
      const float q = a[k] * B[k];
      // Outside a group, runs of four alternate between two accumulators: k = 0..3 and 8..11 go to
      // lane[0], k = 4..7 and 12..15 to lane[1].
      const int which = inGroup ? 0 : (k % 16) / 4 % 2;
      lane[which][k % 4] = lane[which][k % 4] + q;
    }
    float w[4];
    for (int l = 0; l < 4; ++l) w[l] = inGroup ? lane[0][l] : lane[0][l] + lane[1][l];
    const float v = (w[0] + w[2]) + (w[1] + w[3]);
    float t[2] = {0.0f, 0.0f};
    for (int k = K16; k < K; ++k) {
      const bool unpairedLast = (k - K16) % 2 == 0 && k == K - 1;
      const float q = a[k] * B[k];
      // Tail products alternate between two sums. K = 19 puts k = 16 and 18 in t[0] and k = 17 in
      // t[1].
      const int l = unpairedLast ? 0 : (k - K16) % 2;
      t[l] = t[l] + q;
    }
    // The tail joins the block sum in two ways: a grouped row adds t[0] + t[1] as one value,
    // another row adds t[1] first and t[0] last. Merging the branches would change the rounding.
    if (inGroup)
      C[r] = K16 < K ? v + (t[0] + t[1]) : v;
    else
      C[r] = (t[1] + v) + t[0];
  }
  return C;
}

// A and B are taken by value because the forms want non-const pointers. C starts out as sentinels,
// not zeros, and has two extra floats, the first of which must survive the call.
std::vector<float> run(MatVecFn fn, std::vector<float> A, std::vector<float> B, int M, int K) {
  std::vector<float> C(M + 2, kerneltest::floatOf(kerneltest::kSentinelBits));
  fn(C.data(), A.data(), B.data(), M, K);
  // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function with a result
  // cannot do.
  EXPECT_EQ(bitsOf(C[M]), kerneltest::kSentinelBits);
  C.resize(M);
  return C;
}

// Compares bits because == would accept +0 for -0 and would reject two identical NaNs.
bool sameBits(const std::vector<float>& x, const std::vector<float>& y) {
  if (x.size() != y.size()) return false;
  for (size_t n = 0; n < x.size(); ++n)
    if (bitsOf(x[n]) != bitsOf(y[n])) return false;
  return true;
}

struct MatVecForm {
  const char* name;
  MatVecFn col, row;
};

// Built on the first call and then shared. A form added here goes through each test that loops
// over this table.
const std::vector<MatVecForm>& matVecForms() {
  static const std::vector<MatVecForm> forms = {
      {"public", mat_mul_f_sub_neon_col, mat_mul_f_sub_neon_row},
      {"portable", mat_mul_f_sub_neon_col_portable, mat_mul_f_sub_neon_row_portable},
#if PELLUCOR_HAVE_VECTOR
      {"vector", mat_mul_f_sub_neon_col_vector, mat_mul_f_sub_neon_row_vector},
#endif
  };
  return forms;
}

TEST(MatMulF, MatrixVectorProductsFollowTheirGrouping) {
  // M up to 9 gives zero to two groups of four with different remainders; K up to 50 gives zero to
  // three blocks of 16, with tails of each length from 0 to 15.
  for (int M = 1; M <= 9; ++M)
    for (int K = 1; K <= 50; ++K) {
      const std::vector<float> A = testsupport::randomFloats(M * K, 31 * M + K);
      const std::vector<float> B = testsupport::randomFloats(K, 7 * K);
      for (const MatVecForm& f : matVecForms()) {
        EXPECT_TRUE(sameBits(run(f.col, A, B, M, K), colReference(A, B, M, K))) << f.name << " col " << M << "x" << K;
        EXPECT_TRUE(sameBits(run(f.row, A, B, M, K), rowReference(A, B, M, K))) << f.name << " row " << M << "x" << K;
      }
    }
}

// K = 16, M = 7: a group of four, a pair and a single row. Partial sums (1, e, -1, e) give
// e as (P0 + P1) + (P2 + P3) and 2e as (P0 + P2) + (P1 + P3).
TEST(MatMulF, BlockOfSixteenGroupsTheLastOddRowApart) {
  // B is all ones, so the products are the entries of A; the rest of each row is zero, so the four
  // partial sums are the row's first four entries.
  std::vector<float> A(7 * 16, 0.0f), B(16, 1.0f);
  for (int r = 0; r < 7; ++r) {
    A[r * 16 + 0] = 1.0f;
    A[r * 16 + 1] = kE;
    A[r * 16 + 2] = -1.0f;
    A[r * 16 + 3] = kE;
  }
  for (const MatVecForm& f : matVecForms()) {
    const std::vector<float> C = run(f.col, A, B, 7, 16);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(C[r], kE) << f.name << " row " << r;
    // Row 6 gives (1 - 1) + (e + e) = 2e. In the rows above, 1 + e ties back to 1 and -1 + e is
    // exact, so their sum is e.
    EXPECT_EQ(C[6], 2 * kE) << f.name;
  }
}

// K = 3: the first product, then the others one at a time (so negative zeros stay).
TEST(MatMulF, ShortInnerLengthStartsFromTheFirstProduct) {
  std::vector<float> A = {kE, 1.0f, kE, -1.0f, -1.0f, -1.0f};
  std::vector<float> B = {1.0f, 1.0f, 1.0f};
  std::vector<float> Bz = {0.0f, 0.0f, 0.0f};
  for (const MatVecForm& f : matVecForms()) {
    const std::vector<float> C = run(f.col, A, B, 2, 3);
    EXPECT_EQ(C[0], 1.0f) << f.name;  // each e meets the 1 alone and ties to even; (e + e) + 1 would keep them
    const std::vector<float> Cz = run(f.col, A, Bz, 2, 3);
    // -1 * 0 is -0, and -0 + -0 stays -0. An accumulator starting at +0 would end at +0 instead.
    EXPECT_EQ(bitsOf(Cz[1]), 0x80000000u) << f.name;
  }
}

TEST(MatMulF, MatrixVectorProductsOfEmptySizes) {
  for (const MatVecForm& f : matVecForms())
    for (MatVecFn fn : {f.col, f.row}) {
      std::vector<float> A(4, 1.0f), B(4, 1.0f), C(4, 5.0f);
      // With no rows nothing may be written, so the 5 stays.
      fn(C.data(), A.data(), B.data(), 0, 4);
      EXPECT_EQ(C[0], 5.0f) << f.name;
      fn(C.data(), A.data(), B.data(), 3, 0);
      // With K = 0 the sums are empty, and the M outputs must still be written. The OR is zero
      // only if all three are +0, replacing the 5s.
      EXPECT_EQ(bitsOf(C[0]) | bitsOf(C[1]) | bitsOf(C[2]), 0u) << f.name;
      EXPECT_EQ(C[3], 5.0f) << f.name;
    }
}

// One build's whole set of functions, so that mat_mul_f is compared with the row, column and tile
// products of the same form.
struct ProductForm {
  const char* name;
  ProductFn matMulF, blk;
  MatVecFn col, row;
  // The last three ints are passed below as the row lengths of C, A and B, in that order.
  void (*tiles)(float*, float*, float*, int, int, int, int, int, int);
};

const std::vector<ProductForm>& productForms() {
  static const std::vector<ProductForm> forms = {
      {"public", mat_mul_f, mat_mul_f_blk4x4_neon, mat_mul_f_sub_neon_col, mat_mul_f_sub_neon_row, mat_mul_f_R},
      {"portable", mat_mul_f_portable, mat_mul_f_blk4x4_neon_portable, mat_mul_f_sub_neon_col_portable,
       mat_mul_f_sub_neon_row_portable, mat_mul_f_R_portable},
#if PELLUCOR_HAVE_VECTOR
      {"vector", mat_mul_f_vector, mat_mul_f_blk4x4_neon_vector, mat_mul_f_sub_neon_col_vector,
       mat_mul_f_sub_neon_row_vector, mat_mul_f_R_vector},
#endif
  };
  return forms;
}

// The values index byPath and distinct, so their order must match the order in which the test
// fills byPath.
enum class Path { Row, Col, Tile };

// Data on which the three paths give different bits for some element: a sum of e, 1, e
// (ties lost or kept by the grouping) and products that are all negative zero.
std::vector<std::vector<float>> telltaleRows(int K) {
  std::vector<float> small(K, 0.0f);
  // Needs K >= 3. With B all ones and K = 3, the column product computes (e + 1) + e = 1, as both
  // ties are lost; the row product adds e + e first and gets 1 + 2e, the next float after 1.
  small[0] = kE;
  small[1] = 1.0f;
  small[2] = kE;
  return {small, std::vector<float>(K, -1.0f)};
}

TEST(MatMulF, OneColumnChoosesItsPath) {
  struct Case {
    int M, K;
    Path path;
  };
  // The three shapes with M == K do not share a path: 8x8 takes the column product, 3x3 and 4x4
  // the tiles. Shapes with M > K take the row product.
  const Case cases[] = {{5, 3, Path::Row}, {3, 5, Path::Col}, {3, 3, Path::Tile},
                        {9, 8, Path::Row}, {8, 8, Path::Col}, {4, 4, Path::Tile}};
  for (const Case& c : cases)
    for (const ProductForm& f : productForms()) {
      bool distinct[3] = {false, false, false};
      for (const std::vector<float>& row : telltaleRows(c.K)) {
        std::vector<float> A;
        for (int r = 0; r < c.M; ++r) A.insert(A.end(), row.begin(), row.end());
        // The row of -1s is recognised by its first value and gets a B of zeros, making each
        // product -0; the other row gets ones, so its values reach the sum unchanged.
        std::vector<float> B(c.K, row[0] == -1.0f ? 0.0f : 1.0f);
        std::vector<float> byPath[3];
        byPath[0] = run(f.row, A, B, c.M, c.K);
        byPath[1] = run(f.col, A, B, c.M, c.K);
        byPath[2].assign(c.M, 0.0f);
        f.tiles(byPath[2].data(), A.data(), B.data(), c.M, c.K, 1, 1, c.K, 1);
        std::vector<float> C(c.M);
        f.matMulF(C.data(), A.data(), B.data(), c.M, c.K, 1);
        const int want = static_cast<int>(c.path);
        EXPECT_TRUE(sameBits(C, byPath[want])) << f.name << " " << c.M << "x" << c.K;
        // Collected over both data sets: a path counts as told apart once either set gives it bits
        // that differ from the wanted path's.
        for (int p = 0; p < 3; ++p) distinct[p] |= !sameBits(byPath[p], byPath[want]);
      }
      // Guards the test itself. If another path gave the same bits on both sets, the match above
      // would not prove which path ran.
      for (int p = 0; p < 3; ++p)
        if (p != static_cast<int>(c.path)) {
          EXPECT_TRUE(distinct[p]) << "data do not tell path " << p << " apart";
        }
    }
}

// N starts at 2 because one column has its own choice of path, tested above. ASSERT stops at the
// first shape that differs.
TEST(MatMulF, ManyColumnsUseTheTileProduct) {
  for (const ProductForm& f : productForms())
    for (int M = 1; M <= 9; ++M)
      for (int K = 1; K <= 9; ++K)
        for (int N = 2; N <= 9; ++N) {
          FloatMatrix A = FloatMatrix::random(M, K, 0, M * 100 + K * 10 + N);
          FloatMatrix B = FloatMatrix::random(K, N, 0, M + K + N);
          FloatMatrix C(M, N), T(M, N);
          f.matMulF(C.ptr(), A.ptr(), B.ptr(), M, K, N);
          f.tiles(T.ptr(), A.ptr(), B.ptr(), M, K, N, N, K, N);
          ASSERT_EQ(kerneltest::firstDifference(C, T), -1) << f.name << " " << M << "x" << K << "x" << N;
        }
}

TEST(MatMulF, BlockedProductEqualsTheTileProduct) {
  std::vector<std::vector<int>> shapes;
  for (int M = 1; M <= 9; ++M)
    for (int K = 1; K <= 9; ++K)
      for (int N = 2; N <= 9; ++N) shapes.push_back({M, K, N});
  // Larger shapes: 64x128x64 divides evenly by four in each dimension, while 17x33x13 leaves a
  // remainder of one in each.
  shapes.insert(shapes.end(), {{64, 128, 64}, {5, 7, 39}, {16, 421, 39}, {17, 33, 13}});
  for (const ProductForm& f : productForms())
    for (const std::vector<int>& s : shapes) {
      const int M = s[0], K = s[1], N = s[2];
      FloatMatrix A = FloatMatrix::random(M, K, 0, M * 100 + K * 10 + N, -4.0f, 4.0f);
      FloatMatrix B = FloatMatrix::random(K, N, 0, M + K + N, -4.0f, 4.0f);
      FloatMatrix C(M, N);
      f.blk(C.ptr(), A.ptr(), B.ptr(), M, K, N);
      ASSERT_EQ(kerneltest::firstDifference(C, kerneltest::sequentialProduct(A, B)), -1)
          << f.name << " " << M << "x" << K << "x" << N;
    }
}

// The choice here is simply M > K: rows if so, columns otherwise. A 4x4 product therefore takes
// the column path, although mat_mul_f sends that shape to the tiles.
TEST(MatMulF, BlockedProductOfOneColumnUsesTheMatrixVectorProducts) {
  for (const ProductForm& f : productForms())
    for (const std::vector<int>& s : std::vector<std::vector<int>>{{5, 3}, {3, 5}, {20, 19}, {19, 20}, {4, 4}}) {
      const int M = s[0], K = s[1];
      const std::vector<float> A = testsupport::randomFloats(M * K, M * K);
      const std::vector<float> B = testsupport::randomFloats(K, K);
      std::vector<float> C(M);
      f.blk(C.data(), const_cast<float*>(A.data()), const_cast<float*>(B.data()), M, K, 1);
      EXPECT_TRUE(sameBits(C, M > K ? rowReference(A, B, M, K) : colReference(A, B, M, K))) << f.name << " " << M << "x" << K;
    }
}

#if PELLUCOR_HAVE_VECTOR
TEST(MatMulF, VectorFormsEqualPortableForms) {
  using testsupport::formsAgree;
  // A fixed seed gives the same shapes and data on each run, so a failing trial can be repeated.
  std::mt19937 gen(5);
  for (int trial = 0; trial < 300; ++trial) {
    const int M = 1 + static_cast<int>(gen() % 40);
    const int K = 1 + static_cast<int>(gen() % 80);
    // Each third trial has one column, so the matrix-vector paths inside the products are
    // exercised as well as the wide ones.
    const int N = trial % 3 == 0 ? 1 : 1 + static_cast<int>(gen() % 20);
    const std::vector<float> A = testsupport::randomFloats(M * K, gen(), -50.0f, 50.0f);
    const std::vector<float> B = testsupport::randomFloats(K * N, gen(), -50.0f, 50.0f);
    const std::string shape = testsupport::shapeOf("M", M, "K", K, "N", N);
    // Each call gets fresh copies of A and B, so one form cannot affect the other's input. With N
    // > 1 the product uses just the first K values of B.
    const auto matVec = [&](MatVecFn form, float* C) {
      std::vector<float> a = A, b = B;
      form(C, a.data(), b.data(), M, K);
    };
    // Two floats past the M outputs of a matrix-vector product: neither form writes there.
    const auto pastTheEnd = [M](size_t i) { return i >= static_cast<size_t>(M); };
    EXPECT_TRUE(formsAgree<float>(M + 2, mat_mul_f_sub_neon_col_vector, mat_mul_f_sub_neon_col_portable,
                                  matVec, "col " + shape, pastTheEnd));
    EXPECT_TRUE(formsAgree<float>(M + 2, mat_mul_f_sub_neon_row_vector, mat_mul_f_sub_neon_row_portable,
                                  matVec, "row " + shape, pastTheEnd));
    const auto product = [&](ProductFn form, float* C) {
      std::vector<float> a = A, b = B;
      form(C, a.data(), b.data(), M, K, N);
    };
    EXPECT_TRUE(formsAgree<float>(M * N, mat_mul_f_vector, mat_mul_f_portable, product,
                                  "mat_mul_f " + shape));
    EXPECT_TRUE(formsAgree<float>(M * N, mat_mul_f_blk4x4_neon_vector, mat_mul_f_blk4x4_neon_portable,
                                  product, "blk4x4 " + shape));
  }
}
#endif

}  // namespace
