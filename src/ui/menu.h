// The menu routine and the line-table helpers.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/state.h"

namespace ui {

// mode 0 plain, 1 hot keys, 2 scrolling list; choice in: bar start, out: chosen line.
void MenuSelect(int mode, int level, int x, int y, int width, int count, uint8_t& choice);
// which: 0 HelpLines, 1 ScreenLines, 2 ItemValues, 3 all three; line 0 is never touched.
void ClearLines(int which);
int SplitToLines(std::string_view text);

}  // namespace ui
