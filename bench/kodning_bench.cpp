// Drawing the channel list of a full bank, as after every key in the list.
#include <benchmark/benchmark.h>

#include "core/kodning.h"
#include "core/radio.h"
#include "platform/host.h"
#include "prom/prom.h"
#include "ui/window.h"

namespace {

void FullBank() {
  core::InitRadioTypes();
  prom::WRITE_DEC(core::kRadioTypeCell, "04", 2);
  prom::WRITE_DEC(core::kDefaultSpacingCell, "03", 2);
  core::ReadTypeAndSpacing();
  for (int ch = 1; ch <= core::kChannelsPerBank; ++ch) {
    core::Encode(ch, core::TX, 146.0 + 0.0125 * ch, 3);
    core::Encode(ch, core::RX, 146.0 + 0.0125 * ch, 3);
  }
}

void BM_DrawChannelList(benchmark::State& st) {
  platform::HeadlessHost host;
  platform::SetHost(&host);
  FullBank();
  for (auto _ : st) {
    core::DrawChannelList(core::TX, 2, 1);
    benchmark::ClobberMemory();
  }
  platform::SetHost(nullptr);
}
BENCHMARK(BM_DrawChannelList)->Unit(benchmark::kMicrosecond);

// The same with the frame handed to the host, as the terminal would get it.
void BM_DrawChannelListAndFlush(benchmark::State& st) {
  platform::HeadlessHost host;
  platform::SetHost(&host);
  FullBank();
  for (auto _ : st) {
    core::DrawChannelList(core::TX, 2, 1);
    platform::Flush();
  }
  platform::SetHost(nullptr);
}
BENCHMARK(BM_DrawChannelListAndFlush)->Unit(benchmark::kMicrosecond);

}  // namespace
