// Temporary directories for tests, and generated model directories in them.
#pragma once

#include <string>

#include "fixture/bytes.h"
#include "fixture/model_directory.h"

namespace testsupport {

// A fresh, empty directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A temporary directory holding the nine generated model files.
class FixtureModelDir : public TempDir {
 public:
  explicit FixtureModelDir(const fixture::ModelOptions& options = fixture::ModelOptions());
  explicit FixtureModelDir(const fixture::ModelFiles& files);
};

// The whole content of a file; empty when it cannot be read.
fixture::Bytes readFileBytes(const std::string& path);

}  // namespace testsupport
