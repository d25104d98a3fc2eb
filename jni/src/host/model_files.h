// Readers of the model asset files: threshold texts, matrix files, classifier files (a matrix
// followed by a bias vector) and the face blob. Numbers are little-endian int32 and IEEE float32.
// The readers never trust a count: a negative count, a payload whose byte size does not fit in a
// signed 32-bit integer, or a file shorter than its header announces is reported, never read.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "host/byte_source.h"

// Reader results: the readers' own, which start-up turns into its status.
enum ModelFileStatus {
  MODEL_FILE_OK,
  MODEL_FILE_INVALID,    // unreadable, truncated, or a count that cannot be right
  MODEL_FILE_NO_MEMORY,  // a buffer for the contents cannot be allocated
};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using HeapFloats = std::unique_ptr<float[], FreeDeleter>;
using HeapBytes = std::unique_ptr<unsigned char[], FreeDeleter>;

// A matrix file: rows x cols floats, row-major. data is null when the matrix has no element.
struct MatrixFileContents {
  int rows = 0;
  int cols = 0;
  HeapFloats data;
};

// A classifier file: the weights as a matrix file, then n bias values.
struct ClassifierFileContents {
  int rows = 0;
  int cols = 0;
  HeapFloats weights;
  int n = 0;
  HeapFloats bias;
};

// The face blob: length bytes of the file, then one zero byte (length + 1 bytes in all).
struct FaceBlobContents {
  long length = 0;
  HeapBytes bytes;
};

// Appends one value per colon of the zero-terminated text: the number right after the colon as
// strtod reads it (0 when none starts there), rounded to float. The search for the next colon
// starts right after the colon just used.
void parseThresholdText(const char* text, std::vector<float>& values);

// Reads a whole threshold text and appends its values. The text ends at its first zero byte or
// where the source stops delivering. MODEL_FILE_INVALID when the source cannot report its length
// or fails.
ModelFileStatus readThresholdText(ByteSource& source, std::vector<float>& values);

// Read a matrix, classifier or face-blob file. On success out holds the contents; on failure it
// is left empty. Zero counts are not failures here: the loaders reject an empty matrix.
ModelFileStatus readMatrixFile(ByteSource& source, MatrixFileContents& out);
ModelFileStatus readClassifierFile(ByteSource& source, ClassifierFileContents& out);
ModelFileStatus readFaceBlob(ByteSource& source, FaceBlobContents& out);
