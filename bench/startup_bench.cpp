// Start-up to the first screen, with and without a 64 K PROM file on the command line.
//   BM_StartupInProcess  RunProgram on the headless host, from its call to the flush that first
//                        shows the welcome screen; each run in a fresh child process, so every
//                        run starts from the program's start-up state.
//   BM_StartupOnPty      the r40 program on a pseudo-terminal, from the spawn to the first output
//                        that holds the welcome text: process start, terminal set-up and paint.
//   BM_StartupVsBareCurses the r40 program to its welcome screen on a pty beside the bare ncurses
//                        program of bench/peer, in plain C (initscr, one refresh, endwin), to its
//                        one frame, both built and linked the same way; the counters give both
//                        medians and the ratio. For the package's binary (R40_BENCH_PROGRAM),
//                        configure with the flags tools/deb.sh builds it with:
//                          DEB_BUILD_MAINT_OPTIONS=hardening=+all cmake -S . -B build-rel
//                            -DCMAKE_BUILD_TYPE=Release -DR40_BENCH=ON
//                            -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
//                            -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
// Each iteration runs both cases in turns; the counters give the medians and their difference.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "paired_support.h"
#include "platform/host.h"
#include "terminal/headless.h"
#include "terminal/screen.h"
#include "program/program.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench_support::Median;
using bench_support::Paired;
using bench_support::ProgramPath;

// A folder with the 64 K file and a setup folder whose signed configuration leads straight to
// the welcome screen.
struct StartFolder : bench_support::ScratchFolder {
  StartFolder() : ScratchFolder("/tmp", "r40start") {
    codec::Image image = codec::Image::Make("FFFF", 2, "FF");
    for (uint32_t a = 0; a <= 0xFFFF; ++a) image.cells[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
    codec::FileInfo info;
    info.CommentCount = 1;
    std::ofstream(work + "/BENCH.R40", std::ios::binary)
        << codec::Encode(image, info, 0, 0xFFFF, true, false);
  }
};

StartFolder& Folder() {
  static StartFolder f;
  return f;
}

void Report(benchmark::State& st, const std::vector<double>& none, const std::vector<double>& file) {
  st.counters["none_ms"] = Median(none) * 1e3;
  st.counters["file_ms"] = Median(file) * 1e3;
  st.counters["extra_ms"] = (Median(file) - Median(none)) * 1e3;
}

// The headless host that stops the run at the first flush of the welcome screen.
struct WelcomeStop {};
class StopAtWelcome : public terminal::HeadlessHost {
 public:
  Clock::time_point shown;
  void flush(const terminal::Screen& s) override {
    HeadlessHost::flush(s);
    if (terminal::Dump(s).find("Welcome to") != std::string::npos) {
      shown = Clock::now();
      throw WelcomeStop{};
    }
  }
};

// Seconds from RunProgram to the welcome screen, measured in a child; -1 when it did not get there.
double InProcessOnce(bool withFile) {
  const StartFolder& f = Folder();
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    StopAtWelcome host;
    platform::SetHost(&host);
    auto& ps = platform::state();
    ps.env["VELK"] = f.setup;
    ps.env["VELK_C"] = f.work;
    ps.env["SOURCE_DATE_EPOCH"] = "1798000000";
    std::vector<std::string> args;
    if (withFile) args.push_back("BENCH.R40");
    ps.args = args;
    double seconds = -1;
    const auto start = Clock::now();
    try {
      program::RunProgram(args);
    } catch (const WelcomeStop&) {
      seconds = std::chrono::duration<double>(host.shown - start).count();
    } catch (...) {
    }
    if (write(fds[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double seconds = -1;
  if (pid < 0 || read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return seconds;
}

void BM_StartupInProcess(benchmark::State& st) {
  std::vector<double> none, file;
  if (Paired(st, [] { return InProcessOnce(false); }, [] { return InProcessOnce(true); }, none, file,
             "the welcome screen did not show"))
    Report(st, none, file);
}
BENCHMARK(BM_StartupInProcess)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// Seconds from the spawn of program on an 80x25 pty to the text mark on it; -1 when it did not
// show within 5 seconds.
double ToMarkOnPty(const std::string& program, bool withFile, const std::string& mark) {
  const StartFolder& f = Folder();
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (chdir(f.work.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("VELK", f.setup.c_str(), 1);
    unsetenv("VELK_C");
    if (withFile)
      execl(program.c_str(), program.c_str(), "BENCH.R40", static_cast<char*>(nullptr));
    else
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  std::string seen;
  double seconds = -1;
  char buf[8192];
  while (Clock::now() - start < std::chrono::seconds(5)) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
    if (seen.find(mark) != std::string::npos) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
  }
  kill(pid, SIGTERM);
  // Drained until r40 has put the terminal back and gone.
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0 || read(master, buf, sizeof buf) <= 0) break;
  }
  waitpid(pid, nullptr, 0);
  close(master);
  return seconds;
}

double OnPtyOnce(const std::string& program, bool withFile) { return ToMarkOnPty(program, withFile, "Welcome to"); }

void BM_StartupOnPty(benchmark::State& st) {
  const std::string program = ProgramPath();
  if (access(program.c_str(), X_OK) != 0) {
    st.SkipWithError("no r40 program beside the benchmarks");
    return;
  }
  OnPtyOnce(program, false);  // the program's pages into memory
  std::vector<double> none, file;
  if (Paired(st, [&] { return OnPtyOnce(program, false); }, [&] { return OnPtyOnce(program, true); }, none,
             file, "the welcome screen did not show"))
    Report(st, none, file);
}
BENCHMARK(BM_StartupOnPty)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_StartupVsBareCurses(benchmark::State& st) {
  const std::string program = ProgramPath(), bare = bench_support::BesideBenchmarks("r40_bare_curses");
  if (access(program.c_str(), X_OK) != 0 || access(bare.c_str(), X_OK) != 0) {
    st.SkipWithError("no r40 program or bare ncurses peer beside the benchmarks");
    return;
  }
  // Both programs' pages into memory first.
  OnPtyOnce(program, false);
  ToMarkOnPty(bare, false, "bare frame");
  std::vector<double> peer, mine;
  if (!Paired(st, [&] { return ToMarkOnPty(bare, false, "bare frame"); }, [&] { return OnPtyOnce(program, false); },
              peer, mine, "a first frame did not show"))
    return;
  st.counters["r40_ms"] = Median(mine) * 1e3;
  st.counters["bare_ms"] = Median(peer) * 1e3;
  st.counters["ratio"] = Median(mine) / Median(peer);
}
BENCHMARK(BM_StartupVsBareCurses)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
