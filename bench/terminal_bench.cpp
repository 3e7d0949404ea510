// Bytes sent to a real terminal (a pty) for a full repaint and for one menu-bar move.
#include <benchmark/benchmark.h>

#include "platform/host.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "pty_support.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

using bench_support::PtyTerminal;

void DrawMainMenuLike() {
  ui::DrawDesktop();
  ui::Menu menu{.title = "HUVUDMENY"};
  for (const char* item : {"Kodning R40", "Filer", "Utskrift", "HEX Editor", "Inst\x84llningar", "Avsluta"})
    menu.rows.push_back({.text = item});
  ui::TextWindow(menu, 0, 0, 0, 6, ui::Colour::Menu);
}

void BM_TerminalBytes(benchmark::State& st) {
  PtyTerminal pty;
  terminal::TerminalHost host(pty.out, pty.in, "xterm-256color");
  if (!bench_support::StartOn(host, st)) return;
  long full = 0, bar = 0;
  for (auto _ : st) {
    long before = pty.settle();
    DrawMainMenuLike();
    int y = ui::state().WindowTop + 1, x = ui::state().WindowLeft + 1, w = ui::state().WindowRight - x;
    terminal::ChangeAttr(x, y, w, ui::Attr(ui::Colour::Bar));
    terminal::Flush();
    long afterFull = pty.settle();
    // The bar moves one line down.
    terminal::ChangeAttr(x, y, w, ui::Attr(ui::Colour::Menu));
    terminal::ChangeAttr(x, y + 1, w, ui::Attr(ui::Colour::Bar));
    terminal::Flush();
    long afterBar = pty.settle();
    full = afterFull - before;
    bar = afterBar - afterFull;
    // Force the next iteration to repaint everything.
    terminal::FillCells(1, 1, 'x', 0x07, 80 * 25);
    terminal::Flush();
  }
  st.counters["first_paint_bytes"] = static_cast<double>(full);
  st.counters["bar_move_bytes"] = static_cast<double>(bar);
  bench_support::Stop(host);
}
BENCHMARK(BM_TerminalBytes)->Iterations(3)->Unit(benchmark::kMillisecond);

// Time to draw a full-screen window and hand the changed cells to the terminal. Alternating two
// colour sets makes every cell change, so each flush sends a whole screen.
void BM_FullScreenWindowAndFlush(benchmark::State& st) {
  PtyTerminal pty;
  terminal::TerminalHost host(pty.out, pty.in, "xterm-256color");
  if (!bench_support::StartOn(host, st)) return;
  auto& u = ui::state();
  ui::Menu full{.title = "FULL SCREEN"};
  for (int k = 1; k <= 21; ++k) full.line(k).text = std::string(76, static_cast<char>('A' + k % 26));
  int n = 0;
  for (auto _ : st) {
    u.Colours = ui::kColourSets[n++ % 2];
    ui::TextWindow(full, 1, 3, 76, 21, ui::Colour::Menu);
    terminal::Flush();
  }
  bench_support::Stop(host);
}
BENCHMARK(BM_FullScreenWindowAndFlush)->Unit(benchmark::kMicrosecond);

}  // namespace
