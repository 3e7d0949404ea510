// The device programmer's screens: the result window's lines and the actions of the
// "Programmeringsutrustning" menu.
#pragma once
#include <string>
#include <vector>

#include "chip/chip.h"

namespace setup {

std::vector<std::string> ResultLines(const chip::Report& r);
// Runs the action with the progress window, then shows the result window; a good programming
// is written to the history log. True when "Read" replaced the image.
bool RunChipAction(chip::Action action);

}  // namespace setup
