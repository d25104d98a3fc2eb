// Writing files for the tests.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace hosttest {

// Replaces an existing file. The temporary stream closes at the end of the statement, so the bytes
// can be read back at once.
inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace hosttest
