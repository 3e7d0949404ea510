// Whole processes, timed side by side in one run with objcopy from binutils converting the same
// 64 K of data: objcopy -I srec -O srec --srec-len=32. objcopy cannot read the header lines of a
// PROM file, so it gets the same records without them (the file an S-record export writes).
//   BM_ProcessStartVsObjcopy        r40 --version, which leaves before the terminal starts
//   BM_ExportSrecVsObjcopy          r40 --export-srec of the PROM file, in a folder of /tmp;
//                                   the export makes its file durable (objcopy does not)
//   BM_ExportSrecVsObjcopyInMemory  the same in /dev/shm, where that sync costs nothing
// Each iteration runs objcopy and r40 in turns, output to files in the same folder; the
// iteration time is r40's, the counters give both medians and ratio = r40 / objcopy.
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
#include <string>
#include <vector>

#include "codec/codec.h"
#include "paired_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using bench_support::Median;
using bench_support::Paired;

struct Folder {
  std::string root, prom, srec, setup;
  explicit Folder(const char* base) {
    std::string tmpl = std::string(base) + "/r40proc.XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    prom = root + "/BENCH.R40";
    srec = root + "/BENCH.MOT";
    setup = root + "/setup";
    if (mkdir(setup.c_str(), 0755) != 0) std::abort();
    std::ofstream(setup + "/R40.CFG", std::ios::binary) << "O:01  Egen signatur:         TEKNIKER\r\n";
    files::codec::Image image = files::codec::Image::Make("FFFF", 2, "FF");
    for (uint32_t a = 0; a <= 0xFFFF; ++a) image.cells[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
    files::codec::FileInfo info;
    info.CommentCount = 1;
    std::ofstream(prom, std::ios::binary) << files::codec::Encode(image, info, 0, 0xFFFF, true, false);
    std::ofstream(srec, std::ios::binary) << files::codec::Encode(image, info, 0, 0xFFFF, false, false);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Folder& OnDisk() {
  static Folder f("/tmp");
  return f;
}
Folder& InMemory() {
  static Folder f(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
  return f;
}

std::string ProgramPath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "r40";
  std::string self(buf, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + "r40";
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

void SideBySide(benchmark::State& st, const Folder& f, const std::vector<std::string>& r40,
                const char* r40Missing) {
  // The settings r40 reads: a signed configuration of its own.
  setenv("VELK", f.setup.c_str(), 1);
  const std::vector<std::string> objcopy = {"objcopy", "-I", "srec", "-O", "srec", "--srec-len=32", f.srec,
                                            f.root + "/objcopy.srec"};
  if (Run(objcopy, f.root) < 0) {
    st.SkipWithError("objcopy did not run");
    return;
  }
  if (Run(r40, f.root) < 0) {
    st.SkipWithError(r40Missing);
    return;
  }
  std::vector<double> mine, peer;
  if (!Paired(st, [&] { return Run(objcopy, f.root); }, [&] { return Run(r40, f.root); }, peer, mine,
              "a run failed"))
    return;
  st.counters["r40_ms"] = Median(mine) * 1e3;
  st.counters["objcopy_ms"] = Median(peer) * 1e3;
  st.counters["ratio"] = Median(mine) / Median(peer);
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

}  // namespace
