// Batch runs under signals and a file size limit, in child processes (they change the signal
// handling and may end the process), with named temporaries, so a temporary left has a name.
#include "batch/batch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files_detail.h"
#include "platform/host.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class BatchSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "r40batch.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    fs::copy_file(std::string(R40_GOLDEN_DIR) + "/../batch/fixtures/BASE7.R40", root / "BASE7.R40");
    std::ofstream(root / "R40.CFG", std::ios::binary) << "O:01  Egen signatur:         TEKNIKER\r\n";
    std::ofstream(root / "OUT.MOT", std::ios::binary) << "OLD\r\n";
    env = "VELK=" + root.string();
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs the export in a child that prepare() sets up first; its exit code, or -signal.
  template <class Prepare>
  int Export(Prepare prepare) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      platform::detail::table().unnamedTemps = false;
      platform::RequestStop(0);
      prepare();
      char* envp[] = {env.data(), nullptr};
      _exit(batch::RunBatch({"--export-srec", (root / "BASE7.R40").string(), (root / "OUT.MOT").string()}, envp));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  // Nothing but the input, the configuration and OUT.
  std::vector<std::string> strays() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root)) {
      const std::string n = e.path().filename().string();
      if (n != "BASE7.R40" && n != "R40.CFG" && n != "OUT.MOT") out.push_back(n);
    }
    return out;
  }

  fs::path root;
  std::string env;
};

TEST_F(BatchSignalTest, ASizeLimitFailsTheWriteAndLeavesTheOldFile) {
  const int code = Export([] {
    rlimit r{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &r);
    if (!std::freopen("/dev/null", "w", stderr)) std::abort();
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(Slurp(root / "OUT.MOT"), "OLD\r\n");
  EXPECT_TRUE(strays().empty()) << strays()[0];
}

TEST_F(BatchSignalTest, ASignalDuringAnExportEndsTheRunWithAWholeFileOrTheOldOne) {
  ASSERT_EQ(Export([] {}), 0);
  const std::string whole = Slurp(root / "OUT.MOT");
  int stopped = 0;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    for (long us : {1, 300, 1000, 3000, 6000, 10000, 20000, 40000}) {
      SCOPED_TRACE(std::to_string(sig) + " after " + std::to_string(us) + " us");
      std::ofstream(root / "OUT.MOT", std::ios::binary) << "OLD\r\n";
      const int code = Export([sig, us] {
        // The signal comes from a timer, at a moment within the run. The handlers the run
        // installs are there before, so none comes before them.
        platform::InstallSignalHandlers();
        sigevent ev{};
        ev.sigev_notify = SIGEV_SIGNAL;
        ev.sigev_signo = sig;
        timer_t t;
        itimerspec at{};
        at.it_value.tv_nsec = us * 1000;
        if (timer_create(CLOCK_MONOTONIC, &ev, &t) == 0) timer_settime(t, 0, &at, nullptr);
      });
      ASSERT_TRUE(code == 0 || code == 128 + sig) << "exit " << code;
      if (code != 0) ++stopped;
      const std::string now = Slurp(root / "OUT.MOT");
      EXPECT_TRUE(now == "OLD\r\n" || now == whole) << now.size() << " bytes";
      EXPECT_TRUE(strays().empty()) << strays()[0];
    }
  }
  EXPECT_GT(stopped, 0);
}

}  // namespace
