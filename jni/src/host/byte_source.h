// A sequential source of one model file's bytes: what start-up needs of an Android asset, and
// what tests provide from memory.
#pragma once

#include <cstring>

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The file's whole length in bytes, as the asset manager reports it; negative when unknown.
  virtual long length() = 0;
  // Reads up to count bytes into buffer. Returns the number delivered, 0 at the end of the file,
  // negative on an error. A call may deliver fewer bytes than asked before the end.
  virtual long read(void* buffer, long count) = 0;
};

// Serves a byte array that the caller keeps alive.
class MemoryByteSource : public ByteSource {
 public:
  MemoryByteSource(const void* data, long size)
      : data_(static_cast<const unsigned char*>(data)), size_(size < 0 ? 0 : size) {}

  long length() override { return size_; }

  long read(void* buffer, long count) override {
    if (count <= 0) return 0;
    const long left = size_ - position_;
    const long n = count < left ? count : left;
    if (n > 0) std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }

 private:
  const unsigned char* data_;
  long size_;
  long position_ = 0;
};
