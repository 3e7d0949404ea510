// libFuzzer target: typing into the hex editor's search (F3), address jump (F5) and page go-to
// (F2), the keys coming as the terminal gives them, through the key decoder. The first byte
// picks the cell width (bit 0) and the entry (bits 1-2); every further byte is one terminal
// input: below 0xF0 a character (Latin-1, which the decoder maps to code page 437; 27 starts an
// escape sequence), from 0xF0 on a key of the terminal library. The keys that stay in the entry
// are typed into it; Enter ends it, the same entry is run once more on what it kept, and Esc
// leaves the editor. The editor must come back without an internal error report, with its
// cursor inside the image, the image unchanged and no file open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include <curses.h>

#include "hexedit/hexedit.h"
#include "platform/files.h"
#include "platform/host.h"
#include "prom/prom.h"
#include "support/reset.h"
#include "terminal/headless.h"
#include "terminal/terminal.h"
#include "ui/state.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

constexpr int kCursesKeys[16] = {KEY_LEFT,      KEY_RIGHT, KEY_HOME, KEY_END,   KEY_DC,    KEY_IC,
                                 KEY_BACKSPACE, KEY_UP,    KEY_DOWN, KEY_ENTER, KEY_F(3),  KEY_F(5),
                                 KEY_F(2),      KEY_NPAGE, KEY_PPAGE, KEY_F(10)};

// A key the entry takes without ending (and without leaving for another window): characters,
// and the editing and cursor keys of the field.
bool StaysInEntry(platform::Key k) {
  if (k.ch == 13 || k.ch == 27) return false;
  if (k.ch != 0) return true;
  constexpr uint8_t kLeft = 0x4B, kRight = 0x4D, kHome = 0x47, kEnd = 0x4F, kIns = 0x52, kDel = 0x53;
  return k.scan == kLeft || k.scan == kRight || k.scan == kHome || k.scan == kEnd || k.scan == kIns ||
         k.scan == kDel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static terminal::HeadlessHost host;
  if (size == 0) return 0;
  std::deque<terminal::RawInput> inputs;
  for (std::size_t i = 1; i < size; ++i)
    inputs.push_back(data[i] < 0xF0 ? terminal::RawInput{OK, data[i]}
                                    : terminal::RawInput{KEY_CODE_YES, static_cast<unsigned>(kCursesKeys[data[i] - 0xF0])});
  auto next = [&]() -> terminal::RawInput {
    if (inputs.empty()) return {ERR, 0};
    terminal::RawInput r = inputs.front();
    inputs.pop_front();
    return r;
  };
  auto unread = [&](terminal::RawInput r) { inputs.push_front(r); };
  std::vector<platform::Key> typed;
  while (!inputs.empty())
    if (const auto k = terminal::DecodeKey(next(), next, unread); k && StaysInEntry(*k)) typed.push_back(*k);

  platform::SetHost(&host);
  testing_support::ResetAll();
  while (host.pending()) (void)host.readKey(0);
  const bool nibbles = data[0] & 1;
  prom::MAKE_PROM(nibbles ? "07FF" : "1FFF", nibbles ? 1 : 2, nibbles ? "F" : "FF", true);
  const auto& p = prom::state();
  for (uint32_t a = 0; a <= p.PromEnd; a += 97) {
    const char digits[] = "0123456789ABCDEF";
    const uint8_t v = static_cast<uint8_t>(a * 7 + (a >> 5));
    prom::WRITE_DEC(static_cast<uint16_t>(a), nibbles ? std::string(1, digits[v & 15])
                                                      : std::string{digits[v >> 4], digits[v & 15]}, nibbles ? 1 : 2);
  }
  const std::vector<uint8_t> before = p.cells;

  const platform::Key entries[] = {{0, 0x3D} /* F3 */, {0, 0x3F} /* F5 */, {0, 0x3C} /* F2 */, {0, 0x3D}};
  const platform::Key entry = entries[(data[0] >> 1) & 3];
  const platform::Key enter{13, 0x1C}, esc{27, 0x01};
  host.push(entry);
  for (const platform::Key k : typed) host.push(k);
  host.push(enter);
  host.push(entry);
  host.push(enter);
  for (int i = 0; i < 3; ++i) host.push(esc);
  try {
    hexedit::HexEditor();
  } catch (const terminal::HarnessStop& stop) {
    // A note that waits for a key takes the Esc meant for the editor, and the script runs out:
    // that is all right. The internal error report or an end of the program is not.
    if (!stop.scriptExhausted) std::abort();
  }
  if (hexedit::state().CursorAddress > p.PromEnd) std::abort();
  if (p.cells != before) std::abort();
  if (platform::OpenFileCount() != 0) std::abort();
  return 0;
}
