// The menu: one value that holds its lines, its place, its title and its help, and the routine
// that draws and runs it. A window's text is the same value, drawn without running it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/state.h"

namespace ui {

enum class MenuMode : uint8_t {
  Plain,
  HotKeys,    // each line gets a hot key; typing it chooses the line
  Scrolling,  // at most 17 lines show, the rest scroll into view
};

inline constexpr std::string_view kSeparator = "\xC4";  // a line that is only a rule

// One line of a menu or a window. A menu that lists lines and acts on the chosen one reads both
// from the same row, so a line's text, its help and what choosing it does cannot drift apart.
struct MenuRow {
  CutText<80> text{};              // kSeparator: a rule; empty on a menu's last row: the leave item
  CutText<40> value{};             // shown in the value column; empty = none
  CutText<80> help{};              // the line's help text
  bool disabled = false;           // drawn grey, without its value or hot key; Enter ignored on it
  bool marked = false;             // the line opens a further menu
  std::function<void()> action{};  // none: choosing the line does nothing
};
using MenuRows = std::vector<MenuRow>;

struct Menu {
  CutText<80> title{};  // empty: no title row
  MenuRows rows{};      // rows[0] on the window's first line
  MenuMode mode = MenuMode::Plain;
  uint8_t level = 1;    // the caller's menu depth, recorded as the current one
  int x = 0, y = 0;     // the top-left frame corner; 0 centres in that direction
  int width = 0;        // inside width; 0: as wide as the title and the lines need
  HelpMode help = HelpMode::None;  // None keeps the help a screen around it offers
  std::vector<std::string> f1Help{};  // OnF1: the help window's lines; none: the rows' help

  // Line k of the window, counted from 1 as its rows are; the rows grow to hold it.
  MenuRow& line(int k);
};

// Draws the menu and moves its bar until a key ends it; returns that key (Enter also after a
// hot key, Esc, Ins, Del, F2 or F3). choice in: the line the bar starts on, from 1; out: the
// chosen line (the last after Esc). The window stays drawn; the help on offer is withdrawn.
KeyCode MenuSelect(const Menu& menu, uint8_t& choice);
// The action of the chosen line (from 1), when it has one.
void RunRow(const MenuRows& rows, int choice);

// Appends a line whose action is given the line's number and text: for an entry opened at the
// line and labelled with it.
void AddLine(MenuRows& rows, std::string_view text, std::string_view value,
             std::function<void(int line, const std::string& text)> act, bool marked = false);
// Lines split at every comma, each cut to 80: "a,b," gives a, b and an empty leave line.
std::vector<std::string> SplitToLines(std::string_view text);

// The hot key of each line as a hot-key menu gives them (254: none): the first character of its
// text that is still free as written, else the first free one upper-cased; each is used once,
// a disabled line gets none.
struct HotKey {
  uint8_t key = 254;
  int at = -1;  // its place in the text
};
std::vector<HotKey> HotKeys(const MenuRows& rows);

}  // namespace ui
