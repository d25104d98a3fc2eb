#include "host/modified_utf8.h"

namespace {

constexpr unsigned kHighSurrogates = 0xD800;
constexpr unsigned kLowSurrogates = 0xDC00;

// The UTF-16 unit of the three bytes at p when they encode a surrogate of the given kind
// (ED A0..AF xx high, ED B0..BF xx low), or 0. Reads no byte past a terminating zero.
unsigned surrogateAt(const unsigned char* p, unsigned kind) {
  const unsigned char second = kind == kHighSurrogates ? 0xA0 : 0xB0;
  if (p[0] != 0xED || p[1] < second || p[1] > second + 0x0F || (p[2] & 0xC0) != 0x80) return 0;
  return 0xD000u | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
}

void appendFourByteForm(unsigned c, std::string& out) {
  out += static_cast<char>(0xF0 | c >> 18);
  out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
  out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

bool modifiedUtf8ToUtf8(const char* modified, std::string& out) {
  out.clear();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(modified);
  while (*p != 0) {
    if (p[0] == 0xC0 && p[1] == 0x80) {
      out.clear();
      return false;
    }
    const unsigned high = surrogateAt(p, kHighSurrogates);
    const unsigned low = high != 0 ? surrogateAt(p + 3, kLowSurrogates) : 0;
    if (low != 0) {
      appendFourByteForm(0x10000 + ((high - kHighSurrogates) << 10) + (low - kLowSurrogates), out);
      p += 6;
    } else {
      out += static_cast<char>(*p++);
    }
  }
  return true;
}
