// Bytes the r40 program sends to a real terminal for one key, each beside a peer or a limit
// from the same run. Both programs run as whole processes on an 80x25 pty with
// TERM=xterm-256color; after each key the output is read until the terminal has been quiet.
//   BM_HexEditorDownBytes      Down in the hex editor on a random 64 K image; beside hexedit
//                              (Debian package hexedit) moving Down in the same bytes, and
//                              the limit of 60 bytes
//   BM_HexEditorPageTurnBytes  PgDn in the same editors; the limit is 1,941 bytes
//   BM_MainMenuBarMoveBytes    Down in the main menu; beside the limit of 130 bytes
// A peer that is not installed is named in the benchmark's label and its pair is skipped.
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
#include <random>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "paired_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench_support::Median;
using bench_support::ProgramPath;

constexpr const char* kDown = "\033OB";  // what xterm sends for Down in keypad mode
constexpr const char* kPgDn = "\033[6~";
constexpr double kCursorMoveLimit = 60;
constexpr double kPageTurnLimit = 1941;
constexpr double kMenuMoveLimit = 130;

// A work folder with the same random 64 K as a PROM file (BENCH.R40) and as plain bytes
// (BENCH.BIN), and a setup folder whose signed configuration leads straight to the welcome.
struct Folder : bench_support::ScratchFolder {
  Folder() : ScratchFolder("/tmp", "r40bytes") {
    codec::Image image = codec::Image::Make("FFFF", 2, "FF");
    std::mt19937 rng(40);
    std::string raw(0x10000, '\0');
    for (uint32_t a = 0; a <= 0xFFFF; ++a) {
      image.cells[a] = static_cast<uint8_t>(rng());
      raw[a] = static_cast<char>(image.cells[a]);
    }
    codec::FileInfo info;
    info.CommentCount = 1;
    std::ofstream(work + "/BENCH.R40", std::ios::binary)
        << codec::Encode(image, info, 0, 0xFFFF, true, false);
    std::ofstream(work + "/BENCH.BIN", std::ios::binary) << raw;
  }
};

Folder& TheFolder() {
  static Folder f;
  return f;
}

std::string HexeditPath() {
  for (const char* p : {"/usr/bin/hexedit", "/usr/local/bin/hexedit"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// One program on its own 80x25 pty; everything it writes is kept.
class PtyProgram {
 public:
  explicit PtyProgram(const std::vector<std::string>& argv) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    const Folder& f = TheFolder();  // made here, not in the child
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(f.work.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("VELK", f.setup.c_str(), 1);
      setenv("SOURCE_DATE_EPOCH", "1798000000", 1);
      unsetenv("VELK_C");
      unsetenv("ESCDELAY");
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;
  ~PtyProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    read(1000);  // drained until the program has put the terminal back and gone
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Waits at most 5 s for text in the output so far.
  bool waitFor(const std::string& text) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (seen_.find(text) == std::string::npos) {
      if (Clock::now() > end || read(100) < 0) return false;
    }
    return true;
  }
  // Reads until nothing came for quietMs; the bytes read.
  long settle(int quietMs = 150) {
    long n = 0;
    for (;;) {
      const long got = read(quietMs);
      if (got <= 0) return n;
      n += got;
    }
  }
  void send(const char* keys) {
    if (::write(master_, keys, std::char_traits<char>::length(keys)) < 0) std::abort();
  }
  // Bytes the program wrote for each of count presses of key.
  std::vector<double> perKey(const char* key, int count) {
    std::vector<double> sizes;
    for (int i = 0; i < count; ++i) {
      send(key);
      sizes.push_back(static_cast<double>(settle()));
    }
    return sizes;
  }

 private:
  // One wait of at most ms for output; the bytes read, 0 when none came, -1 at its end.
  long read(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return 0;
    char buf[8192];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return -1;
    seen_.append(buf, static_cast<std::size_t>(n));
    return n;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
};

// r40 in its hex editor on the random image.
bool OpenR40Editor(PtyProgram& p) {
  if (!p.started() || !p.waitFor("Welcome to")) return false;
  p.settle();
  p.send("\r");
  if (!p.waitFor("HUVUDMENY")) return false;
  p.settle();
  p.send("h");
  if (!p.waitFor("ASCII")) return false;
  p.settle();
  return true;
}

bool OpenHexedit(PtyProgram& p) {
  if (!p.started() || !p.waitFor("BENCH.BIN")) return false;
  p.settle();
  return true;
}

struct Figures {
  std::vector<double> mine, peer;
};

// Each iteration runs r40 and (when installed) hexedit afresh and presses key count times in
// each; the counters give the medians and the largest figures of both.
void HexEditorPair(benchmark::State& st, const char* key, int count, double limit) {
  const std::string r40 = ProgramPath(), hexedit = HexeditPath();
  if (access(r40.c_str(), X_OK) != 0) {
    st.SkipWithError("no r40 program beside the benchmarks");
    return;
  }
  Figures f;
  for (auto _ : st) {
    {
      PtyProgram p({r40, "BENCH.R40"});
      if (!OpenR40Editor(p)) {
        st.SkipWithError("the r40 hex editor did not open");
        return;
      }
      for (double n : p.perKey(key, count)) f.mine.push_back(n);
    }
    if (!hexedit.empty()) {
      PtyProgram p({hexedit, "BENCH.BIN"});
      if (!OpenHexedit(p)) {
        st.SkipWithError("hexedit did not start");
        return;
      }
      for (double n : p.perKey(key, count)) f.peer.push_back(n);
    }
  }
  st.counters["r40_median"] = Median(f.mine);
  st.counters["r40_max"] = *std::max_element(f.mine.begin(), f.mine.end());
  st.counters["limit"] = limit;
  if (hexedit.empty()) {
    st.SetLabel("hexedit not installed: pair skipped");
    return;
  }
  st.counters["hexedit_median"] = Median(f.peer);
  st.counters["hexedit_min"] = *std::min_element(f.peer.begin(), f.peer.end());
  st.counters["hexedit_max"] = *std::max_element(f.peer.begin(), f.peer.end());
}

void BM_HexEditorDownBytes(benchmark::State& st) { HexEditorPair(st, kDown, 14, kCursorMoveLimit); }
BENCHMARK(BM_HexEditorDownBytes)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HexEditorPageTurnBytes(benchmark::State& st) {
  HexEditorPair(st, kPgDn, 8, kPageTurnLimit);
}
BENCHMARK(BM_HexEditorPageTurnBytes)->Iterations(3)->Unit(benchmark::kMillisecond);

// Down through the six items of the main menu and round to the first again.
void BM_MainMenuBarMoveBytes(benchmark::State& st) {
  const std::string r40 = ProgramPath();
  if (access(r40.c_str(), X_OK) != 0) {
    st.SkipWithError("no r40 program beside the benchmarks");
    return;
  }
  std::vector<double> moves;
  for (auto _ : st) {
    PtyProgram p({r40});
    if (!p.started() || !p.waitFor("Welcome to")) {
      st.SkipWithError("r40 did not start");
      return;
    }
    p.settle();
    p.send("\r");
    if (!p.waitFor("HUVUDMENY")) {
      st.SkipWithError("the main menu did not show");
      return;
    }
    p.settle();
    for (double n : p.perKey(kDown, 12)) moves.push_back(n);
  }
  st.counters["r40_median"] = Median(moves);
  st.counters["r40_max"] = *std::max_element(moves.begin(), moves.end());
  st.counters["limit"] = kMenuMoveLimit;
}
BENCHMARK(BM_MainMenuBarMoveBytes)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
