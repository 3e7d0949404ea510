#include "print/limits.h"

#include "base/settings.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace print {

void LimitsMenu() {
  auto& s = setup::settings();
  uint8_t choice = 3;
  for (;;) {
    auto& u = ui::state();
    ui::ClearLines(3);
    u.ValueColumn = 9;
    u.ScreenLines[0] = "Limits";
    u.ScreenLines[1] = "Start";
    u.ItemValues[1] = s.HexPrintStart;
    u.ScreenLines[2] = "End";
    u.ItemValues[2] = s.HexPrintEnd;
    ui::MenuSelect(1, 3, 55, 18, 13, 3, choice);
    if (choice == 1)
      s.HexPrintStart = ui::FieldEditor(55 + 9, 18 + 1, 4, 2, s.HexPrintStart).text;
    else if (choice == 2)
      s.HexPrintEnd = ui::FieldEditor(55 + 9, 18 + 2, 4, 2, s.HexPrintEnd).text;
    else
      return;
  }
}

}  // namespace print
