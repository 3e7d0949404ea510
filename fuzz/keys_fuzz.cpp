// libFuzzer target: any run of terminal inputs (five bytes each: a status and a character or
// key code) through the key decoder, as the terminal host feeds it. Every input is decoded or
// handed back exactly once, and the decoder always ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include <curses.h>

#include "terminal/terminal.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::deque<terminal::RawInput> inputs;
  for (std::size_t i = 0; i + 5 <= size; i += 5) {
    const int status = data[i] % 3 == 0 ? OK : data[i] % 3 == 1 ? KEY_CODE_YES : ERR;
    const unsigned ch = data[i + 1] | data[i + 2] << 8 | data[i + 3] << 16 | static_cast<unsigned>(data[i + 4]) << 24;
    inputs.push_back({status, ch});
  }
  std::size_t taken = 0, handedBack = 0;
  auto next = [&]() -> terminal::RawInput {
    if (inputs.empty()) return {ERR, 0};
    ++taken;
    terminal::RawInput r = inputs.front();
    inputs.pop_front();
    return r;
  };
  auto unread = [&](terminal::RawInput r) {
    ++handedBack;
    inputs.push_front(r);
  };
  const std::size_t total = inputs.size();
  // Each call takes at least one input, so the queue empties; a handed-back input is taken again.
  for (std::size_t calls = 0; !inputs.empty(); ++calls) {
    if (calls > total) std::abort();
    terminal::DecodeKey(next(), next, unread);
  }
  if (taken != total + handedBack) std::abort();
  return 0;
}
