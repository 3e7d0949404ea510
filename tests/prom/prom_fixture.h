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
  // Whether a window showed the text, also one that has gone again.
  bool linesHave(std::string_view text) const { return seen(text); }
  // What the fatal error report on the screen shows: its line that begins with lead, as far as
  // the padding before the frame.
  std::string reportLine(std::string_view lead) const {
    const std::string shown = dump();
    if (shown.find("Execution halted due to internal program error") == std::string::npos) return "(no report)";
    const std::string from = "\u2502 " + std::string(lead);  // the frame, a blank, the line
    const std::size_t at = shown.find(from);
    if (at == std::string::npos) return "(no line " + std::string(lead) + ")";
    const std::size_t begin = at + std::string("\u2502 ").size();
    const std::string line = shown.substr(begin, shown.find("\u2502", begin) - begin);
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }
  std::string fatalModule() const { return reportLine("Module: "); }
  std::string fatalMessage() const { return reportLine("Error message: "); }
  std::string fatalValue() const { return base::TrimText(reportLine("Error value:").substr(12)); }
  // Runs fn and expects it to come back (the user continued every report with Backspace).
  void continued(const std::function<void()>& fn) {
    EXPECT_FALSE(run(fn)) << "the program stopped";
    EXPECT_EQ(host.pending(), 0u) << "not every report was shown";
  }
};

}  // namespace prom_test
