// Settings tests: drive C: a fresh temporary folder, the setup folder (VELK) C:\SETUP in it.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>

#include "files/temp_drive.h"
#include "platform/host.h"
#include "setup/setup.h"

namespace testing_support {

// Text lines as the configuration and trace files hold them: each ends in CR LF.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

class SetupTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    std::filesystem::create_directory(root / "SETUP");
    platform::state().env["VELK"] = "C:\\SETUP";
    // The trace output of the cell writes, as the module's start-up installs it.
    setup::InitSetUp();
  }
  void TearDown() override {
    // A test that leaves a trace output open must not leak it into the next one.
    if (setup::runtime().openDest != 0) platform::AbortFile(setup::runtime().traceOutput);
    TempDriveTest::TearDown();
  }
  std::string cfg(const std::string& name) const { return get("SETUP/" + name); }
  void putCfg(const std::string& name, const std::string& bytes) { put("SETUP/" + name, bytes); }
};

}  // namespace testing_support
