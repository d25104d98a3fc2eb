#include "host/model_files.h"

#include <climits>
#include <cstdint>
#include <cstring>

// Payloads are read straight into float buffers.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "model files are little-endian");

namespace {

// A source read from front to back, keeping count of what is left of its announced length.
class FileReader {
 public:
  explicit FileReader(ByteSource& source) : source_(source), left_(source.length()) {}

  bool lengthKnown() const { return left_ >= 0; }
  long left() const { return left_; }

  // Reads exactly count bytes, however the source splits its deliveries.
  bool readFully(void* buffer, long count) {
    unsigned char* p = static_cast<unsigned char*>(buffer);
    while (count > 0) {
      const long n = source_.read(p, count);
      if (n <= 0 || n > count) return false;
      p += n;
      count -= n;
      left_ -= n;
    }
    return true;
  }

  bool readInt32(int32_t& value) {
    unsigned char b[4];
    if (!readFully(b, 4)) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 |
                                 static_cast<uint32_t>(b[3]) << 24);
    return true;
  }

 private:
  ByteSource& source_;
  long left_;
};

// Reads count floats into a new buffer (null for none). The count is checked against the 32-bit
// byte-size limit and against what the file still holds before anything is allocated.
ModelFileStatus readFloats(FileReader& reader, int64_t count, HeapFloats& out) {
  out.reset();
  if (count < 0 || count > INT32_MAX / 4) return MODEL_FILE_INVALID;
  const long bytes = static_cast<long>(count * 4);
  if (bytes > reader.left()) return MODEL_FILE_INVALID;
  if (bytes == 0) return MODEL_FILE_OK;
  HeapFloats buffer(static_cast<float*>(std::malloc(static_cast<size_t>(bytes))));
  if (!buffer) return MODEL_FILE_NO_MEMORY;
  if (!reader.readFully(buffer.get(), bytes)) return MODEL_FILE_INVALID;
  out = std::move(buffer);
  return MODEL_FILE_OK;
}

ModelFileStatus readMatrix(FileReader& reader, int& rows, int& cols, HeapFloats& data) {
  int32_t r = 0;
  int32_t c = 0;
  if (!reader.lengthKnown() || !reader.readInt32(r) || !reader.readInt32(c)) {
    return MODEL_FILE_INVALID;
  }
  if (r < 0 || c < 0) return MODEL_FILE_INVALID;
  const ModelFileStatus status = readFloats(reader, static_cast<int64_t>(r) * c, data);
  if (status != MODEL_FILE_OK) return status;
  rows = r;
  cols = c;
  return MODEL_FILE_OK;
}

}  // namespace

void parseThresholdText(const char* text, std::vector<float>& values) {
  for (const char* colon = std::strchr(text, ':'); colon != nullptr;
       colon = std::strchr(colon + 1, ':')) {
    values.push_back(static_cast<float>(std::strtod(colon + 1, nullptr)));
  }
}

ModelFileStatus readThresholdText(ByteSource& source, std::vector<float>& values) {
  const long length = source.length();
  if (length < 0 || length == LONG_MAX) return MODEL_FILE_INVALID;
  HeapBytes text(static_cast<unsigned char*>(std::calloc(static_cast<size_t>(length) + 1, 1)));
  if (!text) return MODEL_FILE_NO_MEMORY;
  // A source that stops early leaves the rest zero, which ends the text there.
  long done = 0;
  while (done < length) {
    const long n = source.read(text.get() + done, length - done);
    if (n < 0 || n > length - done) return MODEL_FILE_INVALID;
    if (n == 0) break;
    done += n;
  }
  parseThresholdText(reinterpret_cast<const char*>(text.get()), values);
  return MODEL_FILE_OK;
}

ModelFileStatus readMatrixFile(ByteSource& source, MatrixFileContents& out) {
  out = MatrixFileContents();
  FileReader reader(source);
  MatrixFileContents file;
  const ModelFileStatus status = readMatrix(reader, file.rows, file.cols, file.data);
  if (status != MODEL_FILE_OK) return status;
  out = std::move(file);
  return MODEL_FILE_OK;
}

ModelFileStatus readClassifierFile(ByteSource& source, ClassifierFileContents& out) {
  out = ClassifierFileContents();
  FileReader reader(source);
  ClassifierFileContents file;
  ModelFileStatus status = readMatrix(reader, file.rows, file.cols, file.weights);
  if (status != MODEL_FILE_OK) return status;
  int32_t n = 0;
  if (!reader.readInt32(n) || n < 0) return MODEL_FILE_INVALID;
  status = readFloats(reader, n, file.bias);
  if (status != MODEL_FILE_OK) return status;
  file.n = n;
  out = std::move(file);
  return MODEL_FILE_OK;
}

ModelFileStatus readFaceBlob(ByteSource& source, FaceBlobContents& out) {
  out = FaceBlobContents();
  FileReader reader(source);
  const long length = reader.left();
  if (length < 0 || length == LONG_MAX) return MODEL_FILE_INVALID;
  HeapBytes bytes(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length) + 1)));
  if (!bytes) return MODEL_FILE_NO_MEMORY;
  bytes[length] = 0;
  // A blob that delivers less than its length would leave bytes undefined: refuse it.
  if (!reader.readFully(bytes.get(), length)) return MODEL_FILE_INVALID;
  out.length = length;
  out.bytes = std::move(bytes);
  return MODEL_FILE_OK;
}
