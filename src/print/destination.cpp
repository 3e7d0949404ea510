#include "base/settings.h"
#include "print/print.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/state.h"

namespace print {

void PickDestination(int column, int row, uint8_t& destination) {
  ui::Menu list{.title = "Destination", .level = 3, .x = column, .y = row};
  for (const char* name : base::kDestNames) list.rows.push_back({.text = name});
  const uint8_t current = destination < 8 ? destination + 1 : 1;
  const ui::Picked picked = ui::PickList(list, current);
  if (picked.chosen()) destination = static_cast<uint8_t>(picked.choice - 1);
}

}  // namespace print
