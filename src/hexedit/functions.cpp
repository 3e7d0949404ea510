#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/modules.h"
#include "base/currentfile.h"
#include "base/settings.h"
#include "core/welcome.h"
#include "files/nameentry.h"
#include "hexedit/blockfile.h"
#include "hexedit/hexedit.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/texts.h"
#include "ui/window.h"

namespace hexedit {

namespace {

// A value entry of the menu, labelled with its line's text; nothing when it was left with Esc:
// a fixed-length field gives back zeros for a value of another length, which must not replace it.
std::optional<std::string> Entered(int maxLength, int kind, std::string_view initial, std::string_view label) {
  ui::Entry e = ui::EditValue(0, 0, maxLength, kind, initial, label);
  if (e.cancelled()) return std::nullopt;
  return std::move(e.text);
}

// A typed value that cannot be kept: said in a note, the old value stays.
void RefuseEntry(std::string_view text) { ui::MessageBox(text, "", 20, ui::Colour::Warning); }

// "  7" or "007": a revision of 1..999; 0 when the text is none.
unsigned RevisionNumber(std::string_view text) {
  uint32_t value = 0;
  return base::DecimalValue(text, 1000, value) && value <= 999 ? value : 0;
}

std::optional<std::string> BlockFilePath() {
  State& h = state();
  files::FileName n = files::FileNameEntry(base::settings().ExportFolder, h.BlockName, h.BlockExtension);
  if (n.cancelled) return std::nullopt;
  return std::move(n.path);
}

// A line whose value is edited in an entry labelled with the line's own text.
ui::MenuRow EntryRow(std::string text, std::string value, std::function<void(const std::string&)> edit) {
  ui::MenuRow r{.text = text, .value = std::move(value)};
  r.action = [label = std::move(text), edit = std::move(edit)] { edit(label); };
  return r;
}

// The menu's lines; leave is set by the lines that close the menu.
ui::MenuRows SpecialRows(bool& leave) {
  State& h = state();
  auto& s = base::settings();
  auto& p = prom::state();
  auto& f = base::currentFile();
  const std::string block = s.HexPrintStart + " - " + s.HexPrintEnd.str();
  return {
      {.text = "Erase Block [Del] " + block,
       .action =
           [&] {
             h.RedrawPage = true;
             if (!h.Marking) EraseBlock();
             leave = true;
           }},
      {.text = "Copy Block [Ins] " + block + " to " + h.DestText.str(),
       .action =
           [&] {
             h.RedrawPage = true;
             if (!h.Marking) CopyBlock(h.CursorAddress);
             leave = true;
           }},
      {.text = "Save Block To File",
       .action =
           [] {
             const auto path = BlockFilePath();
             if (!path || !BlockInImage()) return;
             const Range b = BlockRange();
             // The progress window goes with the write; the menu comes back on a clean screen.
             ui::ScreenSave();
             WriteBlockFile(*path, b.first, b.last);
             ui::ScreenRestore();
           }},
      {.text = "Get Block From File",
       .action =
           [&] {
             h.RedrawPage = true;
             const auto path = BlockFilePath();
             if (!path) return;
             ui::ScreenSave();
             ReadBlockFile(*path);
             ui::ScreenRestore();
           }},
      {.text = "PROM size",
       .value = base::FormatNumber("#", p.CellWidth * 4) + " * " + p.PromEndText + "h",
       .action = NewProm},
      EntryRow("Go To    [F2]", h.GoToText.str(),
               [&](const std::string& label) {
                 const auto page = Entered(2, ui::KindHex, h.GoToText, label);
                 if (!page) return;
                 h.GoToText = *page;
                 if (prom::HTOD(*page) <= p.LastPage) h.CurrentPage = static_cast<int16_t>(prom::HTOD(*page));
               }),
      EntryRow("Start of Block", s.HexPrintStart.str(),
               [&](const std::string& label) {
                 const auto v = Entered(4, ui::KindHex, s.HexPrintStart, label);
                 if (!v) return;
                 s.HexPrintStart = *v;
                 h.BlockStart = prom::HTOD(*v);
               }),
      EntryRow("End of Block", s.HexPrintEnd.str(),
               [&](const std::string& label) {
                 const auto v = Entered(4, ui::KindHex, s.HexPrintEnd, label);
                 if (!v) return;
                 s.HexPrintEnd = *v;
                 h.BlockEnd = prom::HTOD(*v);
               }),
      EntryRow("Cursor Position", h.DestText.str(),
               [&](const std::string& label) {
                 const auto v = Entered(4, ui::KindHex, h.DestText, label);
                 if (!v) return;
                 h.DestText = *v;
                 h.CursorAddress = prom::HTOD(*v);
               }),
      EntryRow("Default in PROM", p.ErasedText.str(),
               [&](const std::string& label) {
                 const auto v = Entered(2, ui::KindHex, p.ErasedText, label);
                 if (!v) return;
                 p.ErasedText = *v;
                 p.ErasedByte = static_cast<uint8_t>(prom::HTOD(*v));
               }),
      EntryRow("Prom Rev", std::string(1, f.PromRevision),
               [&](const std::string& label) {
                 const auto v = Entered(1, ui::KindText, std::string(1, f.PromRevision), label);
                 if (!v || v->empty()) return;
                 // The revision is a field of the comma-separated header line.
                 if ((*v)[0] == ',') {
                   RefuseEntry(ui::Say(ui::Phrase::CommaRevision));
                   return;
                 }
                 f.PromRevision = (*v)[0];
               }),
      EntryRow("File Rev", base::FormatNumber("@@@", f.FileRevision),
               [&](const std::string& label) {
                 const auto v = Entered(3, ui::KindDecimal, base::FormatNumber("@@@", f.FileRevision), label);
                 if (!v) return;
                 if (const unsigned r = RevisionNumber(*v); r != 0) {
                   f.FileRevision = static_cast<uint16_t>(r);
                 } else {
                   RefuseEntry(ui::Say(ui::Phrase::FileRevisionRange));
                 }
               }),
      {.text = "Screen Language",
       .value = base::kLanguageNames[s.ScreenLanguage == 1 ? 1 : 0],
       .action = [&] { s.ScreenLanguage = s.ScreenLanguage == 1 ? 0 : 1; }},
      {.text = "Get CheckSum",
       .value = s.LongChecksum ? base::PadRight(p.FullChecksumText, 8) : base::PadRight(p.ChecksumText, 4),
       .action = [] { prom::Checksum(true); }},
      {.text = "Program Info", .marked = true, .action = ProgramInfo},
      {.action = [&] { leave = true; }},
  };
}

}  // namespace

std::string PromSizeText(int row) {
  const PromSize& z = kPromSizes[row < 1 || row > 13 ? 10 : row];
  const uint32_t bits = uint32_t{z.width} * 4u * prom::HTOD(z.end);
  return std::string(z.end) + " * " + base::FormatNumber("#", z.width * 4) + " = " + base::FormatNumber("######", bits) +
         " bits = " + base::FormatNumber("##.##", bits / 8.0 / 1024.0) + " KByte";
}

void SpecialFunctions() {
  auto& u = ui::state();
  ui::WithdrawHelp();  // the editor's help is not this menu's
  ui::ScreenSave();
  uint8_t choice = 16;  // the leave line
  bool leave = false;
  while (!leave) {
    u.LastLeft = 36;
    const ui::MenuRows rows = SpecialRows(leave);
    // The chosen line acts whatever key ended the menu.
    ui::MenuSelect({.title = "Special functions", .rows = rows, .mode = ui::MenuMode::HotKeys, .level = 9, .x = 36},
                   choice);
    ui::RunRow(rows, choice);
  }
  ui::ScreenRestore();
}

void NewProm() {
  State& h = state();
  ui::ScreenSave();
  ui::Menu sizes{.title = "PROM size", .level = 4};
  for (int row = 1; row <= 13; ++row) sizes.rows.push_back({.text = PromSizeText(row)});
  uint8_t choice = 13;
  const ui::KeyCode key = ui::MenuSelect(sizes, choice);
  if (key == ui::KeyEnter && ui::ConfirmBox(ui::Say(ui::Phrase::NewEmptyProm))) {
    const PromSize& z = kPromSizes[choice];
    const std::string erased = prom::state().ErasedText.str();
    ui::MessageBox("A new PROM is created...", "Size = " + std::string(z.end), 25, ui::Colour::Note);
    prom::MAKE_PROM(z.end, z.width, erased, true);
    h.ImageReplaced = true;
    h.CurrentPage = 0;
    h.RedrawPage = true;
    h.HexMode = true;
  }
  ui::ScreenRestore();
}

void ProgramInfo() {
  auto& u = ui::state();
  ui::ScreenSave();
  uint8_t choice = 4;
  bool leave = false;
  const ui::MenuRows rows = {
      {.text = "Program Revisions",
       .action =
           [] {
             ui::Menu list{.title = "Prog rev"};
             const int count = base::modules().Count;
             for (int k = 0; k < count; ++k)
               list.rows.push_back({.text = base::modules().Registry[static_cast<std::size_t>(k)].str()});
             // The window stays under the menu until the menu is left.
             ui::TextWindow(list, 0, 0, 0, count, ui::Colour::Note);
             ui::WaitKey(0);
           }},
      {.text = "About VELK", .action = core::AboutScreen},
      {.text = "Copyright", .action = [] { core::WelcomeScreen(255); }},
      {.action = [&leave] { leave = true; }},
  };
  while (!leave) {
    u.LastLeft = 47;
    ui::MenuSelect({.title = "Program Info", .rows = rows, .mode = ui::MenuMode::HotKeys, .level = 9, .x = 47}, choice);
    ui::RunRow(rows, choice);
  }
  ui::ScreenRestore();
}

}  // namespace hexedit
