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
  radio::State& r = radio::state();
  if (!radio::HasTypeCell()) {
    // With 4-bit cells the type's two digits take cells 07FF and 0800.
    const std::string cells = prom::state().CellWidth == 1 ? "cells 07FF - 0800 lie" : "cell 07FF lies";
    ui::MessageBox("PROM too small for the channel layout",
                   "The radio type " + cells + " beyond the last address " + prom::state().PromEndText, 30, ui::Colour::Warning);
    return;
  }
  uint8_t choice = r.CurrentRadioType;
  for (;;) {
    ui::Menu menu{.title = "Välj radiotyp"_cp, .level = 9};
    for (int row = 1; row <= radio::kNoRadioType; ++row) {
      const radio::RadioType& t = r.RadioTypeTable[static_cast<std::size_t>(row)];
      menu.rows.push_back({.text = t.Family + "  " + t.Model,
                           .value = base::FormatNumber("###", t.BandLow) + " - " + base::FormatNumber("###", t.BandHigh)});
    }
    menu.rows.push_back({});  // the leave item
    const ui::KeyCode key = ui::MenuSelect(menu, choice);
    if (key == ui::KeyEnter) {
      radio::SetRadioType(choice);
      return;
    }
    if (key == ui::KeyEsc) return;
  }
}

std::optional<uint8_t> SelectSpacing(uint8_t current) {
  uint8_t choice = current >= 1 && current <= radio::kNoSpacing ? current : radio::kNoSpacing;
  for (;;) {
    ui::Menu menu{.title = "Kanalavstånd"_cp, .level = 9, .x = 54, .y = 10};
    for (int code = 1; code <= radio::kNoSpacing; ++code)
      menu.rows.push_back({.text = base::FormatNumber("##.#", radio::kSpacingTable[code].Spacing) + " KHz"});
    const ui::KeyCode key = ui::MenuSelect(menu, choice);
    if (key == ui::KeyEnter) return choice >= 1 && choice <= 5 ? choice : current;
    if (key == ui::KeyEsc) return std::nullopt;
  }
}

}  // namespace core
