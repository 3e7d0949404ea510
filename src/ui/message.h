// Status hints, message and confirmation windows, key caps and the fatal error report.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/menu.h"
#include "ui/state.h"

namespace ui {

// The status line's hints, in the order of their texts.
enum class Hint : uint8_t {
  None,        // an empty status line
  Wait,        // "Vänta..."
  Move,        // the arrows move the cursor
  Choose,      // the arrows and Enter choose
  TypeHex,     // "Skriv in siffror HEX"
  Browse,      // arrows, PgUp, PgDn, Home and End
  PressEnter,  // "Tryck på [Enter] för att fortsätta!"
};
void StatusHint(Hint hint);
void WaitKey(unsigned tenths);
// Reads keys until Enter or Esc; true for Enter.
bool EnterOrEsc();
void MessageBox(std::string_view text1, std::string_view text2, unsigned wait, Colour colour);
// A MessageBox that stays until Enter or Esc, which closes it and does nothing else.
void NoteBox(std::string_view text1, std::string_view text2, Colour colour);
bool ConfirmBox(std::string_view text);
void LabelBox(int x, int y, std::string_view text);
// A LabelBox centred in the run of blanks that follows lead in line k (from 1) of the window just
// drawn with TextWindow; nothing when the line does not hold lead.
void LabelInGap(const Menu& window, int k, std::string_view lead, std::string_view label);
// The screen as the program found it: the start attribute, the normal cursor, the whole screen
// as the text window, cleared. The end of a run leaves it so.
void RestoreScreen();
// The internal error report. It returns when the user presses Backspace, or chooses to leave
// (Alt-X), which the caller then unwinds; Enter or Esc end the program with exit code 1.
void FatalError(std::string_view module, std::string_view message, uint16_t value);

}  // namespace ui
