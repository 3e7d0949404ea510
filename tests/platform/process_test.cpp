// The private folders handed to programmer commands: removed whole, however the command filled
// them, and a leftover that no running process holds is found and removed by a later start.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "r40proc.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    const char* t = getenv("TMPDIR");
    oldTmp = t ? t : "";
    hadTmp = t != nullptr;
    setenv("TMPDIR", root.c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp)
      setenv("TMPDIR", oldTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec))
      chmod(e.path().c_str(), 0700);
    fs::remove_all(root, ec);
  }
  void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path root;
  std::string oldTmp;
  bool hadTmp = false;
};

TEST_F(Folders, APrivateFolderGoesWithWhateverTheCommandMadeInIt) {
  std::string path;
  {
    platform::PrivateFolder f;
    ASSERT_TRUE(f.ok());
    path = fs::path(f.file("x")).parent_path().string();
    ASSERT_TRUE(f.write("image.bin", "\x01\x02"));
    fs::create_directories(fs::path(path) / "sub" / "deeper");
    touch(fs::path(path) / "sub" / "deeper" / "a");
    fs::create_directory(f.file("chip.bin"));  // the file the command was to write, a folder
    touch(fs::path(f.file("chip.bin")) / "b");
    fs::create_symlink("/", fs::path(path) / "link");
    chmod((fs::path(path) / "sub" / "deeper").c_str(), 0);
    chmod(f.file("chip.bin").c_str(), 0500);
    EXPECT_FALSE(f.read("chip.bin", 16));
    // Held while it lives: a later start leaves it.
    EXPECT_EQ(platform::RemoveStaleFolders(), 0);
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(Folders, OnlyUnheldFoldersOfTheProgramsOwnNamesAreRemoved) {
  // Left by a run that could not remove it, with folders it cannot list.
  fs::create_directories(root / "r40-Stale1" / "a" / "b");
  touch(root / "r40-Stale1" / "a" / "b" / "c");
  chmod((root / "r40-Stale1" / "a").c_str(), 0);
  // What is not such a folder, or is one that some process holds, stays.
  fs::create_directories(root / "elsewhere");
  touch(root / "elsewhere" / "keep");
  fs::create_directory_symlink(root / "elsewhere", root / "r40-Link12");
  touch(root / "r40-File12");
  for (const char* n : {"r40-abc", "r40-abcdefg", "r40-ab.def", "xr40-abcdef", "r40-held99"})
    fs::create_directory(root / n);
  const int held = open((root / "r40-held99").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

  EXPECT_EQ(platform::RemoveStaleFolders(), 1);
  EXPECT_FALSE(fs::exists(root / "r40-Stale1"));
  for (const char* n : {"elsewhere/keep", "r40-Link12", "r40-File12", "r40-abc", "r40-abcdefg", "r40-ab.def",
                        "xr40-abcdef", "r40-held99"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(root / n))) << n;

  close(held);
  EXPECT_EQ(platform::RemoveStaleFolders(), 1);
  EXPECT_FALSE(fs::exists(root / "r40-held99"));
}

}  // namespace
