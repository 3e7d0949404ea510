// A real terminal for the benchmarks: a pty whose master side a thread drains and counts, and
// the program's terminal host started on it.
#pragma once
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/host.h"
#include "terminal/terminal.h"
#include "ui/window.h"

namespace bench_support {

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
          const ssize_t n = read(master, buf, sizeof buf);
          if (n > 0) bytes += n;
        }
      }
    });
  }
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;
  // Waits until the reader has taken everything written so far; the bytes counted until then.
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

// Makes the pty terminal the program's host, as at start-up; false (the benchmark skipped) when
// the terminal did not start.
inline bool StartOn(terminal::TerminalHost& host, benchmark::State& st) {
  if (!host.ok()) {
    st.SkipWithError("terminal did not start");
    return false;
  }
  platform::SetHost(&host);
  ui::InitToolkit();
  return true;
}

inline void Stop(terminal::TerminalHost& host) {
  host.restore();
  platform::SetHost(nullptr);
}

}  // namespace bench_support
