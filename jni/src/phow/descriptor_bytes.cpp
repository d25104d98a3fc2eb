#include "phow/descriptor_bytes.h"

namespace {

// The vector minimum keeps a NaN; the conversion then gives 0, as for negative values.
inline float limitTo255(float product) {
  return (product < 255.0f || product != product) ? product : 255.0f;
}

}  // namespace

float descriptorToFloat(float value) {
  const float m = limitTo255(512.0f * value);
  return m > 0.0f ? m : 0.0f;
}

void descriptorToBytes_portable(const float* values, unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    const float m = limitTo255(512.0f * values[i]);
    bytes[i] = m > 0.0f ? static_cast<unsigned char>(static_cast<unsigned>(m)) : 0;
  }
}

void descriptorToBytes(const float* values, unsigned char* bytes, int count) {
#if PELLUCOR_HAVE_VECTOR
  descriptorToBytes_vector(values, bytes, count);
#else
  descriptorToBytes_portable(values, bytes, count);
#endif
}
