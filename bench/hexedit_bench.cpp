// The hex editor on a real terminal (a pty): bytes sent per cursor move and page turn, and the
// time one key takes from its effect to the flushed screen.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "base/settings.h"
#include "hexedit/hexedit.h"
#include "platform/host.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "prom/prom.h"
#include "pty_support.h"
#include "support/pattern.h"
#include "ui/window.h"

namespace {

using bench_support::PtyTerminal;

// The editor open on page 10 of a 64 K image, as the terminal shows it: every cell different,
// or (erased) every cell FF, so that a move changes only the address in the status row.
bool Open(terminal::TerminalHost& host, benchmark::State& st, bool erased = false) {
  ui::state() = {};
  base::settingsState() = {};
  prom::state() = {};
  hexedit::state() = {};
  if (!bench_support::StartOn(host, st)) return false;
  if (erased)
    prom::MAKE_PROM("FFFF", 2, "FF", true);
  else
    testing_support::FillPattern64K();
  hexedit::state().CurrentPage = 0x10;
  hexedit::OpenEditor();
  hexedit::PrepareKey();
  terminal::Flush();
  return true;
}

void Key(ui::KeyCode key) {
  hexedit::EditorKey(key);
  hexedit::PrepareKey();
  terminal::Flush();
}

// Bytes to the terminal for each key of a run, measured one key at a time.
struct Sent {
  long total = 0, most = 0;
  int keys = 0;
};

Sent Measure(PtyTerminal& pty, ui::KeyCode key, int count) {
  Sent s;
  for (int i = 0; i < count; ++i) {
    const long before = pty.settle();
    Key(key);
    const long n = pty.settle() - before;
    s.total += n;
    s.most = std::max(s.most, n);
    ++s.keys;
  }
  return s;
}

void BM_HexEditorBytesPerKey(benchmark::State& st) {
  PtyTerminal pty;
  terminal::TerminalHost host(pty.out, pty.in, "xterm-256color");
  if (!Open(host, st, st.range(0) == 1)) return;
  const long paint = pty.settle();
  Sent right, down, left, pgdn;
  for (auto _ : st) {
    Key(ui::KeyHome);
    right = Measure(pty, ui::KeyRight, 15);  // along the first row
    down = Measure(pty, ui::KeyDown, 15);    // down the last column
    left = Measure(pty, ui::KeyLeft, 15);    // back along the last row
    pgdn = Measure(pty, ui::KeyPgDn, 8);     // whole pages
  }
  auto avg = [](const Sent& s) { return static_cast<double>(s.total) / s.keys; };
  st.counters["first_paint_bytes"] = static_cast<double>(paint);
  st.counters["right_avg_bytes"] = avg(right);
  st.counters["right_max_bytes"] = static_cast<double>(right.most);
  st.counters["down_avg_bytes"] = avg(down);
  st.counters["left_avg_bytes"] = avg(left);
  st.counters["move_max_bytes"] = static_cast<double>(std::max({right.most, down.most, left.most}));
  st.counters["page_turn_avg_bytes"] = avg(pgdn);
  bench_support::Stop(host);
}
BENCHMARK(BM_HexEditorBytesPerKey)->ArgName("erased")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Time per key, the terminal's own diffing and writing included. Arg 0: Right, which turns the
// page every 256 keys; arg 1: PgDn.
void BM_HexEditorKey(benchmark::State& st) {
  PtyTerminal pty;
  terminal::TerminalHost host(pty.out, pty.in, "xterm-256color");
  if (!Open(host, st)) return;
  const ui::KeyCode key = st.range(0) == 0 ? ui::KeyRight : ui::KeyPgDn;
  for (auto _ : st) Key(key);
  bench_support::Stop(host);
}
BENCHMARK(BM_HexEditorKey)->ArgName("pgdn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
