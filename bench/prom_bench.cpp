// Whole-image operations that go through the hex-text cell interface.
#include <benchmark/benchmark.h>

#include <string>

#include "base/settings.h"
#include "platform/host.h"
#include "terminal/headless.h"
#include "prom/prom.h"

namespace {

// A headless screen for the progress notes, and a 64 K image with varied cells and erased runs.
void Make64K() {
  static terminal::HeadlessHost host;
  platform::SetHost(&host);
  prom::state() = {};
  base::settingsState() = {};
  prom::MAKE_PROM("FFFF", 2, "FF", true);
  for (uint32_t a = 0; a < 0x10000; a += 36) {
    std::string run;
    for (uint32_t i = 0; i < 36; ++i) {
      const uint32_t v = (a + i) % 97 < 20 ? 0xFF : (a + i) * 31 % 251;
      run += "0123456789ABCDEF"[v >> 4];
      run += "0123456789ABCDEF"[v & 15];
    }
    const uint32_t cells = std::min<uint32_t>(36, 0x10000 - a);
    prom::WRITE_DEC(static_cast<uint16_t>(a), run.substr(0, 2 * cells), static_cast<int>(2 * cells));
  }
}

void BM_Checksum64K(benchmark::State& st) {
  Make64K();
  for (auto _ : st) {
    prom::Checksum(true);
    benchmark::DoNotOptimize(prom::state().FullChecksumText.str().data());
  }
}
BENCHMARK(BM_Checksum64K)->Unit(benchmark::kMicrosecond);

void BM_Records64K(benchmark::State& st) {
  Make64K();
  const bool compress = st.range(0) != 0;
  std::string body;
  for (auto _ : st) {
    prom::SetRecordRange(0, 0xFFFF, 32);
    bool hasData = false, lastTaken = false;
    std::size_t chars = 0;
    do {
      prom::NextRecord(compress, body, hasData, lastTaken);
      if (hasData) chars += body.size();
    } while (!lastTaken);
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_Records64K)->Arg(0)->Arg(1)->ArgName("compress")->Unit(benchmark::kMicrosecond);

void BM_Compensate8K(benchmark::State& st) {
  static terminal::HeadlessHost host;
  platform::SetHost(&host);
  prom::state() = {};
  base::settingsState() = {};
  prom::MAKE_PROM("1FFF", 2, "FF", true);
  for (auto _ : st) {
    prom::state().Saved = false;
    benchmark::DoNotOptimize(prom::CompensateChecksum());
  }
}
BENCHMARK(BM_Compensate8K)->Unit(benchmark::kMicrosecond);

// Every cell written through WRITE_DEC, 36 cells a call, as a traced load stores its records.
void BM_WriteCells64K(benchmark::State& st) {
  static terminal::HeadlessHost host;
  platform::SetHost(&host);
  prom::state() = {};
  base::settingsState() = {};
  prom::MAKE_PROM("FFFF", 2, "FF", true);
  std::string run;
  for (uint32_t i = 0; i < 36; ++i) run += "0123456789ABCDEF"[i % 16], run += "FEDCBA9876543210"[i % 16];
  for (auto _ : st) {
    for (uint32_t a = 0; a + 36 <= 0x10000; a += 36) prom::WRITE_DEC(static_cast<uint16_t>(a), run, 72);
    benchmark::DoNotOptimize(prom::state().cells.data());
  }
}
BENCHMARK(BM_WriteCells64K)->Unit(benchmark::kMicrosecond);

// The fill of the hex editor over a whole 64 K image: a cell write per address.
void BM_FillCells64K(benchmark::State& st) {
  static terminal::HeadlessHost host;
  platform::SetHost(&host);
  prom::state() = {};
  base::settingsState() = {};
  prom::MAKE_PROM("FFFF", 2, "FF", true);
  for (auto _ : st) {
    prom::FillCells("0000", "FFFF", "A5");
    benchmark::DoNotOptimize(prom::state().cells.data());
  }
}
BENCHMARK(BM_FillCells64K)->Unit(benchmark::kMicrosecond);

}  // namespace
