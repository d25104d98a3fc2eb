/*
 * Runs a table of modified UTF-8 strings through modifiedUtf8ToUtf8 and checks both the returned
 * flag and the output string. ASCII, two-byte and three-byte characters must come through byte for
 * byte, and a high surrogate directly followed by a low one must become one four-byte character.
 * Unpaired surrogates keep their three bytes, while a text with U+0000 is refused.
 */
#include "host/modified_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  // U+0000 is spelled C0 80 here, so no zero byte ends the C string early.
  const char* modified;
  const char* standard;  // null: the text holds U+0000
};

// U+1F600 is D83D DE00 in UTF-16: ED A0 BD ED B8 80 in modified UTF-8, F0 9F 98 80 in UTF-8.
const Case kCases[] = {
    {"empty", "", ""},
    {"ASCII", "/sdcard/DCIM/photo 1.jpg", "/sdcard/DCIM/photo 1.jpg"},
    {"two-byte characters", "caf\xC3\xA9 \xD0\x96", "caf\xC3\xA9 \xD0\x96"},
    {"three-byte characters", "\xE2\x82\xAC \xE6\x97\xA5", "\xE2\x82\xAC \xE6\x97\xA5"},
    {"next to the surrogates", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
    {"a surrogate pair", "a\xED\xA0\xBD\xED\xB8\x80.jpg", "a\xF0\x9F\x98\x80.jpg"},
    {"a pair at the very end", "smile-\xED\xA0\xBD\xED\xB8\x80", "smile-\xF0\x9F\x98\x80"},
    {"a pair alone", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
    {"two pairs in a row", "\xED\xA0\xBD\xED\xB8\x80\xED\xA0\xBC\xED\xBF\xBB",
     "\xF0\x9F\x98\x80\xF0\x9F\x8F\xBB"},
    {"first and last pair", "\xED\xA0\x80\xED\xB0\x80\xED\xAF\xBF\xED\xBF\xBF",
     "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"an unpaired high surrogate", "a\xED\xA0\xBD.jpg", "a\xED\xA0\xBD.jpg"},
    {"an unpaired high surrogate at the end", "a\xED\xA0\xBD", "a\xED\xA0\xBD"},
    {"an unpaired low surrogate", "a\xED\xB8\x80.jpg", "a\xED\xB8\x80.jpg"},
    {"low before high", "\xED\xB8\x80\xED\xA0\xBD", "\xED\xB8\x80\xED\xA0\xBD"},
    {"a high surrogate before a pair", "\xED\xA0\xBD\xED\xA0\xBD\xED\xB8\x80",
     "\xED\xA0\xBD\xF0\x9F\x98\x80"},
    {"a high surrogate before a BMP character", "\xED\xA0\xBD\xE2\x82\xAC",
     "\xED\xA0\xBD\xE2\x82\xAC"},
    {"U+0000", "photo.jpg\xC0\x80.png", nullptr},
    {"U+0000 alone", "\xC0\x80", nullptr},
    {"U+0000 at the end", "photo.jpg\xC0\x80", nullptr},
    {"U+0000 after a pair", "\xED\xA0\xBD\xED\xB8\x80\xC0\x80", nullptr},
};

TEST(ModifiedUtf8, ToStandardUtf8) {
  for (const Case& c : kCases) {
    // Starting from a non-empty string shows that the call replaces the output, in the empty case
    // and on refusal as well.
    std::string out = "left over";
    const bool converted = modifiedUtf8ToUtf8(c.modified, out);
    EXPECT_EQ(converted, c.standard != nullptr) << c.name;
    // A refused text must leave the output empty, without the part before U+0000, such as
    // "photo.jpg".
    EXPECT_EQ(out, c.standard != nullptr ? c.standard : "") << c.name;
  }
}

}  // namespace
