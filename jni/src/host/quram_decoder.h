// The JPEG decoder library the process method decodes files with (libquramdecoder on the
// device, a TurboJPEG stand-in on the host). Its result record is opaque apart from three
// fields at fixed byte offsets.
#pragma once

extern "C" {
// Decodes path into one 8-bit channel (format 1); requestedWidth and requestedHeight bound
// how far the decoder may scale a larger image down. Null when the file cannot be decoded.
void* QuramDecodeFile(const char* path, int format, int requestedWidth, int requestedHeight);
// Releases a result of QuramDecodeFile; accepts null.
void QuramDestroyDecResult(void* result);
}

// Byte offsets of the fields the library reads from a result record.
constexpr int kQuramWidthOffset = 8;
constexpr int kQuramHeightOffset = 12;
constexpr int kQuramPixelsOffset = 20;
