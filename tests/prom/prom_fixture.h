// Shared by the prom tests: a fresh image and raw looks at its cells.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "prom/cells.h"
#include "prom/prom.h"
#include "support/harness.h"
#include "base/format.h"
#include "ui/state.h"

namespace prom_test {

class PromTest : public testing_support::ScreenTest {
 protected:
  // A new image that counts as saved, as after a load.
  void Make(std::string_view end, uint8_t width, std::string_view erased = "FF") {
    prom::MAKE_PROM(end, width, erased, true);
    prom::state().Saved = true;
  }
  // The stored byte, bypassing the hex interface (-1 beyond the image).
  int raw(uint16_t address) {
    const uint8_t* c = prom::detail::Cell(prom::state(), address);
    return c ? *c : -1;
  }
  void setRaw(uint16_t address, uint8_t value) { *prom::detail::Cell(prom::state(), address) = value; }
  bool screenHas(std::string_view text) const { return dump().find(text) != std::string::npos; }
  // Whether a message put the text into the line tables (they outlive the window).
  bool linesHave(std::string_view text) const {
    for (const auto& line : ui::state().ScreenLines)
      if (line.str().find(text) != std::string::npos) return true;
    return false;
  }
  // What the last fatal error report showed.
  std::string fatalModule() const { return ui::state().ScreenLines[6].str(); }
  std::string fatalMessage() const { return ui::state().ScreenLines[8].str(); }
  std::string fatalValue() const { return base::TrimText(ui::state().ItemValues[9]); }
  // Runs fn and expects it to come back (the user continued every report with Backspace).
  void continued(const std::function<void()>& fn) {
    EXPECT_FALSE(run(fn)) << "the program stopped";
    EXPECT_EQ(host.pending(), 0u) << "not every report was shown";
  }
};

}  // namespace prom_test
