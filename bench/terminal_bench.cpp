// Bytes sent to a real terminal (a pty) for a full repaint and for one menu-bar move.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/host.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

struct PtyTerminal {
  int master = -1, slave = -1;
  FILE* out = nullptr;
  FILE* in = nullptr;
  std::atomic<long> bytes{0};
  std::atomic<bool> stop{false};
  std::thread reader;

  PtyTerminal() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    openpty(&master, &slave, nullptr, nullptr, &ws);
    out = fdopen(slave, "w");
    in = fdopen(dup(slave), "r");
    reader = std::thread([this] {
      char buf[4096];
      while (!stop) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
          ssize_t n = read(master, buf, sizeof buf);
          if (n > 0) bytes += n;
        }
      }
    });
  }
  // Waits until the reader has drained what was written.
  long settle() {
    long last = -1;
    while (last != bytes) {
      last = bytes;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return bytes;
  }
  ~PtyTerminal() {
    stop = true;
    reader.join();
    fclose(out);
    fclose(in);
    close(master);
  }
};

void DrawMainMenuLike() {
  ui::DrawDesktop();
  ui::ClearLines(3);
  auto& u = ui::state();
  u.ScreenLines[0] = "HUVUDMENY";
  const char* items[] = {"Kodning R40", "Filer", "Utskrift", "HEX Editor", "Inst\x84llningar", "Avsluta"};
  for (int i = 0; i < 6; ++i) u.ScreenLines[i + 1] = items[i];
  ui::TextWindow(0, 0, 0, 6, 8);
}

// Makes the pty terminal the program's host, as at start-up.
bool Start(platform::TerminalHost& host, benchmark::State& st) {
  if (!host.ok()) {
    st.SkipWithError("terminal did not start");
    return false;
  }
  platform::SetHost(&host);
  ui::InitToolkit();
  return true;
}

void BM_TerminalBytes(benchmark::State& st) {
  PtyTerminal pty;
  platform::TerminalHost host(pty.out, pty.in, "xterm-256color");
  if (!Start(host, st)) return;
  long full = 0, bar = 0;
  for (auto _ : st) {
    long before = pty.settle();
    DrawMainMenuLike();
    int y = ui::state().WindowTop + 1, x = ui::state().WindowLeft + 1, w = ui::state().WindowRight - x;
    platform::ChangeAttr(x, y, w, ui::state().Colours[7]);
    platform::Flush();
    long afterFull = pty.settle();
    // The bar moves one line down.
    platform::ChangeAttr(x, y, w, ui::state().Colours[8]);
    platform::ChangeAttr(x, y + 1, w, ui::state().Colours[7]);
    platform::Flush();
    long afterBar = pty.settle();
    full = afterFull - before;
    bar = afterBar - afterFull;
    // Force the next iteration to repaint everything.
    platform::FillCells(1, 1, 'x', 0x07, 80 * 25);
    platform::Flush();
  }
  st.counters["first_paint_bytes"] = static_cast<double>(full);
  st.counters["bar_move_bytes"] = static_cast<double>(bar);
  host.restore();
  platform::SetHost(nullptr);
}
BENCHMARK(BM_TerminalBytes)->Iterations(3)->Unit(benchmark::kMillisecond);

// Time to draw a full-screen window and hand the changed cells to the terminal. Alternating two
// colour sets makes every cell change, so each flush sends a whole screen.
void BM_FullScreenWindowAndFlush(benchmark::State& st) {
  PtyTerminal pty;
  platform::TerminalHost host(pty.out, pty.in, "xterm-256color");
  if (!Start(host, st)) return;
  auto& u = ui::state();
  ui::ClearLines(3);
  u.ScreenLines[0] = "FULL SCREEN";
  for (int k = 1; k <= 21; ++k) u.ScreenLines[k] = std::string(76, static_cast<char>('A' + k % 26));
  int n = 0;
  for (auto _ : st) {
    u.Colours = ui::kColourSets[1 + (n++ % 2)];
    ui::TextWindow(1, 3, 76, 21, 8);
    platform::Flush();
  }
  host.restore();
  platform::SetHost(nullptr);
}
BENCHMARK(BM_FullScreenWindowAndFlush)->Unit(benchmark::kMicrosecond);

}  // namespace
