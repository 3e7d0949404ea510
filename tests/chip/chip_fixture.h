// Tests of the device programmer: the simulated programmer's folder on PATH, a chip file and a
// private TMPDIR of the test's own, so that whatever a run leaves behind is seen.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "platform/host.h"
#include "prom/prom.h"
#include "support/harness.h"

namespace testing_support {

class ChipTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "r40chip.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    std::filesystem::create_directory(dir / "tmp");
    oldPath = getenv("PATH") ? getenv("PATH") : "";
    oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    const std::string fixtures = std::string(R40_GOLDEN_DIR) + "/../chip/fixtures";
    setenv("PATH", (fixtures + ":" + oldPath).c_str(), 1);
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    setenv("FAKEPROG_CHIP", (dir / "chip.bin").c_str(), 1);
    setenv("FAKEPROG_LOG", (dir / "log").c_str(), 1);
    unsetenv("FAKEPROG_FAULT");
    auto& env = platform::state().env;
    env["VELK_PROG_WRITE"] = "fakeprog.sh -p {device} -w {file}";
    env["VELK_PROG_READ"] = "fakeprog.sh -p {device} -r {file}";
    base::settings().PromType = "27C64";
    base::settings().LogFileName = "";
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    prom::WRITE_DEC(0x0010, "A5", 2);
    prom::WRITE_DEC(0x0123, "5A", 2);
    prom::state().Saved = true;
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    if (oldTmp.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTmp.c_str(), 1);
    unsetenv("FAKEPROG_FAULT");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    ScreenTest::TearDown();
  }
  void fault(const char* name) { setenv("FAKEPROG_FAULT", name, 1); }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // Nothing of a run is left: no temporary file, no process of the programmer's group.
  void expectNothingLeft() const {
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << "a temporary file was left";
    std::istringstream pids(read("log.pids"));
    for (int pid = 0; pids >> pid;) {
      // A killed helper is reaped by whoever inherits it, a moment later.
      for (int i = 0; i < 100 && kill(pid, 0) == 0 && !Zombie(pid); ++i) usleep(20000);
      EXPECT_TRUE(kill(pid, 0) != 0 || Zombie(pid)) << "process " << pid << " still runs";
    }
  }

  static bool Zombie(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    // Z: waiting to be reaped; X: being reaped.
    return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
  }

  std::filesystem::path dir;
  std::string oldPath, oldTmp;
};

}  // namespace testing_support
