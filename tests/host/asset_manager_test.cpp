/*
 * Runs the host version of the NDK asset calls against a real directory tree. The fixture writes a
 * few small files into a temporary directory before each test and asks for the asset manager of
 * that path. The tests then list directories, try names that must not open, read an asset in
 * pieces and compare manager pointers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "android/asset_manager.h"
#include "pellucor_host_assets.h"
#include "support/fixture_dir.h"
#include "test_files.h"

namespace {

using testsupport::TempDir;
using hosttest::writeFile;

class AssetManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    ::mkdir(dir.file("models").c_str(), 0700);
    ::mkdir(dir.file("models/sub").c_str(), 0700);
    writeFile(dir.file("models/b.txt"), std::string("bee"));
    writeFile(dir.file("models/a.db"), std::string("0123456789"));
    // This name differs from b.txt only in case, so the fixture needs a case-sensitive file
    // system; otherwise this empty write would replace "bee" and the listing would be one name
    // short.
    writeFile(dir.file("models/B.txt"), std::string(""));
    writeFile(dir.file("models/sub/inner"), std::string("x"));
    writeFile(dir.file("top"), std::string("t"));
    mgr = pellucorHostAssetManager(dir.path().c_str());
    ASSERT_NE(mgr, nullptr);
  }
  TempDir dir;
  AAssetManager* mgr = nullptr;
};

std::vector<std::string> listing(AAssetDir* d) {
  std::vector<std::string> names;
  while (const char* n = AAssetDir_getNextFileName(d)) names.push_back(n);
  return names;
}

TEST_F(AssetManagerTest, ListsTheRegularFilesInByteOrder) {
  AAssetDir* d = AAssetManager_openDir(mgr, "models");
  ASSERT_NE(d, nullptr);
  // The count belongs to a manager and equal paths share one, so expecting exactly 1 relies on
  // this directory path not having been listed before.
  EXPECT_EQ(pellucorHostAssetListings(mgr), 1);
  // 'B' is byte 0x42 and 'a' is 0x61, so B.txt comes first; an order that ignores case would start
  // with a.db. The subdirectory "sub" is left out.
  EXPECT_EQ(listing(d), (std::vector<std::string>{"B.txt", "a.db", "b.txt"}));
  EXPECT_EQ(AAssetDir_getNextFileName(d), nullptr);
  AAssetDir_close(d);

  AAssetDir* root = AAssetManager_openDir(mgr, "");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(listing(root), (std::vector<std::string>{"top"}));
  AAssetDir_close(root);
}

TEST_F(AssetManagerTest, MissingDirectoryOrEscapingNames) {
  const int listed = pellucorHostAssetListings(mgr);
  EXPECT_EQ(AAssetManager_openDir(mgr, "nothing"), nullptr);
  EXPECT_EQ(AAssetManager_openDir(mgr, "models/b.txt"), nullptr);
  EXPECT_EQ(AAssetManager_openDir(mgr, "../"), nullptr);
  EXPECT_EQ(AAssetManager_openDir(mgr, "/"), nullptr);
  EXPECT_EQ(AAssetManager_openDir(nullptr, "models"), nullptr);
  // None of the refused opens may count as a listing.
  EXPECT_EQ(pellucorHostAssetListings(mgr), listed);
  EXPECT_EQ(AAssetManager_open(mgr, "models/../top", AASSET_MODE_STREAMING), nullptr);
  EXPECT_EQ(AAssetManager_open(mgr, (dir.path() + "/top").c_str(), AASSET_MODE_STREAMING), nullptr);
  EXPECT_EQ(AAssetManager_open(mgr, "models/sub", AASSET_MODE_STREAMING), nullptr);
  EXPECT_EQ(AAssetManager_open(mgr, "models/none", AASSET_MODE_STREAMING), nullptr);
  // Only a.db exists, so the name has to match in case too.
  EXPECT_EQ(AAssetManager_open(mgr, "models/A.db", AASSET_MODE_STREAMING), nullptr);
}

TEST_F(AssetManagerTest, ReadsFilesInPieces) {
  AAsset* a = AAssetManager_open(mgr, "models/a.db", AASSET_MODE_STREAMING);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(AAsset_getLength(a), 10);
  char buf[16] = {};
  EXPECT_EQ(AAsset_read(a, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Four of the ten bytes are already consumed, so a request for 16 yields the remaining 6 and the
  // next one yields 0.
  EXPECT_EQ(AAsset_read(a, buf, 16), 6);
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(AAsset_read(a, buf, 16), 0);
  AAsset_close(a);

  // Doubled slashes and a "." component still lead to the file, unlike the ".." names, which are
  // refused.
  AAsset* empty = AAssetManager_open(mgr, "models//./B.txt", AASSET_MODE_STREAMING);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(AAsset_getLength(empty), 0);
  EXPECT_EQ(AAsset_read(empty, buf, 0), 0);
  AAsset_close(empty);
  AAsset_close(nullptr);
  AAssetDir_close(nullptr);
}

TEST_F(AssetManagerTest, OneManagerPerDirectory) {
  EXPECT_EQ(pellucorHostAssetManager(dir.path().c_str()), mgr);
  EXPECT_NE(pellucorHostAssetManager((dir.path() + "/models").c_str()), mgr);
  EXPECT_EQ(pellucorHostAssetManager(nullptr), nullptr);
}

}  // namespace
