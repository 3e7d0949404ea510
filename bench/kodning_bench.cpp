// Drawing the channel list of a full bank, as after every key in the list.
#include <benchmark/benchmark.h>

#include "core/kodning.h"
#include "radio/radio.h"
#include "platform/host.h"
#include "terminal/headless.h"
#include "terminal/screen.h"
#include "prom/prom.h"
#include "ui/window.h"

namespace {

void FullBank() {
  radio::InitRadioTypes();
  prom::WRITE_DEC(radio::kRadioTypeCell, "04", 2);
  prom::WRITE_DEC(radio::kDefaultSpacingCell, "03", 2);
  radio::ReadTypeAndSpacing();
  for (int ch = 1; ch <= radio::kChannelsPerBank; ++ch) {
    radio::Encode(ch, radio::TX, 146.0 + 0.0125 * ch, 3);
    radio::Encode(ch, radio::RX, 146.0 + 0.0125 * ch, 3);
  }
}

// Arg 1 also hands the frame to the host, as the terminal would get it.
void BM_DrawChannelList(benchmark::State& st) {
  terminal::HeadlessHost host;
  platform::SetHost(&host);
  FullBank();
  const bool flush = st.range(0) == 1;
  for (auto _ : st) {
    core::DrawChannelList(radio::TX, 2, 1);
    if (flush) terminal::Flush();
    benchmark::ClobberMemory();
  }
  platform::SetHost(nullptr);
}
BENCHMARK(BM_DrawChannelList)->ArgName("flush")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
