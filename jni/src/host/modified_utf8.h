// Java's modified UTF-8, as GetStringUTFChars gives it, to the standard UTF-8 that file names
// use. Two forms differ: a character beyond U+FFFF arrives as its two UTF-16 surrogates, three
// bytes each, and U+0000 arrives as the two bytes C0 80. Everything else is the same.
#pragma once

#include <string>

// Writes the standard form of the zero-terminated text to out: each surrogate pair becomes the
// four-byte form of its character; an unpaired surrogate is kept as it is. False, with out
// empty, when the text holds U+0000 (C0 80), which has no zero-terminated standard form.
bool modifiedUtf8ToUtf8(const char* modified, std::string& out);
