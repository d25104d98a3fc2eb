/*
 * Runs the fixture tool's entry point in-process and checks its exit status, its messages and the
 * files it leaves on disk. A helper turns a list of strings into an argument vector and captures
 * the output stream. The expected bytes come from calling the fixture library directly, so the
 * tool is held to the library's own result.
 */
#include "fixture/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixture/face_designs.h"
#include "fixture/model_directory.h"
#include "support/fixture_dir.h"

namespace {

int run(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::vector<const char*> argv = {"make_fixture_models"};
  // These pointers borrow from args, which stays unchanged until the call returns.
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  const int status = fixture::makeFixtureModelsMain(static_cast<int>(argv.size()), argv.data(), out);
  if (err != nullptr) *err = out.str();
  return status;
}

TEST(FixtureCommandLine, WritesTheSameFilesAsTheLibrary) {
  testsupport::TempDir dir;
  const std::string target = dir.file("models");
  ASSERT_EQ(run({"--seed", "9", "--K", "4", "--D", "8", "--P", "5", target}), 0);
  fixture::ModelOptions o;
  o.seed = 9;
  o.K = 4;
  o.D = 8;
  o.P = 5;
  for (const auto& [name, bytes] : fixture::makeModelFiles(o)) {
    EXPECT_EQ(testsupport::readFileBytes(target + "/" + name), bytes) << name;
  }
}

TEST(FixtureCommandLine, ReferenceSizeThenOverrides) {
  fixture::ModelOptions o;
  std::string directory;
  // The seed given before --reference must survive it, while the later --D replaces the 64 that it
  // sets.
  const char* argv[] = {"p", "--seed", "3", "--reference", "--D", "32", "out"};
  ASSERT_TRUE(fixture::parseFixtureArguments(7, argv, o, directory));
  EXPECT_EQ(o.seed, 3u);
  EXPECT_EQ(o.K, 64);
  EXPECT_EQ(o.D, 32);
  EXPECT_EQ(o.P, 3);
  EXPECT_EQ(directory, "out");
}

TEST(FixtureCommandLine, DetectableFacesSurviveReference) {
  testsupport::TempDir dir;
  const std::string target = dir.file("models");
  ASSERT_EQ(run({"--detectable-faces", "--reference", target}), 0);
  // The expected model applies the two options in the opposite order to the command line.
  fixture::ModelOptions o = fixture::referenceSizeOptions();
  fixture::useDetectableFaces(o);
  EXPECT_EQ(testsupport::readFileBytes(target + "/" + fixture::kFaceModelFile),
            fixture::makeModelFiles(o).at(fixture::kFaceModelFile));
}

TEST(FixtureCommandLine, BadArgumentsPrintUsage) {
  // Covers a missing directory or value, numbers out of range or with trailing characters, an
  // unknown option and a second directory.
  const std::vector<std::vector<std::string>> cases = {
      {},           {"--K"},          {"--K", "0", "d"}, {"--K", "x", "d"}, {"--P", "2", "d"},
      {"--D", "-4", "d"}, {"--seed", "1x", "d"}, {"--bogus", "d"}, {"d", "e"},
  };
  for (const auto& args : cases) {
    std::string err;
    EXPECT_EQ(run(args, &err), 1) << ::testing::PrintToString(args);
    EXPECT_NE(err.find("usage:"), std::string::npos);
  }
}

TEST(FixtureCommandLine, UnwritableDirectoryIsStatusTwo) {
  testsupport::TempDir dir;
  // A regular file stands where a parent directory is needed, so creation fails whatever the
  // user's permissions.
  fixture::writeModelFiles(dir.path(), {{"plain", fixture::Bytes{1}}});
  std::string err;
  EXPECT_EQ(run({dir.file("plain") + "/models"}, &err), 2);
  EXPECT_NE(err.find("make_fixture_models:"), std::string::npos);
}

}  // namespace
