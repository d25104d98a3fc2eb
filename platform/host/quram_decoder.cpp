// The JPEG decoder library on the host, on TurboJPEG: one grey channel, scaled down in the
// DCT by the largest factor that keeps each side at or above the requested size (or the
// image's own size where that is smaller). A file cut before its end-of-image marker is not
// decoded: what libjpeg would make of it is a partly blank picture.
#include "host/quram_decoder.h"

#include <sys/stat.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Record header: width at byte 8, height at 12, channel count at 16, pixel pointer at 20
// (not naturally aligned on a 64-bit host, hence the explicit byte layout). The pixels
// follow the header in the same block.
constexpr size_t kHeaderSize = 32;
static_assert(kQuramPixelsOffset + sizeof(void*) <= kHeaderSize, "record header too small");

bool readWholeFile(const char* path, std::vector<unsigned char>* data) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  struct stat64 st;
  bool ok = ::fstat64(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<uint64_t>(st.st_size) <= UINT32_MAX;
  if (ok) {
    data->resize(static_cast<size_t>(st.st_size));
    ok = std::fread(data->data(), 1, data->size(), f) == data->size();
  }
  std::fclose(f);
  return ok;
}

// Reads on from pos to the next marker and returns its code, leaving pos after it; -1 when the
// data ends first. As in libjpeg, stuffed 0xFF 0x00 pairs, restart markers and stray bytes
// between segments belong to no marker.
int nextMarker(const std::vector<unsigned char>& jpeg, size_t& pos) {
  const size_t size = jpeg.size();
  while (pos < size) {
    if (jpeg[pos++] != 0xFF) continue;
    while (pos < size && jpeg[pos] == 0xFF) ++pos;  // fill bytes
    if (pos == size) return -1;
    const int code = jpeg[pos++];
    if (code != 0x00 && (code < 0xD0 || code > 0xD7)) return code;
  }
  return -1;
}

// True when the data reaches the end-of-image marker. Segments are skipped by their length, so
// the markers inside one (an EXIF thumbnail's) do not count.
bool reachesEndOfImage(const std::vector<unsigned char>& jpeg) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  size_t pos = 2;
  for (;;) {
    const int code = nextMarker(jpeg, pos);
    if (code < 0) return false;
    if (code == 0xD9) return true;
    if (code == 0x01 || code == 0xD8) continue;  // markers without a segment
    if (jpeg.size() - pos < 2) return false;
    const size_t length = static_cast<size_t>(jpeg[pos]) << 8 | jpeg[pos + 1];
    if (length < 2 || length > jpeg.size() - pos) return false;
    pos += length;
  }
}

// The smallest scaled size that keeps both sides at or above the bounds.
tjscalingfactor chooseScale(int width, int height, int requestedWidth, int requestedHeight) {
  tjscalingfactor best = {1, 1};
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  if (factors == nullptr || requestedWidth <= 0 || requestedHeight <= 0) return best;
  const int minWidth = width < requestedWidth ? width : requestedWidth;
  const int minHeight = height < requestedHeight ? height : requestedHeight;
  for (int i = 0; i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num > f.denom) continue;
    const int w = TJSCALED(width, f), h = TJSCALED(height, f);
    if (w < minWidth || h < minHeight) continue;
    if (static_cast<int64_t>(w) * h < static_cast<int64_t>(TJSCALED(width, best)) * TJSCALED(height, best))
      best = f;
  }
  return best;
}

unsigned char* decodeGrey(const std::vector<unsigned char>& jpeg, int requestedWidth,
                          int requestedHeight) {
  // Judged by structure: TurboJPEG keeps one warning text, which another warning can mask.
  if (!reachesEndOfImage(jpeg)) return nullptr;
  tjhandle tj = tjInitDecompress();
  if (tj == nullptr) return nullptr;
  unsigned char* record = nullptr;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                          &height, &subsampling, &colorspace) == 0 &&
      width > 0 && height > 0) {
    const tjscalingfactor f = chooseScale(width, height, requestedWidth, requestedHeight);
    const int w = TJSCALED(width, f), h = TJSCALED(height, f);
    const uint64_t bytes = kHeaderSize + static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    if (bytes <= SIZE_MAX) record = static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(bytes)));
    if (record != nullptr) {
      unsigned char* pixels = record + kHeaderSize;
      // A complete file decoded with a warning (extraneous bytes, say) is still a whole image.
      if (tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), pixels, w, w, h,
                        TJPF_GRAY, 0) != 0 &&
          tjGetErrorCode(tj) != TJERR_WARNING) {
        std::free(record);
        record = nullptr;
      } else {
        const int32_t channels = 1;
        std::memcpy(record + kQuramWidthOffset, &w, sizeof w);
        std::memcpy(record + kQuramHeightOffset, &h, sizeof h);
        std::memcpy(record + 16, &channels, sizeof channels);
        std::memcpy(record + kQuramPixelsOffset, &pixels, sizeof pixels);
      }
    }
  }
  tjDestroy(tj);
  return record;
}

}  // namespace

extern "C" void* QuramDecodeFile(const char* path, int format, int requestedWidth,
                                 int requestedHeight) {
  // Only the one grey channel of format 1 is provided.
  if (path == nullptr || format != 1) return nullptr;
  std::vector<unsigned char> jpeg;
  if (!readWholeFile(path, &jpeg)) return nullptr;
  return decodeGrey(jpeg, requestedWidth, requestedHeight);
}

extern "C" void QuramDestroyDecResult(void* result) { std::free(result); }
