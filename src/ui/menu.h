// The menu routine and the line-table helpers.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/state.h"

namespace ui {

// mode 0 plain, 1 hot keys, 2 scrolling list; choice in: bar start, out: chosen line. Returns
// the key that ended the menu (Enter also after a hot key, Esc, Ins, Del, F2 or F3).
KeyCode MenuSelect(int mode, int level, int x, int y, int width, int count, uint8_t& choice);
// which: 0 HelpLines, 1 ScreenLines, 2 ItemValues, 3 all three; line 0 is never touched.
void ClearLines(int which);
int SplitToLines(std::string_view text);

// One line of a menu that both lists and acts. The drawing and the dispatch read the same row,
// so a line's text, its help and what choosing it does cannot drift apart.
struct MenuRow {
  CutText<80> text{};                 // "\xC4" a separator; empty on the last row: the leave item
  CutText<40> value{};                // shown in the value column; empty = none
  CutText<80> help{};                 // the line's help text
  bool marked = false;             // the line opens a further menu
  std::function<void()> action{};  // none: choosing the line does nothing
};
using MenuRows = std::vector<MenuRow>;

// Appends a line whose action is given the line's number and text: for an entry opened at the
// line and labelled with it.
void AddLine(MenuRows& rows, std::string_view text, std::string_view value,
             std::function<void(int line, const std::string& text)> act, bool marked = false);
// ClearLines(3), then the title into line 0 and row k into line k + 1 of the line tables, the
// marked rows into MarkedItems. Returns the number of lines, the count to give MenuSelect.
int FillMenu(std::string_view title, const MenuRows& rows);
// The action of the chosen line (1..rows.size()), when it has one.
void RunRow(const MenuRows& rows, int choice);

}  // namespace ui
