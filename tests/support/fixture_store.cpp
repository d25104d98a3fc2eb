/*
 * Loads the process-wide model store from files held in memory. Each helper finds its file by
 * name, parses it through a MemoryByteSource into a local contents object, and hands the result to
 * the store's loader. ScopedFixtureStore ties this to an object's life, so the store is cleared
 * between tests.
 */
#include "support/fixture_store.h"

#include <vector>

#include "host/model_files.h"
#include "model_store.h"

namespace testsupport {

namespace {

// Null marks an absent file, which the helpers turn into false.
const fixture::Bytes* find(const fixture::ModelFiles& files, const char* name) {
  const auto it = files.find(name);
  return it == files.end() ? nullptr : &it->second;
}

bool loadMatrix(const fixture::ModelFiles& files, const char* name, int (*loader)(int, int, const float*)) {
  const fixture::Bytes* b = find(files, name);
  if (b == nullptr) return false;
  MemoryByteSource source(b->data(), static_cast<long>(b->size()));
  MatrixFileContents m;
  // The loader runs only after a good read, and 1 is its success value. The local contents own the
  // buffer until the loader has returned.
  return readMatrixFile(source, m) == MODEL_FILE_OK && loader(m.rows, m.cols, m.data.get()) == 1;
}

bool loadClassifier(const fixture::ModelFiles& files, const char* name,
                    int (*loader)(int, int, const float*, int, const float*)) {
  const fixture::Bytes* b = find(files, name);
  if (b == nullptr) return false;
  MemoryByteSource source(b->data(), static_cast<long>(b->size()));
  ClassifierFileContents c;
  return readClassifierFile(source, c) == MODEL_FILE_OK &&
         loader(c.rows, c.cols, c.weights.get(), c.n, c.bias.get()) == 1;
}

bool loadPreThresholds(const fixture::ModelFiles& files) {
  const fixture::Bytes* b = find(files, fixture::kThresholdPreFile);
  if (b == nullptr) return false;
  MemoryByteSource source(b->data(), static_cast<long>(b->size()));
  std::vector<float> values;
  return readThresholdText(source, values) == MODEL_FILE_OK && loadPreClassifierThreshold(values) == 1;
}

bool loadFace(const fixture::ModelFiles& files) {
  const fixture::Bytes* b = find(files, fixture::kFaceModelFile);
  if (b == nullptr) return false;
  MemoryByteSource source(b->data(), static_cast<long>(b->size()));
  FaceBlobContents f;
  return readFaceBlob(source, f) == MODEL_FILE_OK && loadFaceModel(f.length, f.bytes.get()) == 1;
}

}  // namespace

bool loadFixtureStore(const fixture::ModelFiles& files) {
  // The && chain stops at the first failure, so later files are then not loaded.
  return loadPreThresholds(files) && loadClassifier(files, fixture::kClassifierFile, loadClassifierFile) &&
         loadClassifier(files, fixture::kPreClassifierFile, loadPreClassifierFile) &&
         loadMatrix(files, fixture::kCodebookFile, loadCodebook) &&
         loadMatrix(files, fixture::kReductionFile, loadReducerMatrix) && loadFace(files);
}

void clearModelStore() {
  sysExit();
  // Cleared explicitly after sysExit, so the next test finds no pre-classifier or thresholds.
  ZQM_w_pre.release();
  ZQM_b_pre.release();
  m_fThresholds_preclasses.clear();
}

// A failed load does not throw; the test has to check ok().
ScopedFixtureStore::ScopedFixtureStore(const fixture::ModelOptions& options)
    : ok_(loadFixtureStore(fixture::makeModelFiles(options))) {}

ScopedFixtureStore::ScopedFixtureStore(const fixture::ModelFiles& files) : ok_(loadFixtureStore(files)) {}

// Clears after a partial load too. The store is shared, so of two overlapping objects the first to
// go empties it for both.
ScopedFixtureStore::~ScopedFixtureStore() { clearModelStore(); }

}  // namespace testsupport
