// Save and load of a 64 K image of 8-bit cells (2048 records of 32 cells) as a PROM file, through
// the screens and the file layer, and through the codec alone in memory.
// For comparison, time a converter on the same file, e.g.
//   srec_cat BENCH.R40 -o /dev/null -intel    (the file is left in the temp folder)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/settings.h"
#include "codec/codec.h"
#include "base/current.h"
#include "files/promfile.h"
#include "platform/files.h"
#include "platform/host.h"
#include "terminal/headless.h"
#include "prom/prom.h"
#include "support/pattern.h"
#include "alloc_count.h"

namespace {

struct Fixture {
  terminal::HeadlessHost host;
  std::string folder, path;
  bool removeAtExit;

  Fixture(const char* base, bool remove) : removeAtExit(remove) {
    platform::SetHost(&host);
    platform::state().fixedDate = platform::Date{2026, 12, 22};
    base::settings().LogFileName = "";
    std::string tmpl = std::string(base) + "/r40bench.XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    folder = tmpl;
    path = folder + "/BENCH.R40";
    testing_support::FillPattern64K();
    Use();
    files::SavePromFile(path, 0, 0xFFFF, true, false);
  }
  ~Fixture() {
    std::error_code ec;
    if (removeAtExit) std::filesystem::remove_all(folder, ec);
  }
  // As after a load of this file: the same file again, unchanged, so a save asks nothing.
  void Use() {
    platform::SetHost(&host);
    prom::state().Saved = true;
    auto& f = base::currentFile();
    f.CurrentName = "BENCH";
    f.SavedName = "BENCH";
    f.CurrentPath = path;
    f.CommentCount = 1;
  }
};

Fixture& Setup() {
  static Fixture f("/tmp", false);
  f.Use();
  return f;
}
// On a memory file system the durable sync of a save costs nothing: what is left is the save.
Fixture& SetupInMemory() {
  static Fixture f(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp", true);
  f.Use();
  return f;
}

void BM_SavePromFile64K(benchmark::State& state) {
  Fixture& fx = Setup();
  bench_support::CountAllocations count(state);
  for (auto _ : state) {
    files::SavePromFile(fx.path, 0, 0xFFFF, true, false);
    if (!prom::state().Saved) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SavePromFile64K)->Unit(benchmark::kMillisecond);

void BM_SavePromFile64KInMemory(benchmark::State& state) {
  Fixture& fx = SetupInMemory();
  bench_support::CountAllocations count(state);
  for (auto _ : state) {
    files::SavePromFile(fx.path, 0, 0xFFFF, true, false);
    if (!prom::state().Saved) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SavePromFile64KInMemory)->Unit(benchmark::kMillisecond);

// The save without windows that a batch conversion makes.
void BM_WritePromFile64KInMemory(benchmark::State& state) {
  Fixture& fx = SetupInMemory();
  bench_support::CountAllocations count(state);
  for (auto _ : state)
    if (codec::WritePromFile(fx.path, 0, 0xFFFF, true, false) != platform::kIoOk) state.SkipWithError("write failed");
}
BENCHMARK(BM_WritePromFile64KInMemory)->Unit(benchmark::kMillisecond);

void BM_LoadPromFile64K(benchmark::State& state) {
  Fixture& fx = Setup();
  for (auto _ : state) {
    if (!files::LoadPromFile(fx.path, true)) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadPromFile64K)->Unit(benchmark::kMillisecond);

void BM_CodecEncode64K(benchmark::State& state) {
  codec::Image image = codec::Image::Make("FFFF", 2, "FF");
  for (uint32_t a = 0; a <= 0xFFFF; ++a) image.cells[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
  const codec::FileInfo info;
  for (auto _ : state) benchmark::DoNotOptimize(codec::Encode(image, info, 0, 0xFFFF, true, false));
}
BENCHMARK(BM_CodecEncode64K)->Unit(benchmark::kMillisecond);

void BM_CodecDecode64K(benchmark::State& state) {
  codec::Image image = codec::Image::Make("FFFF", 2, "FF");
  for (uint32_t a = 0; a <= 0xFFFF; ++a) image.cells[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
  const std::string file = codec::Encode(image, {}, 0, 0xFFFF, true, false);
  for (auto _ : state) {
    const codec::Loaded r = codec::Decode(file, codec::Image::Make("1FFF", 2, "FF"));
    if (r.refusal != codec::Refusal::None) state.SkipWithError("refused");
  }
}
BENCHMARK(BM_CodecDecode64K)->Unit(benchmark::kMillisecond);

}  // namespace
