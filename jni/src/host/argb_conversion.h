// Android ARGB pixels (bits 0-7 blue, 8-15 green, 16-23 red, alpha ignored) to the B, G, R
// or grey bytes the classifier takes. Rows packed; nothing happens unless width and
// height are positive and the destination's byte count fits in size_t.
#pragma once

#include <cstdint>

// dst holds 3 * width * height bytes.
void convertARGBToBGR(unsigned char* dst, const int32_t* src, int width, int height);
// dst holds width * height bytes: G * 0.587 + R * 0.299 + B * 0.114 in single precision,
// rounded half up.
void convertARGBToGray(unsigned char* dst, const int32_t* src, int width, int height);
