// Fills the process-wide model store from generated model files, the way start-up does: each file
// through its reader, then its loader. The threshold vectors of the result interpretation are not
// touched; the pre-classifier thresholds and the face blob are loaded.
#pragma once

#include "fixture/model_directory.h"

namespace testsupport {

// True when every file was read and loaded. Missing or unreadable files give false, with whatever
// loaded before them left in the store.
bool loadFixtureStore(const fixture::ModelFiles& files);

// Empties everything loadFixtureStore fills, the pre-classifier and its thresholds included.
void clearModelStore();

// Loads a generated model for the life of the object and clears the store afterwards.
class ScopedFixtureStore {
 public:
  explicit ScopedFixtureStore(const fixture::ModelOptions& options = fixture::ModelOptions());
  explicit ScopedFixtureStore(const fixture::ModelFiles& files);
  ~ScopedFixtureStore();
  ScopedFixtureStore(const ScopedFixtureStore&) = delete;
  ScopedFixtureStore& operator=(const ScopedFixtureStore&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace testsupport
