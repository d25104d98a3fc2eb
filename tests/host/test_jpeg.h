// JPEG files for the tests, encoded in-process with TurboJPEG.
#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <vector>

namespace hosttest {

// A smooth image with some structure: channels 1 (grey) or 3 (B, G, R).
inline std::vector<unsigned char> patternImage(int width, int height, int channels, int seed = 0) {
  std::vector<unsigned char> px(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        const int v = ((x * (3 + c) + y * (5 + seed)) / 4 + ((x / 16 + y / 16 + seed) % 2) * 60) % 256;
        px[(static_cast<size_t>(y) * width + x) * channels + c] = static_cast<unsigned char>(v);
      }
  return px;
}

// Encodes channels 1 (grey) or 3 (B, G, R) pixels; flags as TurboJPEG's (TJFLAG_PROGRESSIVE,
// say). Empty on failure.
inline std::vector<unsigned char> encodeJpeg(const std::vector<unsigned char>& px, int width,
                                             int height, int channels, int quality = 90,
                                             int flags = 0) {
  std::vector<unsigned char> out;
  tjhandle tj = tjInitCompress();
  if (tj == nullptr) return out;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int format = channels == 1 ? TJPF_GRAY : TJPF_BGR;
  const int subsampling = channels == 1 ? TJSAMP_GRAY : TJSAMP_420;
  if (tjCompress2(tj, px.data(), width, 0, height, format, &jpeg, &size, subsampling, quality,
                  flags) == 0)
    out.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

}  // namespace hosttest
