// The file picker.
//   BM_ReadSortShow1000   reading, sorting and drawing the list of 1000 PROM files, headless
//   BM_CommentSearch1000  a comment search that opens every file (the text is in none of them)
//   BM_ReadSortShow10000  the same list on a folder of 10,000 files, which takes the first 1024
//   BM_PickerVsLsOnPty    the r40 program on a pty, from the key that opens the picker on a folder
//                         of 10,000 PROM files to the list on the terminal, timed in turns with
//                         `ls -l` (and `ls -f`) of the same folder writing to the same pty; the
//                         counters give the medians and ratio = r40 / ls -l
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "base/current.h"
#include "files/picker.h"
#include "paired_support.h"
#include "platform/host.h"
#include "terminal/headless.h"

namespace {

using bench_support::ProgramPath;

constexpr int kFiles = 1000;
constexpr int kManyFiles = 10000;

// A work folder of 10,000 PROM files and one folder, and a setup folder whose signed
// configuration leads straight to the welcome screen.
struct ManyFiles : bench_support::ScratchFolder {
  ManyFiles() : ScratchFolder("/tmp", "r40pickpty") {
    if (mkdir((work + "/ARKIV").c_str(), 0755) != 0) std::abort();
    for (int i = 0; i < kManyFiles; ++i) {
      const int n = (i * 3889) % kManyFiles;
      char name[16];
      std::snprintf(name, sizeof name, n % 2 ? "f%05d.r40" : "F%05d.R40", n);
      std::ofstream(work + "/" + name, std::ios::binary)
          << "#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S\r\n#2,2026-01-02,Kalle,Kund " << n << "\r\nS9030000FC\r\n";
    }
  }
};

ManyFiles& Many() {
  static ManyFiles f;
  return f;
}

struct Fixture {
  terminal::HeadlessHost host;
  std::string folder;

  Fixture() {
    platform::SetHost(&host);
    platform::state().fixedDate = platform::Date{2026, 12, 22};
    char tmpl[] = "/tmp/r40pickbench.XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    folder = tmpl;
    platform::state().env["VELK_C"] = folder;
    // Names written in a scrambled order and mixed case, so the sort has work to do.
    for (int i = 0; i < kFiles; ++i) {
      const int n = (i * 389) % kFiles;
      char name[16];
      std::snprintf(name, sizeof name, n % 2 ? "f%04d.r40" : "F%04d.R40", n);
      std::ofstream(folder + "/" + name, std::ios::binary)
          << "#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S\r\n#2,2026-01-02,Kalle,Kund nummer " << n
          << ", Lund\r\nS107000001020304EE\r\nS9030000FC\r\n";
    }
    base::settings().DefaultFolder = "C:\\";
    base::settings().FileFilter = "*.";
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

Fixture& Setup() {
  static Fixture f;
  platform::state().env["VELK_C"] = f.folder;
  return f;
}

void BM_ReadSortShow1000(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    files::pickerState().ListPage = 0;
    files::RefreshFileList("C:\\", "*.");
    if (files::pickerState().FileCount != kFiles) state.SkipWithError("files missing");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ReadSortShow1000)->Unit(benchmark::kMillisecond);

void BM_CommentSearch1000(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    if (files::CommentList("Ystad")) state.SkipWithError("found a file");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_CommentSearch1000)->Unit(benchmark::kMillisecond);

// The list of the 10,000 files without a terminal: what the folder costs.
void BM_ReadSortShow10000(benchmark::State& state) {
  Setup();
  platform::state().env["VELK_C"] = Many().work;
  for (auto _ : state) {
    files::pickerState().ListPage = 0;
    files::RefreshFileList("C:\\", "*.");
    if (files::pickerState().LastIndex != files::kMaxEntries) state.SkipWithError("files missing");
  }
}
BENCHMARK(BM_ReadSortShow10000)->Unit(benchmark::kMillisecond);

// ---- the whole program beside ls on one pty ----

using Clock = std::chrono::steady_clock;
using bench_support::Median;

// One 80x25 pty for the whole run; every program writes to its slave side, the benchmark reads
// the master side. The terminal modes are put back after each run of r40.
struct SharedPty {
  int master = -1, slave = -1;
  termios modes{};
  SharedPty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) std::abort();
    tcgetattr(slave, &modes);
  }
  SharedPty(const SharedPty&) = delete;
  SharedPty& operator=(const SharedPty&) = delete;
  ~SharedPty() {
    close(slave);
    close(master);
  }
  // Reads into seen until it holds text; false when the deadline passed first.
  bool ReadUntil(std::string& seen, std::string_view text, Clock::time_point deadline) {
    char buf[16384];
    while (seen.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads until nothing has come for quietMs.
  void Drain(int quietMs) {
    char buf[16384];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0 || read(master, buf, sizeof buf) <= 0) return;
    }
  }
};

// Seconds from the spawn of `ls flag` in folder, its output on the pty, to its exit; -1 when it
// failed.
double LsOnce(SharedPty& pty, const std::string& folder, const char* flag) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(pty.slave, 1) < 0 || dup2(pty.slave, 2) < 0 ||
        chdir(folder.c_str()) != 0)
      _exit(127);
    setenv("LANG", "C.UTF-8", 1);
    execlp("ls", "ls", flag, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  // The pty is read while ls writes (it would stop on a full pty), and its end is seen at once
  // through a process descriptor where the kernel has them.
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  char buf[16384];
  for (;;) {
    pollfd p[2] = {{pty.master, POLLIN, 0}, {exited, POLLIN, 0}};
    poll(p, exited >= 0 ? 2 : 1, exited >= 0 ? 5000 : 1);
    if (p[0].revents & POLLIN) {
      if (read(pty.master, buf, sizeof buf) <= 0) break;
    }
    if (exited >= 0 ? (p[1].revents & POLLIN) != 0 : waitpid(pid, nullptr, WNOHANG | WNOWAIT) == pid) break;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (exited >= 0) close(exited);
  int status = -1;
  waitpid(pid, &status, 0);
  pty.Drain(10);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// r40 started on the pty in the work folder, walked to the file menu; then the seconds from the
// key "h" (load) to the list's bottom line on the pty. -1 when a screen did not show.
double PickerOnce(SharedPty& pty, const std::string& program, const ManyFiles& f) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0 || dup2(pty.slave, 0) < 0 || dup2(pty.slave, 1) < 0 ||
        dup2(pty.slave, 2) < 0 || chdir(f.work.c_str()) != 0)
      _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("VELK", f.setup.c_str(), 1);
    unsetenv("VELK_C");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string seen;
  auto step = [&](const char* key, std::string_view until) {
    seen.clear();
    return (!key || write(pty.master, key, 1) == 1) && pty.ReadUntil(seen, until, deadline);
  };
  double seconds = -1;
  if (step(nullptr, "Welcome to") && step("\r", "HUVUDMENY") && step("f", "Filmeny")) {
    pty.Drain(30);  // the whole menu drawn and the key awaited
    const auto start = Clock::now();
    if (step("h", "S\xC3\xB6kv\xC3\xA4g: C:\\*.R40"))
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  kill(pid, SIGTERM);
  pty.Drain(50);
  waitpid(pid, nullptr, 0);
  pty.Drain(10);
  tcsetattr(pty.slave, TCSANOW, &pty.modes);
  return seconds;
}

void BM_PickerVsLsOnPty(benchmark::State& st) {
  const std::string program = ProgramPath();
  if (access(program.c_str(), X_OK) != 0) {
    st.SkipWithError("no r40 program beside the benchmarks");
    return;
  }
  const ManyFiles& f = Many();
  SharedPty pty;
  // The folder in the caches and the program's pages in memory before the timed runs.
  if (LsOnce(pty, f.work, "-l") < 0) {
    st.SkipWithError("ls did not run");
    return;
  }
  if (PickerOnce(pty, program, f) < 0) {
    st.SkipWithError("the picker's list did not show");
    return;
  }
  std::vector<double> mine, lsl, lsf;
  for (auto _ : st) {
    const double a = LsOnce(pty, f.work, "-l"), b = LsOnce(pty, f.work, "-f"), c = PickerOnce(pty, program, f);
    if (a < 0 || b < 0 || c < 0) {
      st.SkipWithError("a run failed");
      return;
    }
    lsl.push_back(a);
    lsf.push_back(b);
    mine.push_back(c);
    st.SetIterationTime(c);
  }
  st.counters["r40_ms"] = Median(mine) * 1e3;
  st.counters["ls_l_ms"] = Median(lsl) * 1e3;
  st.counters["ls_f_ms"] = Median(lsf) * 1e3;
  st.counters["ratio"] = Median(mine) / Median(lsl);
}
BENCHMARK(BM_PickerVsLsOnPty)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
