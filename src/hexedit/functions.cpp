#include <string>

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
#include "ui/window.h"

namespace hexedit {

namespace {

constexpr int kLeaveLine = 16;

// An entry that the user left with Esc gives nothing: a fixed-length field gives back zeros
// for a value of another length, which must not replace it.
bool Entered() { return ui::state().LastKey != ui::KeyEsc; }

std::string Entry(int maxLength, int kind, std::string_view initial, std::string_view label) {
  return ui::EditValue(0, 0, maxLength, kind, initial, label);
}

// A typed value that cannot be kept: said in a note, the old value stays.
void RefuseEntry(std::string_view text) { ui::MessageBox(text, "", 20, 13); }

// "  7" or "007": a revision of 1..999; 0 when the text is none.
unsigned RevisionNumber(std::string_view text) {
  uint32_t value = 0;
  return base::DecimalValue(text, 1000, value) && value <= 999 ? value : 0;
}

void FillMenu() {
  auto& u = ui::state();
  const State& h = state();
  const auto& s = setup::settings();
  const auto& p = prom::state();
  const auto& f = files::state();
  auto& L = u.ScreenLines;
  auto& V = u.ItemValues;
  u.LastLeft = 36;
  ui::ClearLines(3);
  u.MarkedItems.reset();
  u.MarkedItems.set(15);
  L[0] = "Special functions";
  L[1] = "Erase Block [Del] " + s.HexPrintStart + " - " + s.HexPrintEnd.str();
  L[2] = "Copy Block [Ins] " + s.HexPrintStart + " - " + s.HexPrintEnd.str() + " to " + h.DestText.str();
  L[3] = "Save Block To File";
  L[4] = "Get Block From File";
  L[5] = "PROM size";
  V[5] = base::FormatNumber("#", p.CellWidth * 4) + " * " + p.PromEndText + "h";
  L[6] = "Go To    [F2]";
  V[6] = h.GoToText.str();
  L[7] = "Start of Block";
  V[7] = s.HexPrintStart.str();
  L[8] = "End of Block";
  V[8] = s.HexPrintEnd.str();
  L[9] = "Cursor Position";
  V[9] = h.DestText.str();
  L[10] = "Default in PROM";
  V[10] = p.ErasedText.str();
  L[11] = "Prom Rev";
  V[11] = std::string(1, f.PromRevision);
  L[12] = "File Rev";
  V[12] = base::FormatNumber("@@@", f.FileRevision);
  L[13] = "Screen Language";
  V[13] = setup::kLanguageNames[s.ScreenLanguage == 1 ? 1 : 0];
  L[14] = "Get CheckSum";
  V[14] = s.LongChecksum ? base::PadRight(p.FullChecksumText, 8) : base::PadRight(p.ChecksumText, 4);
  L[15] = "Program Info";
}

std::string BlockFilePath() {
  State& h = state();
  return files::FileNameEntry(setup::settings().ExportFolder, h.BlockName, h.BlockExtension);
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
  State& h = state();
  auto& s = setup::settings();
  auto& p = prom::state();
  auto& f = files::state();
  u.HelpMode = 0;
  ui::ScreenSave();
  uint8_t choice = kLeaveLine;
  do {
    FillMenu();
    ui::MenuSelect(1, 9, 36, 0, 0, kLeaveLine, choice);
    if (choice == 1 || choice == 2 || choice == 4) h.RedrawPage = true;
    switch (choice) {
      case 1:
        if (!h.Marking) EraseBlock();
        break;
      case 2:
        if (!h.Marking) CopyBlock(h.CursorAddress);
        break;
      case 3: {
        const std::string path = BlockFilePath();
        if (!Entered() || !BlockInImage()) break;
        const Range b = BlockRange();
        // The progress window goes with the write; the menu comes back on a clean screen.
        ui::ScreenSave();
        WriteBlockFile(path, b.first, b.last);
        ui::ScreenRestore();
        break;
      }
      case 4: {
        const std::string path = BlockFilePath();
        if (!Entered()) break;
        ui::ScreenSave();
        ReadBlockFile(path);
        ui::ScreenRestore();
        break;
      }
      case 5:
        NewProm();
        break;
      case 6: {
        const std::string page = Entry(2, ui::KindHex, h.GoToText, "Go To    [F2]");
        if (!Entered()) break;
        h.GoToText = page;
        if (prom::HTOD(page) <= p.LastPage) h.CurrentPage = static_cast<int16_t>(prom::HTOD(page));
        break;
      }
      case 7: {
        const std::string v = Entry(4, ui::KindHex, s.HexPrintStart, "Start of Block");
        if (!Entered()) break;
        s.HexPrintStart = v;
        h.BlockStart = prom::HTOD(v);
        break;
      }
      case 8: {
        const std::string v = Entry(4, ui::KindHex, s.HexPrintEnd, "End of Block");
        if (!Entered()) break;
        s.HexPrintEnd = v;
        h.BlockEnd = prom::HTOD(v);
        break;
      }
      case 9: {
        const std::string v = Entry(4, ui::KindHex, h.DestText, "Cursor Position");
        if (!Entered()) break;
        h.DestText = v;
        h.CursorAddress = prom::HTOD(v);
        break;
      }
      case 10: {
        const std::string v = Entry(2, ui::KindHex, p.ErasedText, "Default in PROM");
        if (!Entered()) break;
        p.ErasedText = v;
        p.ErasedByte = static_cast<uint8_t>(prom::HTOD(v));
        break;
      }
      case 11: {
        const std::string v = Entry(1, ui::KindText, std::string(1, f.PromRevision), "Prom Rev");
        if (!Entered() || v.empty()) break;
        // The revision is a field of the comma-separated header line.
        if (v[0] == ',') {
          RefuseEntry(s.ScreenLanguage == 1 ? "A comma cannot be a PROM revision" : "Ett kommatecken kan inte vara PROM-revision");
          break;
        }
        f.PromRevision = v[0];
        break;
      }
      case 12: {
        const std::string v = Entry(3, ui::KindDecimal, base::FormatNumber("@@@", f.FileRevision), "File Rev");
        if (!Entered()) break;
        if (const unsigned r = RevisionNumber(v); r != 0) {
          f.FileRevision = static_cast<uint16_t>(r);
        } else {
          RefuseEntry(s.ScreenLanguage == 1 ? "The file revision must be 1 - 999" : "Filrevisionen måste vara 1 - 999"_cp);
        }
        break;
      }
      case 13:
        s.ScreenLanguage = s.ScreenLanguage == 1 ? 0 : 1;
        break;
      case 14:
        prom::Checksum(true);
        break;
      case 15:
        ProgramInfo();
        break;
      default:
        break;
    }
  } while (choice != 1 && choice != 2 && choice != kLeaveLine);
  ui::ScreenRestore();
}

void NewProm() {
  auto& u = ui::state();
  State& h = state();
  ui::ScreenSave();
  ui::ClearLines(3);
  u.ScreenLines[0] = "PROM size";
  for (int row = 1; row <= 13; ++row) u.ScreenLines[static_cast<std::size_t>(row)] = PromSizeText(row);
  uint8_t choice = 13;
  ui::MenuSelect(0, 4, 0, 0, 0, 13, choice);
  const bool english = setup::settings().ScreenLanguage == 1;
  if (u.LastKey == ui::KeyEnter &&
      ui::ConfirmBox(english ? "Create new empty PROM" : "Skapa nytt tomt PROM")) {
    const PromSize& z = kPromSizes[choice];
    const std::string erased = prom::state().ErasedText.str();
    ui::MessageBox("A new PROM is created...", "Size = " + std::string(z.end), 25, 17);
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
  for (;;) {
    u.LastLeft = 47;
    ui::ClearLines(3);
    u.ScreenLines[0] = "Program Info";
    u.ScreenLines[1] = "Program Revisions";
    u.ScreenLines[2] = "About VELK";
    u.ScreenLines[3] = "Copyright";
    ui::MenuSelect(1, 9, 47, 0, 0, 4, choice);
    if (choice == 1) {
      ui::ClearLines(3);
      u.ScreenLines[0] = "Prog rev";
      const int count = u.ModuleCount - 1;
      for (int k = 1; k <= count; ++k)
        u.ScreenLines[static_cast<std::size_t>(k)] = u.ModuleRegistry[static_cast<std::size_t>(k)];
      // The window stays under the menu until the menu is left.
      ui::TextWindow(0, 0, 0, count, 17);
      ui::WaitKey(0);
      ui::ClearLines(3);
    } else if (choice == 2) {
      core::AboutScreen();
    } else if (choice == 3) {
      core::WelcomeScreen(255);
    } else {
      break;
    }
  }
  ui::ScreenRestore();
}

}  // namespace hexedit
