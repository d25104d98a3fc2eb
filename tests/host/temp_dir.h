// A scratch directory for one test, removed with everything in it at the end.
#pragma once

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace hosttest {

// Owns the directory. Copying is off because two owners would both delete the same tree.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/pellucor-host-XXXXXX";
    // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer that ends
    // in a zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // On failure the path stays empty, and the destructor then removes nothing.
    if (::mkdtemp(buf.data()) != nullptr) path_ = buf.data();
  }
  // FTW_DEPTH visits contents before their directory, since remove only takes an empty one.
  // FTW_PHYS keeps the walk from following symbolic links out of the tree.
  ~TempDir() {
    if (!path_.empty())
      ::nftw(
          path_.c_str(),
          [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
          FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Binary mode writes the bytes without newline translation.
inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace hosttest
