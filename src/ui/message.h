// Status hints, message and confirmation windows, key caps and the fatal error report.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/state.h"

namespace ui {

void StatusHint(int number);
void WaitKey(unsigned tenths);
// Reads keys until Enter or Esc; true for Enter.
bool EnterOrEsc();
void MessageBox(std::string_view text1, std::string_view text2, unsigned wait, Colour colour);
// A MessageBox that stays until Enter or Esc, which closes it and does nothing else.
void NoteBox(std::string_view text1, std::string_view text2, Colour colour);
bool ConfirmBox(std::string_view text);
void LabelBox(int x, int y, std::string_view text);
// A LabelBox centred in the run of blanks that follows lead in line k (ScreenLines) of the last
// TextWindow; nothing when the line does not hold lead.
void LabelInGap(int k, std::string_view lead, std::string_view label);
// Empty module: the orderly stop. Returns only when the user presses Backspace.
void FatalError(std::string_view module, std::string_view message, uint16_t value);

}  // namespace ui
