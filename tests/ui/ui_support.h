// Small helpers shared by the toolkit's screen tests.
#pragma once
#include <string>

#include "terminal/screen.h"
#include "platform/text.h"

namespace ui_test {

// n cells of a screen from (x, y), as UTF-8.
inline std::string Cells(const terminal::Screen& s, int x, int y, int n) {
  std::string cp;
  for (int i = 0; i < n; ++i) cp += static_cast<char>(s.cells[y - 1][x - 1 + i].ch);
  return platform::Cp437ToUtf8(cp);
}
inline std::string Cells(int x, int y, int n) { return Cells(terminal::screen(), x, y, n); }

inline uint8_t AttrOf(const terminal::Screen& s, int x, int y) { return s.cells[y - 1][x - 1].attr; }

}  // namespace ui_test
