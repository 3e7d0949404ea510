// Screen layout, windows, colours, the key reader and the two global pop-ups.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/menu.h"
#include "ui/state.h"

namespace ui {

// Toolkit start-up: remembers the start attribute, loads the colour screen's set.
void InitToolkit();

// The inside width lines 1..n of the text need (the title too), its values in a column of their
// own, whose place it sets (ValueColumn).
uint8_t AutoWidth(const Menu& text, int n);
// A framed window of the title and height lines of the text, from line scroll + 1; x, y 0
// centre it, width 0 is AutoWidth + 2. The colour's next slot shows the values.
void TextWindow(const Menu& text, int x, int y, int width, int height, Colour colour, int scroll = 0);
void ScreenSave();
void ScreenRestore();
void DrawDesktop();
// The set in force, without drawing; LoadColourSet draws the desktop in it too.
void UseColourSet(ColourSet set);
void LoadColourSet(ColourSet set);
void TopLine();
void StatusLine(std::string_view text);
// Once the user has chosen to leave (Alt-X), every read gives Esc at once.
KeyCode ReadKeyCode();
// As ReadKeyCode; F5, Ctrl-Z and Ctrl-Y come back too (KeyF5, KeyCtrlZ, KeyCtrlY), which every
// other reader skips.
KeyCode ReadEditKeyCode();
// As ReadKeyCode, but KeyNone when no key came within ms milliseconds.
KeyCode ReadKeyCodeWithin(int ms);
// True once the user has chosen to leave the program: each screen closes as on Esc, and a caller
// that would go on from there returns instead, until the run is back in main.
bool Leaving();
// Help for F1 until a menu or a grid ends, or WithdrawHelp: the help window shows the lines
// up to the first empty one.
void OfferHelp(std::vector<std::string> lines);
void WithdrawHelp();
// The help on offer as a window, until Enter or Esc.
void HelpWindow();
void ScreenMenu();

}  // namespace ui
