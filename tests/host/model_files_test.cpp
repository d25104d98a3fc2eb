/*
 * Tests the readers that turn a byte source into threshold values, matrices, classifier weights
 * with bias, and a face blob. TestSource plays the file and can misreport its length, deliver in
 * small pieces or fail at a position, while small helpers build the file bytes. Threshold text
 * tolerates a short delivery, whereas the binary readers must reject one and leave their pointers
 * null. A few tests go on to the loaders to show that a file can be read correctly and still be
 * refused there.
 */
#include "host/model_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixture/bytes.h"
#include "model_store.h"

namespace {

using fixture::Bytes;

// A source over an exactly sized heap copy (so that a read past its end is caught by the
// sanitizer build), with a length it reports, a largest delivery, and an optional failure point.
class TestSource : public ByteSource {
 public:
  // reported_ can use data_.size() because data_ is declared first and so already holds the moved
  // bytes.
  explicit TestSource(Bytes data) : data_(std::move(data)), reported_(static_cast<long>(data_.size())) {}
  TestSource& reportLength(long n) { reported_ = n; return *this; }
  TestSource& deliverAtMost(long n) { chunk_ = n; return *this; }
  TestSource& failAt(long position) { failAt_ = position; return *this; }

  long length() override { return reported_; }
  long read(void* buffer, long count) override {
    // The failure point is only checked when a call starts, so a large read beginning before it
    // still succeeds. Tests that want to fail midway combine failAt() with deliverAtMost().
    if (failAt_ >= 0 && position_ >= failAt_) return -1;
    long n = std::min<long>(count, static_cast<long>(data_.size()) - position_);
    // A chunk_ of 0 means no cap on a delivery.
    if (chunk_ > 0) n = std::min(n, chunk_);
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }

 private:
  Bytes data_;
  long reported_;
  long chunk_ = 0;
  long failAt_ = -1;
  long position_ = 0;
};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes the two counts as given, without matching them to the number of values, which is how the
// tests build headers that lie.
Bytes matrixBytes(int32_t rows, int32_t cols, const std::vector<float>& values) {
  Bytes b;
  fixture::appendInt32(b, rows);
  fixture::appendInt32(b, cols);
  fixture::appendFloats(b, values);
  return b;
}

// Appends the bias count and the bias values right after the weights.
Bytes classifierBytes(int32_t rows, int32_t cols, const std::vector<float>& w, int32_t n,
                      const std::vector<float>& bias) {
  Bytes b = matrixBytes(rows, cols, w);
  fixture::appendInt32(b, n);
  fixture::appendFloats(b, bias);
  return b;
}

std::vector<float> floatsOf(const float* p, size_t n) { return std::vector<float>(p, p + n); }

// ---------------------------------------------------------------- threshold texts

struct ThresholdCase {
  const char* name;
  const char* text;
  std::vector<float> values;
};

class ThresholdText : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdText, EachColonYieldsOneValue) {
  std::vector<float> values;
  parseThresholdText(GetParam().text, values);
  EXPECT_EQ(values, GetParam().values);
}

// The case name becomes part of the test name, so it has to be unique and may hold only letters
// and digits here. In "coast:: 3" the text after the first colon starts with another colon, which
// is no number and gives 0, and the second colon gives 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThresholdText,
    ::testing::Values(
        ThresholdCase{"NameColonNumber", "coast: 0.25", {0.25f}},
        ThresholdCase{"HeaderWithoutColonIsIgnored", "first-pass thresholds\ncoast: 0.5\ncar: -1\n",
                      {0.5f, -1.0f}},
        ThresholdCase{"NonNumberGivesZero", "coast: high\ncar: 2\n", {0.0f, 2.0f}},
        ThresholdCase{"ExponentForm", "coast: 1e-3", {static_cast<float>(1e-3)}},
        ThresholdCase{"TwoColonsInARow", "coast:: 3", {0.0f, 3.0f}},
        ThresholdCase{"RemarkAfterNumberIsIgnored", "coast: 1.5 (tuned)\ncar: 2", {1.5f, 2.0f}},
        ThresholdCase{"DoubleIsRoundedToFloat", "a:0.1", {0.1f}},
        ThresholdCase{"SignsAndHexadecimal", "a: +2\nb: -0.5e1\nc: 0x10", {2.0f, -5.0f, 16.0f}},
        ThresholdCase{"ColonAtTheEnd", "a: 1\nb:", {1.0f, 0.0f}},
        ThresholdCase{"NoColonNoValue", "nothing here", {}},
        ThresholdCase{"EmptyText", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThresholdTextSpecial, InfinityAndNanAreAcceptedAndOverflowRoundsToInfinity) {
  std::vector<float> values;
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so narrowing makes it
  // infinite. NaN never equals itself, hence the checks by predicate.
  parseThresholdText("a: inf\nb: nan\nc: 1e39\nd: -1e39", values);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_TRUE(std::isinf(values[0]) && values[0] > 0);
  EXPECT_TRUE(std::isnan(values[1]));
  EXPECT_TRUE(std::isinf(values[2]) && values[2] > 0);
  EXPECT_TRUE(std::isinf(values[3]) && values[3] < 0);
}

TEST(ThresholdTextRead, ThirtyNineLinesInFileOrderAppendedToTheTarget) {
  std::string s;
  for (int i = 0; i < 39; ++i) s += "class" + std::to_string(i) + ": " + std::to_string(i) + ".5\n";
  TestSource source(text(s));
  // The value already present must survive in front, giving 1 + 39 entries. Numbers ending in .5
  // are exact as floats, so plain equality works.
  std::vector<float> values = {-7.0f};
  ASSERT_EQ(readThresholdText(source, values), MODEL_FILE_OK);
  ASSERT_EQ(values.size(), 40u);
  EXPECT_EQ(values[0], -7.0f);
  for (int i = 0; i < 39; ++i) EXPECT_EQ(values[i + 1], i + 0.5f);
}

TEST(ThresholdTextRead, ZeroByteEndsTheText) {
  Bytes b = text("a: 1\nb: 2\n");
  // "a: 1" and its newline take five bytes, so the zero lands just before "b" and hides the second
  // line.
  b.insert(b.begin() + 5, 0);
  TestSource source(b);
  std::vector<float> values;
  ASSERT_EQ(readThresholdText(source, values), MODEL_FILE_OK);
  EXPECT_EQ(values, std::vector<float>{1.0f});
}

TEST(ThresholdTextRead, ShortDeliveryEndsTheTextEarly) {
  TestSource source(text("a: 1\nb: 2\n"));
  // The source holds 10 bytes. For text the missing rest is no error, and what did arrive is
  // parsed.
  source.reportLength(20);  // promises more than it has
  std::vector<float> values;
  ASSERT_EQ(readThresholdText(source, values), MODEL_FILE_OK);
  EXPECT_EQ(values, (std::vector<float>{1.0f, 2.0f}));
}

TEST(ThresholdTextRead, DeliveriesOfOneByteReadTheWholeText) {
  TestSource source(text("a: 1.25\nb: 2\n"));
  // The number 1.25 arrives one character at a time, so the text must be gathered before it is
  // parsed.
  source.deliverAtMost(1);
  std::vector<float> values;
  ASSERT_EQ(readThresholdText(source, values), MODEL_FILE_OK);
  EXPECT_EQ(values, (std::vector<float>{1.25f, 2.0f}));
}

TEST(ThresholdTextRead, LongerLengthThanDeliveredNeverReadsPastTheText) {
  TestSource source(text("a: 3"));
  // Length and content agree at four bytes, delivered as two and two. The source supplies no
  // terminating zero, though the parser takes a plain C string.
  source.reportLength(4).deliverAtMost(2);
  std::vector<float> values;
  ASSERT_EQ(readThresholdText(source, values), MODEL_FILE_OK);
  EXPECT_EQ(values, std::vector<float>{3.0f});
}

TEST(ThresholdTextRead, UnknownLengthOrFailingSourceIsInvalid) {
  std::vector<float> values;
  TestSource unknown(text("a: 1"));
  unknown.reportLength(-1);
  EXPECT_EQ(readThresholdText(unknown, values), MODEL_FILE_INVALID);
  TestSource failing(text("a: 1"));
  // The first read delivers two bytes and the second one starts at position 2 and fails; without
  // the cap a single read could take all four.
  failing.failAt(2).deliverAtMost(2);
  EXPECT_EQ(readThresholdText(failing, values), MODEL_FILE_INVALID);
  EXPECT_TRUE(values.empty());
}

// ---------------------------------------------------------------- matrix files

TEST(MatrixFile, TwoByThreeRowZeroFirst) {
  TestSource source(matrixBytes(2, 3, {1, 2, 3, 4, 5, 6}));
  MatrixFileContents m;
  ASSERT_EQ(readMatrixFile(source, m), MODEL_FILE_OK);
  EXPECT_EQ(m.rows, 2);
  EXPECT_EQ(m.cols, 3);
  EXPECT_EQ(floatsOf(m.data.get(), 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(MatrixFile, BytesAfterTheMatrixAreNotRead) {
  Bytes b = matrixBytes(1, 2, {0.5f, -0.5f});
  b.insert(b.end(), {1, 2, 3});
  TestSource source(b);
  // Three bytes per delivery split each four-byte field, so the reader has to keep asking until a
  // field is complete.
  source.deliverAtMost(3);
  MatrixFileContents m;
  ASSERT_EQ(readMatrixFile(source, m), MODEL_FILE_OK);
  EXPECT_EQ(floatsOf(m.data.get(), 2), (std::vector<float>{0.5f, -0.5f}));
}

// No cells means no payload: the read succeeds with null data, and refusing such a matrix is left
// to loadReducerMatrix().
TEST(MatrixFile, ZeroRowsIsReadAndTheLoaderRejectsIt) {
  TestSource source(matrixBytes(0, 5, {}));
  MatrixFileContents m;
  ASSERT_EQ(readMatrixFile(source, m), MODEL_FILE_OK);
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(m.cols, 5);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(loadReducerMatrix(m.rows, m.cols, m.data.get()), 0);
}

TEST(MatrixFile, EveryTruncationIsInvalid) {
  const Bytes full = matrixBytes(2, 3, {1, 2, 3, 4, 5, 6});
  // The full file has 8 header bytes and 24 payload bytes, so the cuts fall inside both counts and
  // inside each value.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    TestSource source(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
    MatrixFileContents m;
    EXPECT_EQ(readMatrixFile(source, m), MODEL_FILE_INVALID) << cut;
    EXPECT_EQ(m.data, nullptr);
  }
}

TEST(MatrixFile, TruncatedFileThatClaimsItsFullLengthIsInvalid) {
  const Bytes full = matrixBytes(2, 3, {1, 2, 3, 4, 5, 6});
  // The source claims 32 bytes but holds 31. The header fits the claimed length, so only the short
  // delivery gives the file away.
  TestSource source(Bytes(full.begin(), full.end() - 1));
  source.reportLength(static_cast<long>(full.size()));
  MatrixFileContents m;
  EXPECT_EQ(readMatrixFile(source, m), MODEL_FILE_INVALID);
}

struct BadHeader {
  int32_t rows, cols;
};

class MatrixFileBadHeader : public ::testing::TestWithParam<BadHeader> {};

// Counts that are negative, whose byte size does not fit in 32 bits, or that announce more than
// the file holds: invalid, before any payload is allocated or read.
TEST_P(MatrixFileBadHeader, IsInvalid) {
  const BadHeader h = GetParam();
  TestSource source(matrixBytes(h.rows, h.cols, {1, 2, 3, 4}));
  MatrixFileContents m;
  EXPECT_EQ(readMatrixFile(source, m), MODEL_FILE_INVALID);
  EXPECT_EQ(m.data, nullptr);
  // Sends the same header through the classifier reader, which must reject it just as early.
  TestSource classifier(classifierBytes(h.rows, h.cols, {1, 2, 3, 4}, 1, {0}));
  ClassifierFileContents c;
  EXPECT_EQ(readClassifierFile(classifier, c), MODEL_FILE_INVALID);
  EXPECT_EQ(c.weights, nullptr);
}

// 65536 by 65536 is 2^32 cells, which wraps to 0 in 32 bits, and INT32_MAX / 4 + 1 floats take
// 2^31 bytes, one more than INT32_MAX. -2 by -2 multiplies to 4, exactly the values present, so
// the signs must be checked before the product. 1000 by 1000 is a valid size but needs far more
// than the file holds.
INSTANTIATE_TEST_SUITE_P(
    Headers, MatrixFileBadHeader,
    ::testing::Values(BadHeader{-1, 3}, BadHeader{3, -1}, BadHeader{-2, -2},
                      BadHeader{INT32_MIN, 1}, BadHeader{65536, 65536},
                      BadHeader{1, INT32_MAX / 4 + 1}, BadHeader{INT32_MAX, INT32_MAX},
                      BadHeader{-65536, -65536}, BadHeader{1000, 1000}));

TEST(MatrixFile, UnknownLengthOrFailingSourceIsInvalid) {
  TestSource unknown(matrixBytes(1, 1, {1}));
  unknown.reportLength(-1);
  MatrixFileContents m;
  EXPECT_EQ(readMatrixFile(unknown, m), MODEL_FILE_INVALID);
  TestSource failing(matrixBytes(1, 2, {1, 2}));
  // Position 8 is the end of the header, so the counts are read and the first payload read fails.
  failing.failAt(8);
  EXPECT_EQ(readMatrixFile(failing, m), MODEL_FILE_INVALID);
  EXPECT_EQ(m.data, nullptr);
}

// ---------------------------------------------------------------- classifier files

TEST(ClassifierFile, WeightsThenBias) {
  TestSource source(classifierBytes(3, 2, {1, 2, 3, 4, 5, 6}, 2, {0.5f, 0.25f}));
  // Five bytes per delivery do not line up with the four-byte fields, so values and the bias count
  // arrive in fragments.
  source.deliverAtMost(5);
  ClassifierFileContents c;
  ASSERT_EQ(readClassifierFile(source, c), MODEL_FILE_OK);
  EXPECT_EQ(c.rows, 3);
  EXPECT_EQ(c.cols, 2);
  EXPECT_EQ(floatsOf(c.weights.get(), 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(c.n, 2);
  EXPECT_EQ(floatsOf(c.bias.get(), 2), (std::vector<float>{0.5f, 0.25f}));
}

TEST(ClassifierFile, BiasCountZeroIsReadAndTheLoaderRejectsIt) {
  TestSource source(classifierBytes(2, 3, {1, 2, 3, 4, 5, 6}, 0, {}));
  ClassifierFileContents c;
  ASSERT_EQ(readClassifierFile(source, c), MODEL_FILE_OK);
  EXPECT_EQ(c.n, 0);
  EXPECT_EQ(c.bias, nullptr);
  // The loader refuses the empty bias but has by then stored the weights, as the two checks below
  // show, so sysExit() follows to end that state before other tests run.
  EXPECT_EQ(loadClassifierFile(c.rows, c.cols, c.weights.get(), c.n, c.bias.get()), 0);
  EXPECT_EQ(ZQM_w.rows, 2);
  EXPECT_TRUE(ZQM_b.empty());
  sysExit();
}

TEST(ClassifierFile, EveryTruncationIsInvalid) {
  // The file has 48 bytes. From a cut of 32 on the weights are complete, yet they must not be
  // handed out when the bias part is missing or short.
  const Bytes full = classifierBytes(2, 3, {1, 2, 3, 4, 5, 6}, 3, {7, 8, 9});
  for (size_t cut = 0; cut < full.size(); ++cut) {
    TestSource source(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
    ClassifierFileContents c;
    EXPECT_EQ(readClassifierFile(source, c), MODEL_FILE_INVALID) << cut;
    EXPECT_EQ(c.weights, nullptr);
    EXPECT_EQ(c.bias, nullptr);
  }
}

TEST(ClassifierFile, BadBiasCountIsInvalid) {
  // The file holds three bias values. A count of 4 asks for 16 bytes where 12 remain, and
  // INT32_MAX / 4 + 1 pushes the byte size past INT32_MAX.
  for (int32_t n : {-1, INT32_MIN, 4, INT32_MAX / 4 + 1, INT32_MAX}) {
    TestSource source(classifierBytes(1, 2, {1, 2}, n, {1, 2, 3}));
    ClassifierFileContents c;
    EXPECT_EQ(readClassifierFile(source, c), MODEL_FILE_INVALID) << n;
    EXPECT_EQ(c.weights, nullptr) << n;
  }
}

// ---------------------------------------------------------------- face blob

TEST(FaceBlob, LengthBytesThenAZero) {
  // The blob contains a zero itself, so its size has to come from f.length and cannot be found by
  // searching for the added terminator.
  const Bytes blob = {5, 0, 7, 255, 1};
  TestSource source(blob);
  source.deliverAtMost(2);
  FaceBlobContents f;
  ASSERT_EQ(readFaceBlob(source, f), MODEL_FILE_OK);
  EXPECT_EQ(f.length, 5);
  EXPECT_EQ(std::memcmp(f.bytes.get(), blob.data(), 5), 0);
  EXPECT_EQ(f.bytes[5], 0);
  EXPECT_EQ(loadFaceModel(f.length, f.bytes.get()), 0);  // read whole, but five bytes are no face model
  sysExit();
}

// Even without content a buffer of one byte exists, so bytes[0] can be read.
TEST(FaceBlob, EmptyFileIsTheZeroByteAlone) {
  TestSource source(Bytes{});
  FaceBlobContents f;
  ASSERT_EQ(readFaceBlob(source, f), MODEL_FILE_OK);
  EXPECT_EQ(f.length, 0);
  EXPECT_EQ(f.bytes[0], 0);
}

TEST(FaceBlob, ShortDeliveryUnknownLengthOrFailureIsInvalid) {
  FaceBlobContents f;
  TestSource shorter(Bytes{1, 2, 3});
  // Three bytes arrive where four were promised. Unlike threshold text, the blob is only accepted
  // whole.
  shorter.reportLength(4);
  EXPECT_EQ(readFaceBlob(shorter, f), MODEL_FILE_INVALID);
  EXPECT_EQ(f.bytes, nullptr);
  TestSource unknown(Bytes{1, 2, 3});
  unknown.reportLength(-1);
  EXPECT_EQ(readFaceBlob(unknown, f), MODEL_FILE_INVALID);
  TestSource failing(Bytes{1, 2, 3});
  // One byte is delivered before the failure, and that partial buffer must not reach the caller.
  failing.failAt(1).deliverAtMost(1);
  EXPECT_EQ(readFaceBlob(failing, f), MODEL_FILE_INVALID);
  EXPECT_EQ(f.bytes, nullptr);
}

TEST(MemorySource, DeliversItsBytesThenNothing) {
  const unsigned char data[5] = {1, 2, 3, 4, 5};
  MemoryByteSource source(data, 5);
  unsigned char out[8] = {};
  EXPECT_EQ(source.length(), 5);
  EXPECT_EQ(source.read(out, 3), 3);
  // Eight bytes are requested with two left, so the call returns 2; the next returns 0, which
  // marks the end and is not an error.
  EXPECT_EQ(source.read(out + 3, 8), 2);
  EXPECT_EQ(source.read(out, 8), 0);
  EXPECT_EQ(std::memcmp(out, data, 5), 0);
}

}  // namespace
