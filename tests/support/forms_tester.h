// The forms tester: every vector kernel `name` has a portable form `name_portable` and, in vector
// builds, `name_vector`; both must give the same bits. The tester runs the two forms on the same
// inputs, with their outputs pre-filled with each of two patterns, compares what they write bit
// for bit and names the first element that differs with the shape that produced it. Comparisons
// with a vector form sit under #if PELLUCOR_HAVE_VECTOR.
#pragma once

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "support/mat_fill.h"

namespace testsupport {

// The shape of one comparison, for its failure message: shapeOf("width", 5, "step", 2) is
// "width 5 step 2".
template <class... Parts>
std::string shapeOf(const Parts&... parts) {
  std::ostringstream s;
  const char* separator = "";
  ((s << separator << parts, separator = " "), ...);
  return s.str();
}

// Sizes for a sweep: every size from first to last, then each edge size not yet among them.
inline std::vector<int> sizeSweep(int first, int last, std::initializer_list<int> edges = {}) {
  std::vector<int> sizes;
  for (int n = first; n <= last; ++n) sizes.push_back(n);
  for (int n : edges)
    if (n < first || n > last) sizes.push_back(n);
  return sizes;
}

// The bytes outputs are pre-filled with: an element a form leaves unwritten keeps them, so it
// shows as a difference between the two fills.
inline constexpr unsigned char kFillBytes[2] = {0xA5, 0x5A};

template <class T>
T fillPattern(int which) {
  static_assert(std::is_trivially_copyable_v<T>, "outputs are compared byte for byte");
  T x;
  std::memset(&x, kFillBytes[which], sizeof x);
  return x;
}

namespace forms_detail {

template <class T>
bool sameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The bytes of a value, most significant first on the little-endian targets.
inline std::string bytesText(const unsigned char* bytes, size_t n) {
  std::string s = "0x";
  char byte[3];
  for (size_t i = n; i-- > 0;) {
    std::snprintf(byte, sizeof byte, "%02x", bytes[i]);
    s += byte;
  }
  return s;
}

template <class T>
std::string bitsText(const T& x) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &x, sizeof b);
  return bytesText(b, sizeof b);
}

template <class T>
std::string valueText(const T& x) {
  std::ostringstream s;
  if constexpr (std::is_floating_point_v<T>) {
    s.precision(sizeof(T) == sizeof(float) ? 9 : 17);
    s << x << " (" << bitsText(x) << ")";
  } else if constexpr (std::is_integral_v<T>) {
    s << +x;
  } else {
    s << bitsText(x);
  }
  return s.str();
}

inline std::string fillText(const std::string& shape, const char* what, int which) {
  char text[64];
  std::snprintf(text, sizeof text, " (%s pre-filled with 0x%02x)", what, kFillBytes[which]);
  return shape + text;
}

// The first of n elements whose bits differ between a and b, named with what a and b are.
template <class T>
::testing::AssertionResult sameElements(const T* a, const T* b, size_t n, const char* aName,
                                        const char* bName, const std::string& shape) {
  static_assert(std::is_trivially_copyable_v<T>, "outputs are compared byte for byte");
  for (size_t i = 0; i < n; ++i)
    if (!sameBytes(a[i], b[i]))
      return ::testing::AssertionFailure() << shape << ": element " << i << " differs: " << aName
                                           << " " << valueText(a[i]) << ", " << bName << " "
                                           << valueText(b[i]);
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameMatrix(const cv::Mat& a, const cv::Mat& b, const char* aName,
                                             const char* bName, const std::string& shape) {
  if (a.size() != b.size() || a.type() != b.type() || a.dims > 2)
    return ::testing::AssertionFailure()
           << shape << ": " << aName << " " << a.rows << " x " << a.cols << " of type " << a.type()
           << ", " << bName << " " << b.rows << " x " << b.cols << " of type " << b.type();
  const size_t element = a.elemSize();
  for (int r = 0; r < a.rows; ++r)
    for (int c = 0; c < a.cols; ++c) {
      const unsigned char* x = a.ptr(r) + c * element;
      const unsigned char* y = b.ptr(r) + c * element;
      if (std::memcmp(x, y, element) == 0) continue;
      ::testing::AssertionResult failure = ::testing::AssertionFailure();
      failure << shape << ": element (" << r << ", " << c << ") differs";
      if (a.depth() == CV_32F) {
        for (size_t k = 0; k < element; k += sizeof(float)) {
          float fx, fy;
          std::memcpy(&fx, x + k, sizeof fx);
          std::memcpy(&fy, y + k, sizeof fy);
          if (!sameBytes(fx, fy))
            return failure << ": " << aName << " " << valueText(fx) << ", " << bName << " "
                           << valueText(fy);
        }
      }
      return failure << ": " << aName << " " << bytesText(x, element) << ", " << bName << " "
                     << bytesText(y, element);
    }
  return ::testing::AssertionSuccess();
}

}  // namespace forms_detail

// Bit-for-bit equality of what the two forms wrote.
template <class T>
::testing::AssertionResult sameBits(const T* vector, const T* portable, size_t n,
                                    const std::string& shape) {
  return forms_detail::sameElements(vector, portable, n, "vector", "portable", shape);
}

template <class T>
::testing::AssertionResult sameBits(const std::vector<T>& vector, const std::vector<T>& portable,
                                    const std::string& shape) {
  if (vector.size() != portable.size())
    return ::testing::AssertionFailure() << shape << ": " << vector.size()
                                         << " elements from the vector form, " << portable.size()
                                         << " from the portable form";
  return sameBits(vector.data(), portable.data(), vector.size(), shape);
}

inline ::testing::AssertionResult sameBits(const cv::Mat& vector, const cv::Mat& portable,
                                           const std::string& shape) {
  return forms_detail::sameMatrix(vector, portable, "vector", "portable", shape);
}

// What one form wrote into outputs pre-filled with each pattern: an element that differs is one
// the form does not write.
template <class T>
::testing::AssertionResult writtenUnderBothFills(const std::vector<T>& first,
                                                 const std::vector<T>& second,
                                                 const std::string& shape) {
  if (first.size() != second.size())
    return ::testing::AssertionFailure() << shape << ": " << first.size() << " elements under the "
                                         << "first fill, " << second.size() << " under the second";
  return forms_detail::sameElements(first.data(), second.data(), first.size(), "first fill",
                                    "second fill", shape + ", an element not written");
}

// One value that each form returned.
template <class T>
::testing::AssertionResult sameValueBits(const T& vector, const T& portable,
                                         const std::string& shape) {
  if (forms_detail::sameBytes(vector, portable)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << shape << ": vector " << forms_detail::valueText(vector)
                                       << ", portable " << forms_detail::valueText(portable);
}

// Elements of an output that a kernel leaves alone by design (a gap after each row, a border it
// does not reach), by index.
using LeftAlone = std::function<bool(size_t index)>;
inline bool noneLeftAlone(size_t) { return false; }

// Runs call(form, output) for each form on an output of n elements, once pre-filled with each
// pattern. Under each fill the forms must give the same bits; every element not left alone must
// be written (the same under both fills), and every element left alone must keep its fill.
template <class T, class Form, class Call>
::testing::AssertionResult formsAgree(size_t n, Form vectorForm, Form portableForm, Call call,
                                      const std::string& shape,
                                      const LeftAlone& leftAlone = noneLeftAlone) {
  std::vector<T> out[2];
  for (int which : {0, 1}) {
    std::vector<T> vector(n, fillPattern<T>(which)), portable = vector;
    call(vectorForm, vector.data());
    call(portableForm, portable.data());
    const ::testing::AssertionResult same =
        sameBits(vector, portable, forms_detail::fillText(shape, "outputs", which));
    if (!same) return same;
    out[which] = std::move(vector);
  }
  for (size_t i = 0; i < n; ++i) {
    const bool alone = leftAlone(i);
    if (alone && !(forms_detail::sameBytes(out[0][i], fillPattern<T>(0)) &&
                   forms_detail::sameBytes(out[1][i], fillPattern<T>(1))))
      return ::testing::AssertionFailure() << shape << ": element " << i << " is written ("
                                           << forms_detail::valueText(out[0][i])
                                           << "), though it should be left alone";
    if (!alone && !forms_detail::sameBytes(out[0][i], out[1][i]))
      return ::testing::AssertionFailure() << shape << ": element " << i << " is not written: "
                                           << forms_detail::valueText(out[0][i]) << " and "
                                           << forms_detail::valueText(out[1][i])
                                           << " after the two fills";
  }
  return ::testing::AssertionSuccess();
}

// Runs call(form, output) for each form on its own copy of initial (an output that is also an
// input: an accumulator, an image changed in place) and compares the results.
template <class T, class Form, class Call>
::testing::AssertionResult formsAgreeFrom(const std::vector<T>& initial, Form vectorForm,
                                          Form portableForm, Call call, const std::string& shape) {
  std::vector<T> vector = initial, portable = initial;
  call(vectorForm, vector.data());
  call(portableForm, portable.data());
  return sameBits(vector, portable, shape);
}

// call(form) returns what the form computed; the two results must have the same bits.
template <class Form, class Call>
::testing::AssertionResult resultsAgree(Form vectorForm, Form portableForm, Call call,
                                        const std::string& shape) {
  return sameValueBits(call(vectorForm), call(portableForm), shape);
}

// For kernels that make their output matrices: call(form) runs the form and returns the matrices
// it made. Each form runs with every new matrix buffer pre-filled with each pattern; under each
// fill the forms must give the same bits, and every element must be written.
template <class Form, class Call>
::testing::AssertionResult matFormsAgree(Form vectorForm, Form portableForm, Call call,
                                         const std::string& shape) {
  std::vector<cv::Mat> out[2];
  for (int which : {0, 1}) {
    std::vector<cv::Mat> vector, portable;
    {
      const ScopedMatFill fill(kFillBytes[which]);
      vector = call(vectorForm);
      portable = call(portableForm);
    }
    if (vector.size() != portable.size())
      return ::testing::AssertionFailure()
             << shape << ": the forms made different numbers of matrices";
    for (size_t m = 0; m < vector.size(); ++m) {
      const std::string matrix = shape + " matrix " + std::to_string(m);
      const ::testing::AssertionResult same = sameBits(
          vector[m], portable[m], forms_detail::fillText(matrix, "new buffers", which));
      if (!same) return same;
    }
    out[which] = std::move(vector);
  }
  for (size_t m = 0; m < out[0].size(); ++m) {
    const ::testing::AssertionResult written = forms_detail::sameMatrix(
        out[0][m], out[1][m], "under the first fill", "under the second",
        shape + " matrix " + std::to_string(m) + ", an element not written");
    if (!written) return written;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
