// Printer commands ("|command" targets): however the program stops waiting for one, nothing it
// started keeps running, and a close that waits can be given up at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using Clock = std::chrono::steady_clock;

// Running: not a zombie waiting for its parent, nor one being reaped (X, seen for a moment).
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t paren = line.rfind(')');
  if (paren == std::string::npos || paren + 2 >= line.size()) return false;
  const char state = line[paren + 2];
  return state != 'Z' && state != 'X';
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::state() = {};
    std::string tmpl = (fs::temp_directory_path() / "r40cmd.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
  }
  void TearDown() override {
    SetDeviceTimeout(10000);
    EXPECT_EQ(OpenFileCount(), 0);
    for (pid_t p : pids) kill(p, SIGKILL);  // a failing test leaves nothing behind either
    fs::remove_all(root);
  }

  // A pipeline of two stages that neither reads its input nor ends; each stage writes its
  // process number to a file first. Opened as LPT1; returns once both numbers are there.
  void openStuckPipeline(File& f) {
    const std::string list = (root / "pids").string();
    fs::remove(list);
    platform::state().env["VELK_LPT1"] = "|sh -c 'echo $$ >> \"" + list + "\"; exec sleep 1000' | sh -c 'echo $$ >> \"" +
                                         list + "\"; exec cat > /dev/null'";
    ASSERT_EQ(OpenDevice(f, "LPT1"), kIoOk);
    pids.clear();
    for (int i = 0; i < 500 && pids.size() < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream in(list);
      pids.clear();
      for (pid_t p; in >> p;) pids.push_back(p);
    }
    ASSERT_EQ(pids.size(), 2u) << "the pipeline never started";
    for (pid_t p : pids) ASSERT_TRUE(Alive(p));
  }
  // Every stage ended (within two seconds: init reaps them after their shell went).
  void expectPipelineGone() {
    const auto until = Clock::now() + std::chrono::seconds(2);
    for (pid_t p : pids) {
      while (Alive(p) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_FALSE(Alive(p)) << "stage " << p << " still runs";
    }
  }

  fs::path root;
  std::vector<pid_t> pids;
};

TEST_F(Commands, EveryWayOfGivingUpEndsTheWholePipeline) {
  const struct {
    const char* how;
    std::function<IoCode(File&)> end;
    IoCode code;
  } cases[] = {
      {"cancel", [](File& f) { return CloseDevice(f, true); }, kIoOk},
      {"time-out at the close",
       [](File& f) {
         SetDeviceTimeout(100);
         return CloseDevice(f, false);
       },
       kDeviceWriteFault},
      {"given up while the close waits", [](File& f) { return CloseDevice(f, false, [] { return true; }); }, kIoOk},
      {"the program ends",
       [](File&) {
         SetDeviceTimeout(100);  // the command gets three of them to end by itself
         AbortOpenFiles();
         return kIoOk;
       },
       kIoOk},
      {"the program ends on a signal",
       [](File&) {
         RequestStop(SIGTERM);
         AbortOpenFiles();
         RequestStop(0);
         return kIoOk;
       },
       kIoOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    File f;
    openStuckPipeline(f);
    EXPECT_EQ(WriteLine(f, "en rad"), kIoOk);
    const auto start = Clock::now();
    EXPECT_EQ(c.end(f), c.code);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(IsOpen(f));
    expectPipelineGone();
  }
}

TEST_F(Commands, AWaitingCloseGivenUpReturnsAtOnce) {
  // The close would wait three device timeouts (30 s); the caller gives up after 100 ms.
  File f;
  openStuckPipeline(f);
  const auto start = Clock::now();
  int asked = 0;
  const IoCode code = CloseDevice(f, false, [&] { return Clock::now() - start > std::chrono::milliseconds(100) && ++asked; });
  const auto took = Clock::now() - start;
  EXPECT_EQ(code, kIoOk) << "given up is no failure of the command";
  EXPECT_EQ(asked, 1) << "asked again after it said yes";
  EXPECT_LT(took, std::chrono::seconds(1));
  expectPipelineGone();

  // A command that ends by itself is waited for and its result told, whatever the caller says
  // while it works.
  platform::state().env["VELK_LPT1"] = "|cat > /dev/null; sleep 0.2; exit 3";
  ASSERT_EQ(OpenDevice(f, "LPT1"), kIoOk);
  EXPECT_EQ(WriteLine(f, "en rad"), kIoOk);
  int polls = 0;
  EXPECT_EQ(CloseDevice(f, false, [&] { return ++polls, false; }), kDeviceWriteFault);
  EXPECT_GT(polls, 0);
}

}  // namespace
