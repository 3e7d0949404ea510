#include "print/limits.h"

#include "base/settings.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace print {

void LimitsMenu() {
  auto& s = base::settings();
  uint8_t choice = 3;
  for (;;) {
    ui::state().ValueColumn = 9;  // the width is given: nothing works the column out
    ui::MenuSelect({.title = "Limits",
                    .rows = {{.text = "Start", .value = s.HexPrintStart.str()}, {.text = "End", .value = s.HexPrintEnd.str()}, {}},
                    .mode = ui::MenuMode::HotKeys,
                    .level = 3,
                    .x = 55,
                    .y = 18,
                    .width = 13},
                   choice);
    if (choice == 1)
      s.HexPrintStart = ui::FieldEditor(55 + 9, 18 + 1, 4, 2, s.HexPrintStart).text;
    else if (choice == 2)
      s.HexPrintEnd = ui::FieldEditor(55 + 9, 18 + 2, 4, 2, s.HexPrintEnd).text;
    else
      return;
  }
}

}  // namespace print
