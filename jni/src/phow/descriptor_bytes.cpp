#include "phow/descriptor_bytes.h"

#include "kernels/kernel_form.h"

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
  PELLUCOR_KERNEL_FORM(descriptorToBytes)(values, bytes, count);
}

void descriptorToOrderedBytes_portable(const float* values, unsigned char* bytes) {
  float ordered[128];
  for (int by = 0; by < 4; ++by) {
    for (int bx = 0; bx < 4; ++bx) {
      for (int t = 0; t < 8; ++t) {
        ordered[phowDescriptorColumn(t, bx, by, 8, 4)] = values[t + 8 * bx + 32 * by];
      }
    }
  }
  descriptorToBytes_portable(ordered, bytes, 128);
}

void descriptorToOrderedBytes(const float* values, unsigned char* bytes) {
  PELLUCOR_KERNEL_FORM(descriptorToOrderedBytes)(values, bytes);
}
