// Conversion of normalised descriptor values to bytes: min(512 v, 255) in single precision,
// truncated toward zero; a negative product or NaN gives 0.
#pragma once

void descriptorToBytes(const float* values, unsigned char* bytes, int count);
void descriptorToBytes_portable(const float* values, unsigned char* bytes, int count);
#if PELLUCOR_HAVE_VECTOR
// Sixteen values per pass; the last count % 16 as in the portable form.
void descriptorToBytes_vector(const float* values, unsigned char* bytes, int count);
#endif

// The same value before truncation, for float descriptors.
float descriptorToFloat(float value);

// Output column of filter value t + T bx + T X by (orientation t of bin column bx, bin row by):
// the bins transposed and the orientations mirrored, which is the upright layout of a
// transposed image.
inline int phowDescriptorColumn(int t, int bx, int by, int numOrientations, int numBinsY) {
  const int T = numOrientations;
  return by * T + bx * numBinsY * T + (T + T / 4 - t) % T;
}

// One filter descriptor of 8 orientations and 4 x 4 bins, reordered into the output columns of
// phowDescriptorColumn and converted to 128 bytes as by descriptorToBytes.
void descriptorToOrderedBytes(const float* values, unsigned char* bytes);
void descriptorToOrderedBytes_portable(const float* values, unsigned char* bytes);
#if PELLUCOR_HAVE_VECTOR
void descriptorToOrderedBytes_vector(const float* values, unsigned char* bytes);
#endif
