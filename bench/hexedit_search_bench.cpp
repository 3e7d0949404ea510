// The hex editor's search over a whole 64 K image for a pattern that is not there: the cells
// read through READ_DEC and the search itself, as F3 Enter runs them. It must stay under 1 ms.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "hexedit/hexedit.h"
#include "hexedit/search.h"
#include "platform/host.h"
#include "prom/prom.h"
#include "support/pattern.h"
#include "terminal/headless.h"

namespace {

void BM_HexSearchAbsent64K(benchmark::State& st) {
  static terminal::HeadlessHost host;
  platform::SetHost(&host);
  prom::state() = {};
  testing_support::FillPattern64K();
  const char* typed = st.range(0) == 0 ? "A5 5A A5 5A 00 11" : "\"Saknas här\"";
  const hexedit::Pattern pattern = hexedit::ParsePattern(typed, 2);
  bool found = false;
  for (auto _ : st) {
    const std::vector<uint8_t> cells = hexedit::ImageCells(0, prom::state().PromEnd);
    found = hexedit::FindPattern(cells, pattern.cells, 1).found;
    benchmark::DoNotOptimize(found);
  }
  if (found) st.SkipWithError("the pattern is in the image");
  st.SetLabel(st.range(0) == 0 ? "6 hex bytes" : "a text");
  platform::SetHost(nullptr);
}
BENCHMARK(BM_HexSearchAbsent64K)->ArgName("text")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
