// Whole processes, timed side by side in one run with a peer doing the same work. For the
// exports the peer is objcopy from binutils converting the same 64 K of data (-I srec -O srec
// --srec-len=32, or -O binary). objcopy cannot read the header lines of a PROM file, so it gets
// the same records without them (the file an S-record export writes).
//   BM_ProcessStartVsObjcopy        r40 --version, which leaves before the terminal starts
//   BM_ExportSrecVsObjcopy          r40 --export-srec of the PROM file, in a folder of /tmp;
//                                   the export makes its file durable (objcopy does not)
//   BM_ExportSrecVsObjcopyInMemory  the same in /dev/shm, where that sync costs nothing
//   BM_ExportBinVsObjcopyInMemory   r40 --export-bin against objcopy -O binary, in /dev/shm
//   BM_InfoVsCat                    r40 --info over 1,000 PROM files of 8 K in one process,
//                                   against cat reading the same files
//   BM_InfoVsSrecInfo               the same against srec_info (package srecord) run once per
//                                   file, as a script would; skipped when it is not installed
// Each iteration runs the peer and r40 in turns, output to files in the same folder (or
// /dev/null); the iteration time is r40's, the counters give both medians and ratio = r40 / peer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec.h"
#include "paired_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using bench_support::Median;
using bench_support::Paired;
using bench_support::ProgramPath;

struct Folder : bench_support::ScratchFolder {
  std::string prom, srec;
  explicit Folder(const std::string& base) : ScratchFolder(base, "r40proc", false) {
    prom = root + "/BENCH.R40";
    srec = root + "/BENCH.MOT";
    codec::Image image = codec::Image::Make("FFFF", 2, "FF");
    for (uint32_t a = 0; a <= 0xFFFF; ++a) image.cells[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
    codec::FileInfo info;
    info.CommentCount = 1;
    std::ofstream(prom, std::ios::binary) << codec::Encode(image, info, 0, 0xFFFF, true, false);
    std::ofstream(srec, std::ios::binary) << codec::Encode(image, info, 0, 0xFFFF, false, false);
  }
};

Folder& OnDisk() {
  static Folder f("/tmp");
  return f;
}
Folder& InMemory() {
  static Folder f(bench_support::MemoryBase());
  return f;
}

// Runs argv (found on PATH) in folder with its standard files on /dev/null: the wall time in
// seconds, or -1 when it did not start or did not exit with 0.
double Run(const std::vector<std::string>& argv, const std::string& folder) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = -1;
  int status = -1;
  const bool started = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) == 0;
  if (started) waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&fa);
  return started && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// True when name is a program on PATH.
bool Installed(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string dir = dirs.substr(at, end - at);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// r40 and the peer in turns, each a whole process (or, for peer, whatever the function runs).
void Pair(benchmark::State& st, const std::string& folder, const std::string& setup,
          const std::function<double()>& peer, const char* peerName, const std::vector<std::string>& r40,
          const char* r40Missing) {
  // The settings r40 reads: a signed configuration of its own.
  setenv("VELK", setup.c_str(), 1);
  if (peer() < 0) {
    st.SkipWithError((std::string(peerName) + " did not run").c_str());
    return;
  }
  if (Run(r40, folder) < 0) {
    st.SkipWithError(r40Missing);
    return;
  }
  std::vector<double> mine, theirs;
  if (!Paired(st, peer, [&] { return Run(r40, folder); }, theirs, mine, "a run failed")) return;
  st.counters["r40_ms"] = Median(mine) * 1e3;
  st.counters[std::string(peerName) + "_ms"] = Median(theirs) * 1e3;
  st.counters["ratio"] = Median(mine) / Median(theirs);
}

void SideBySide(benchmark::State& st, const Folder& f, const std::vector<std::string>& r40,
                const char* r40Missing, const char* format = "srec") {
  std::vector<std::string> objcopy = {"objcopy", "-I", "srec", "-O", format};
  if (std::string_view(format) == "srec") objcopy.push_back("--srec-len=32");
  objcopy.push_back(f.srec);
  objcopy.push_back(f.root + "/objcopy." + format);
  Pair(st, f.root, f.setup, [&] { return Run(objcopy, f.root); }, "objcopy", r40, r40Missing);
}

void BM_ProcessStartVsObjcopy(benchmark::State& st) {
  SideBySide(st, OnDisk(), {ProgramPath(), "--version"}, "no r40 program beside the benchmarks");
}
BENCHMARK(BM_ProcessStartVsObjcopy)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void ExportSrec(benchmark::State& st, const Folder& f) {
  SideBySide(st, f, {ProgramPath(), "--export-srec", f.prom, f.root + "/EXPORT.MOT"}, "r40 --export-srec did not run");
}

void BM_ExportSrecVsObjcopy(benchmark::State& st) { ExportSrec(st, OnDisk()); }
BENCHMARK(BM_ExportSrecVsObjcopy)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_ExportSrecVsObjcopyInMemory(benchmark::State& st) { ExportSrec(st, InMemory()); }
BENCHMARK(BM_ExportSrecVsObjcopyInMemory)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_ExportBinVsObjcopyInMemory(benchmark::State& st) {
  const Folder& f = InMemory();
  SideBySide(st, f, {ProgramPath(), "--export-bin", f.prom, f.root + "/EXPORT.BIN"}, "r40 --export-bin did not run",
             "binary");
}
BENCHMARK(BM_ExportBinVsObjcopyInMemory)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// 1,000 PROM files of 8 K (a header, a comment, records of varied cells) in /dev/shm.
struct InfoFolder : bench_support::ScratchFolder {
  std::vector<std::string> names;
  InfoFolder() : ScratchFolder(bench_support::MemoryBase(), "r40info", false) {
    codec::FileInfo info;
    info.CommentCount = 1;
    for (int k = 0; k < 1000; ++k) {
      codec::Image image = codec::Image::Make("1FFF", 2, "FF");
      for (uint32_t a = 0; a <= 0x1FFF; ++a) image.cells[a] = static_cast<uint8_t>(a * 7 + (a >> 8) + k);
      names.push_back("F" + std::to_string(k) + ".R40");
      std::ofstream(root + "/" + names.back(), std::ios::binary) << codec::Encode(image, info, 0, 0x1FFF, true, false);
    }
  }
};

InfoFolder& InfoFiles() {
  static InfoFolder f;
  return f;
}

std::vector<std::string> WithFiles(std::vector<std::string> argv, const InfoFolder& f) {
  argv.insert(argv.end(), f.names.begin(), f.names.end());
  return argv;
}

void BM_InfoVsCat(benchmark::State& st) {
  const InfoFolder& f = InfoFiles();
  const std::vector<std::string> cat = WithFiles({"cat"}, f);
  Pair(st, f.root, f.setup, [&] { return Run(cat, f.root); }, "cat", WithFiles({ProgramPath(), "--info"}, f),
       "r40 --info did not run");
}
BENCHMARK(BM_InfoVsCat)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_InfoVsSrecInfo(benchmark::State& st) {
  if (!Installed("srec_info")) {
    st.SkipWithError("srec_info is not installed (package srecord): no pair");
    return;
  }
  const InfoFolder& f = InfoFiles();
  const auto perFile = [&] {
    double total = 0;
    for (const std::string& name : f.names) {
      const double t = Run({"srec_info", name}, f.root);
      if (t < 0) return -1.0;
      total += t;
    }
    return total;
  };
  Pair(st, f.root, f.setup, perFile, "srec_info", WithFiles({ProgramPath(), "--info"}, f), "r40 --info did not run");
}
BENCHMARK(BM_InfoVsSrecInfo)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
