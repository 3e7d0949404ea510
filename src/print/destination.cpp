#include "base/settings.h"
#include "print/print.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/state.h"

namespace print {

void PickDestination(int column, int row, uint8_t& destination) {
  auto& s = ui::state();
  ui::ClearLines(3);
  s.ScreenLines[0] = "Destination";
  for (int i = 0; i < 8; ++i) s.ScreenLines[i + 1] = setup::kDestNames[i];
  const uint8_t current = destination < 8 ? destination + 1 : 1;
  const ui::Picked picked = ui::PickList(3, 0, 0, column, row, current, 8);
  if (picked.chosen()) destination = static_cast<uint8_t>(picked.choice - 1);
}

}  // namespace print
