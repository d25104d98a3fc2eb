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
