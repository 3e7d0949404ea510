// Two runs timed in turn on every iteration, so both meet the same machine, and their medians;
// the scratch folders the runs work in, and the r40 program beside the benchmarks.
#pragma once
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench_support {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// first and second give seconds, or < 0 for a run that failed; the iteration's time is second's.
// False after a failed run, with the benchmark skipped under the text failed.
inline bool Paired(benchmark::State& st, const std::function<double()>& first,
                   const std::function<double()>& second, std::vector<double>& firstTimes,
                   std::vector<double>& secondTimes, const char* failed) {
  for (auto _ : st) {
    const double a = first(), b = second();
    if (a < 0 || b < 0) {
      st.SkipWithError(failed);
      return false;
    }
    firstTimes.push_back(a);
    secondTimes.push_back(b);
    st.SetIterationTime(b);
  }
  return true;
}

// A fresh folder under base, removed with the object: its setup folder holds a signed
// configuration that leads straight to the welcome screen, its work folder (when asked for) is
// empty.
struct ScratchFolder {
  std::string root, work, setup;
  ScratchFolder(const std::string& base, const char* name, bool withWork = true) {
    std::string tmpl = base + "/" + name + ".XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    setup = root + "/setup";
    if (withWork) work = root + "/work";
    if (mkdir(setup.c_str(), 0755) != 0 || (withWork && mkdir(work.c_str(), 0755) != 0)) std::abort();
    std::ofstream(setup + "/R40.CFG", std::ios::binary) << "O:01  Egen signatur:         TEKNIKER\r\n";
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

// /dev/shm where it can be written, a folder in memory; else /tmp.
inline std::string MemoryBase() { return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

// A program built beside the benchmark executable.
inline std::string BesideBenchmarks(const std::string& name) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return name;
  std::string self(buf, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + name;
}

// The r40 program the process and terminal benchmarks run: R40_BENCH_PROGRAM when it is set
// (the binary of a package, say), else the one built beside the benchmarks.
inline std::string ProgramPath() {
  const char* chosen = std::getenv("R40_BENCH_PROGRAM");
  return chosen && *chosen ? std::string(chosen) : BesideBenchmarks("r40");
}

}  // namespace bench_support
