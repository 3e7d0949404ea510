#include "ui/message.h"

#include <algorithm>
#include <string>

#include "platform/host.h"
#include "terminal/screen.h"
#include "base/format.h"
#include "ui/menu.h"
#include "ui/state.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr std::string_view kHints[] = {  // by Hint
    "",
    "Vänta..."_cp,
    "Använd ↑, ↓, → och ← för att flytta"_cp,
    "Använd ↑↓ och [Enter] för att välja"_cp,
    "Skriv in siffror HEX",
    "Använd ←↑↓→, [Pg Up], [Pg Dn], [Home] och [End]"_cp,
    "Tryck på [Enter] för att fortsätta!"_cp,
};

}  // namespace

void StatusHint(Hint hint) { StatusLine(kHints[static_cast<std::size_t>(hint)]); }

bool EnterOrEsc() {
  for (;;) {
    const KeyCode k = ReadKeyCode();
    if (k == KeyEnter || k == KeyEsc) return k == KeyEnter;
  }
}

void WaitKey(unsigned tenths) {
  StatusHint(Hint::PressEnter);
  if (tenths == 0) {
    EnterOrEsc();
    return;
  }
  const int64_t deadline = platform::host().nowMs() + static_cast<int64_t>(tenths) * 100;
  for (;;) {
    const int64_t left = deadline - platform::host().nowMs();
    if (left <= 0) return;
    KeyCode k = ReadKeyCodeWithin(static_cast<int>(left));
    if (k == KeyNone || k == KeyEnter || k == KeyEsc) return;
  }
}

void MessageBox(std::string_view text1, std::string_view text2, unsigned wait, Colour colour) {
  text1 = text1.substr(0, 80);
  text2 = text2.substr(0, 80);
  Menu box{.title = colour == Colour::Warning ? "VARNING" : "MEDDELANDE"};
  if (wait != 0) ScreenSave();
  const int w = static_cast<int>(std::max(text1.size(), text2.size()));
  box.line(3).text = base::CenterText(text1, w + 8);
  int lines = 5;
  if (!text2.empty()) {
    box.line(5).text = base::CenterText(text2, w + 8);
    lines = 7;
  }
  TextWindow(box, 0, 0, w + 10, lines, colour);
  // A note that shows while work goes on; none once the user is leaving the program.
  if (!Leaving()) terminal::Flush();
  if (wait != 0) {
    WaitKey(wait);
    ScreenRestore();
  }
}

void NoteBox(std::string_view text1, std::string_view text2, Colour colour) {
  ScreenSave();
  MessageBox(text1, text2, 0, colour);
  WaitKey(0);
  ScreenRestore();
}

bool ConfirmBox(std::string_view text) {
  ScreenSave();
  Menu box{.title = "Varning"};
  box.line(1).text = base::CenterText("Du kommer nu att", 40);
  box.line(2).text = base::CenterText(text.substr(0, 40), 40);
  box.line(4).text = base::CenterText("Är du SÄKER?"_cp, 40);
  TextWindow(box, 0, 0, 0, 10, Colour::Warning);
  const Menu answers{.rows = {{.text = "       Ja!"}, {.text = "     Nej...?"}},
                     .mode = MenuMode::HotKeys,
                     .level = 9,
                     .y = 14,
                     .width = 17};
  uint8_t answer = 2;
  const bool yes = MenuSelect(answers, answer) != KeyEsc && answer == 1;
  ScreenRestore();
  return yes;
}

void LabelBox(int x, int y, std::string_view text) {
  text = text.substr(0, 16);
  uint8_t box = terminal::AttrAt(x, y) & 0x70;
  if (box == 0) box = 0x07;
  const int len = static_cast<int>(text.size());
  terminal::Frame(x, y, x + len + 3, y + 2, box);
  terminal::WriteText(x + 1, y + 1, " " + std::string(text) + " ", box);
  const uint8_t high = static_cast<uint8_t>((box & 0x70) | 0x0F);
  terminal::ChangeAttr(x, y, len + 3, high);
  terminal::ChangeAttr(x, y + 1, 1, high);
  terminal::ChangeAttr(x, y + 2, 1, high);
}

void LabelInGap(const Menu& window, int k, std::string_view lead, std::string_view label) {
  const auto& s = state();
  if (k < 1 || k > static_cast<int>(window.rows.size())) return;
  const std::string_view line = window.rows[static_cast<std::size_t>(k - 1)].text;
  const std::size_t at = line.find(lead);
  if (at == std::string_view::npos) return;
  const std::size_t gap = at + lead.size();
  std::size_t end = line.find_first_not_of(' ', gap);
  if (end == std::string_view::npos) end = line.size();
  const int room = static_cast<int>(end - gap), box = static_cast<int>(label.size()) + 4;
  // The window's text starts two columns right of its left edge, line k on row top + k.
  LabelBox(s.WindowLeft + 2 + static_cast<int>(gap) + std::max(0, (room - box) / 2), s.WindowTop + k - 1, label);
}

void RestoreScreen() {
  terminal::SetTextAttr(0x07);
  terminal::SetCursorShape(terminal::CursorShape::Normal);
  terminal::SetTextAttr(state().StartAttr);
  terminal::SetTextWindow(1, 1, terminal::kColumns, terminal::screen().rows);
  terminal::ClearWindow();
}

void FatalError(std::string_view module, std::string_view message, uint16_t value) {
  Menu report{.title = "ERROR MESSAGE"};
  report.line(2).text = base::CenterText("Execution halted due to internal program error", 60);
  report.line(4).text = kSeparator;
  report.line(6).text = "Module: " + std::string(module.substr(0, 40));
  report.line(8).text = "Error message: " + std::string(message.substr(0, 40));
  report.line(9) = {.text = "Error value", .value = base::FormatNumber("#####", value)};
  TextWindow(report, 0, 0, 0, 10, Colour::Warning);
  for (;;) {
    const KeyCode k = ReadKeyCode();
    if (k == KeyBackspace || Leaving()) return;
    if (k == KeyEnter || k == KeyEsc) break;
  }
  RestoreScreen();
  // An internal error that ends the program is not a success.
  platform::Terminate(1);
}

}  // namespace ui
