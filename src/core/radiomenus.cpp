#include "core/radiomenus.h"

#include <optional>
#include <string>

#include "base/format.h"
#include "prom/prom.h"
#include "radio/radio.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/window.h"

namespace core {

void SelectRadioType() {
  RadioState& r = radio();
  auto& u = ui::state();
  if (!HasTypeCell()) {
    // With 4-bit cells the type's two digits take cells 07FF and 0800.
    const std::string cells = prom::state().CellWidth == 1 ? "cells 07FF - 0800 lie" : "cell 07FF lies";
    ui::MessageBox("PROM too small for the channel layout",
                   "The radio type " + cells + " beyond the last address " + prom::state().PromEndText, 30, ui::Colour::Warning);
    return;
  }
  uint8_t choice = r.CurrentRadioType;
  for (;;) {
    ui::ClearLines(3);
    u.ScreenLines[0] = "Välj radiotyp"_cp;
    for (int row = 1; row <= kNoRadioType; ++row) {
      const RadioType& t = r.RadioTypeTable[static_cast<std::size_t>(row)];
      u.ScreenLines[static_cast<std::size_t>(row)] = t.Family + "  " + t.Model;
      u.ItemValues[static_cast<std::size_t>(row)] =
          base::FormatNumber("###", t.BandLow) + " - " + base::FormatNumber("###", t.BandHigh);
    }
    const ui::KeyCode key = ui::MenuSelect(0, 9, 0, 0, 0, 12, choice);
    if (key == ui::KeyEnter) {
      SetRadioType(choice);
      return;
    }
    if (key == ui::KeyEsc) return;
  }
}

std::optional<uint8_t> SelectSpacing(uint8_t current) {
  auto& u = ui::state();
  uint8_t choice = current >= 1 && current <= kNoSpacing ? current : kNoSpacing;
  for (;;) {
    ui::ClearLines(3);
    u.ScreenLines[0] = "Kanalavstånd"_cp;
    for (int code = 1; code <= kNoSpacing; ++code)
      u.ScreenLines[static_cast<std::size_t>(code)] = base::FormatNumber("##.#", kSpacingTable[code].Spacing) + " KHz";
    const ui::KeyCode key = ui::MenuSelect(0, 9, 54, 10, 0, kNoSpacing, choice);
    if (key == ui::KeyEnter) return choice >= 1 && choice <= 5 ? choice : current;
    if (key == ui::KeyEsc) return std::nullopt;
  }
}

}  // namespace core
