// Screen tests whose drive C: is a fresh temporary folder.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/host.h"
#include "terminal/screen.h"
#include "support/harness.h"

namespace testing_support {

class TempDriveTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "r40drive.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    platform::state().env["VELK_C"] = root.string();
  }
  void TearDown() override {
    EXPECT_EQ(platform::OpenFileCount(), 0) << "a file was left open";
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    ScreenTest::TearDown();
  }
  void put(const std::string& rel, const std::string& bytes) {
    std::ofstream(root / rel, std::ios::binary) << bytes;
  }
  std::string get(const std::string& rel) const {
    std::ifstream in(root / rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The screen as last shown to the user (during the last key wait).
  std::string shownDump() const { return terminal::Dump(host.shown()); }

  std::filesystem::path root;
};

}  // namespace testing_support
