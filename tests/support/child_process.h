// Runs tests of the current test binary in a child process with a changed environment, for the
// tests that need a fresh process: a different allocator fill, a clean peak memory figure.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ChildResult {
  bool exitedCleanly = false;  // started, and exited with status 0
  std::string output;          // what it wrote to standard output
};

// Runs this binary with --gtest_filter=filter and the current environment, in which every
// "NAME=value" of settings replaces NAME (or adds it). ASAN_OPTIONS settings are appended to
// the ones already in force instead. Child processes cannot be started under the ARM emulator:
// callers are HostOnly tests.
ChildResult runTestsInChild(const std::string& filter, const std::vector<std::string>& settings);

// The first line of output that starts with tag (tag included); empty when there is none.
std::string lineStartingWith(const std::string& output, const std::string& tag);

}  // namespace testsupport
