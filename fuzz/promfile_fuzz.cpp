// libFuzzer target: any bytes as a PROM file, through the loader with its windows on the headless
// host. The loader must come back without a crash, without touching memory outside the image,
// without an internal error report and with no file left open.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/promfile.h"
#include "platform/files.h"
#include "platform/host.h"
#include "terminal/headless.h"
#include "prom/prom.h"
#include "support/reset.h"

// Freed memory is held back only briefly, so the run's memory stays flat.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

// The input goes to a file in memory where the host has one: rewriting a file on disk for
// every input costs more than loading it.
std::string& InputPath() {
  static std::string path = [] {
    char shm[] = "/dev/shm/r40fuzz.XXXXXX";
    char tmp[] = "/tmp/r40fuzz.XXXXXX";
    const char* dir = mkdtemp(shm);
    if (!dir) dir = mkdtemp(tmp);
    if (!dir) std::abort();
    static std::string folder = dir;
    std::atexit([] {
      unlink((folder + "/IN.R40").c_str());
      rmdir(folder.c_str());
    });
    return folder + "/IN.R40";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static terminal::HeadlessHost host;
  platform::SetHost(&host);
  testing_support::ResetAll();
  prom::MAKE_PROM("1FFF", 2, "FF", true);

  const std::string& path = InputPath();
  unlink(path.c_str());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  for (bool makeCurrent : {true, false}) {
    try {
      files::LoadPromFile(path, makeCurrent);
    } catch (const terminal::HarnessStop& stop) {
      // Only a window that waits for a key without a time limit ends the run: the address
      // warning or the internal error report. Bad input must never lead there.
      std::fprintf(stderr, "the load stopped at a report waiting for a key\n");
      std::abort();
    }
  }
  if (platform::OpenFileCount() != 0) std::abort();
  return 0;
}
