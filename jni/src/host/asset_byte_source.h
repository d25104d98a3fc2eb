// A model file read through the asset manager.
#pragma once

#include <android/asset_manager.h>

#include <climits>

#include "host/byte_source.h"

// Serves an Android asset through the ByteSource interface; the AAsset is borrowed, so whoever
// opened it must keep it open while this object reads.
class AssetByteSource : public ByteSource {
 public:
  explicit AssetByteSource(AAsset* asset) : asset_(asset) {}

  long length() override {
    const off_t n = AAsset_getLength(asset_);
    return n >= 0 && n <= LONG_MAX ? static_cast<long>(n) : -1;
  }

  long read(void* buffer, long count) override {
    if (count <= 0) return 0;
    // AAsset_read returns its count as an int, so a larger request is cut to INT_MAX.
    const size_t n = count > INT_MAX ? static_cast<size_t>(INT_MAX) : static_cast<size_t>(count);
    return AAsset_read(asset_, buffer, n);
  }

 private:
  AAsset* asset_;
};
