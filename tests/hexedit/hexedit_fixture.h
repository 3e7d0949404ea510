// Shared by the hex editor tests: an image, the editor run on scripted keys, a look at a cell.
#pragma once
#include <string>
#include <string_view>

#include "hexedit/hexedit.h"
#include "platform/host.h"
#include "terminal/screen.h"
#include "prom/prom.h"
#include "support/harness.h"
#include "ui/state.h"

namespace hexedit_test {

class HexEditTest : public testing_support::ScreenTest {
 protected:
  // A new image that counts as saved, with the block limits the normal settings give.
  void image(std::string_view end, uint8_t width) {
    prom::MAKE_PROM(end, width, "FF", true);
    prom::state().Saved = true;
  }
  // Cell a := value for every cell from first to last (one hex digit per 4-bit cell).
  void fill(uint16_t first, uint16_t last, uint8_t (*value)(uint16_t)) {
    const int width = prom::state().CellWidth;
    for (uint32_t a = first; a <= last; ++a) {
      const uint8_t v = value(static_cast<uint16_t>(a));
      const char digits[] = "0123456789ABCDEF";
      std::string t = width == 2 ? std::string{digits[v >> 4], digits[v & 15]} : std::string(1, digits[v & 15]);
      prom::WRITE_DEC(static_cast<uint16_t>(a), t, width);
    }
    prom::state().Saved = true;
  }
  // Runs the editor on the queued keys. A script that ends in Esc leaves the editor; one that
  // runs out leaves the screen as the editor shows it while it waits for the next key.
  void edit() {
    run([] {
      try {
        hexedit::HexEditor();
      } catch (const terminal::HarnessStop& s) {
        if (!s.scriptExhausted) throw;
      }
    });
  }
  // True when the screen as it stands now shows the UTF-8 text.
  bool shows(std::string_view utf8) const { return dump().find(utf8) != std::string::npos; }
  std::string cells(uint16_t at, int digits) { return prom::READ_DEC(at, digits); }
  uint16_t cursor() const { return hexedit::state().CursorAddress; }
  uint8_t slot(ui::Colour c) const { return ui::Attr(c); }
  // The screen cells from (x, y) as UTF-8.
  static std::string at(int x, int y, int n) {
    std::string cp;
    for (int i = 0; i < n; ++i) cp += static_cast<char>(terminal::CharAt(x + i, y));
    return platform::Cp437ToUtf8(cp);
  }
};

}  // namespace hexedit_test
