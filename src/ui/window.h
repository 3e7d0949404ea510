// Screen layout, windows, colours, the key reader and the two global pop-ups.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/state.h"

namespace ui {

// Toolkit start-up: remembers the start attribute, loads colour set 2, clears the line tables.
void InitToolkit();

uint8_t AutoWidth(int n);
void TextWindow(int x, int y, int width, int height, Colour colour);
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
void HelpWindow();
void ScreenMenu();


}  // namespace ui
