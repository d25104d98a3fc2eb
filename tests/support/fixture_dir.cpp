/*
 * Creates a uniquely named directory per object, optionally writes model files into it, and
 * deletes it when the object goes.
 */
#include "support/fixture_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace testsupport {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/pellucor-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = name.data();
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

FixtureModelDir::FixtureModelDir(const fixture::ModelOptions& options) {
  // The base class has already made the directory, so path() is valid here.
  fixture::writeModelDirectory(path(), options);
}

FixtureModelDir::FixtureModelDir(const fixture::ModelFiles& files) {
  fixture::writeModelFiles(path(), files);
}

fixture::Bytes readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return fixture::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
