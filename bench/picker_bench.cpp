// The file picker on a folder of 1000 PROM files: reading, sorting and drawing the list, and a
// comment search that opens every file (the text is in none of the comments).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/settings.h"
#include "files/current.h"
#include "files/picker.h"
#include "platform/host.h"
#include "terminal/headless.h"

namespace {

constexpr int kFiles = 1000;

struct Fixture {
  platform::HeadlessHost host;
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
    setup::settings().DefaultFolder = "C:\\";
    setup::settings().FileFilter = "*.";
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

Fixture& Setup() {
  static Fixture f;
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

}  // namespace
