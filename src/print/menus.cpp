#include <string>

#include "base/settings.h"
#include "radio/radio.h"
#include "print/print.h"
#include "print/limits.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/state.h"
#include "ui/window.h"

// The print menu, the batch menu and the printer settings.
namespace print {

namespace {

constexpr int kPrintMenuX = 38, kPrintMenuY = 11;
constexpr int kSettingsX = 42, kSettingsY = 10;

// A typed decimal value; anything that is not a number gives 0.
int ParseNumber(std::string_view text) {
  uint32_t v = 0;
  return base::DecimalValue(text, 100000, v) ? static_cast<int>(v) : 0;
}

std::string Number(int value, int width) { return base::PadLeft(std::to_string(value), width); }

std::string LanguageName(uint8_t language) { return setup::kLanguageNames[language == 1 ? 1 : 0]; }

// The value of menu item `item` edited in the value entry; the menu window is at (x, y).
std::string EditItem(int x, int y, int item, int maxLength, int kind, std::string_view value) {
  const auto& u = ui::state();
  return ui::EditAt(x + u.ValueColumn, y + item, maxLength, kind, value);
}

// The next language of PrintLanguageMask: from 1 back to 0, else one up.
uint8_t NextLanguage(uint8_t language, uint8_t mask) {
  for (int tries = 0; tries < 16; ++tries) {
    language = language == 1 ? 0 : static_cast<uint8_t>(language + 1);
    if (language < 8 && (mask >> language & 1)) return language;
  }
  return 0;  // an empty set would never end the search
}

// Pick list of three names (padded to 9) at column 40, row 15; the chosen index or current.
uint8_t PickOfThree(const char* const (&names)[3], uint8_t current) {
  auto& u = ui::state();
  ui::ClearLines(3);
  u.ScreenLines[0] = "";
  for (int i = 0; i < 3; ++i) u.ScreenLines[static_cast<std::size_t>(i + 1)] = base::PadRight(names[i], 9);
  const uint8_t chosen = ui::PickList(4, 0, 0, 40, 15, current < 3 ? current + 1 : 1, 3);
  return u.LastKey == ui::KeyEnter ? static_cast<uint8_t>(chosen - 1) : current;
}

void HexPrintout() {
  auto& s = state();
  const auto& set = setup::settings();
  s.PageTotal = 0;  // no dry run counts the pages of a hex dump; an earlier plan's total is not its own
  // The menu stays in place: the job's windows and the preview go again when it ends.
  ui::ScreenSave();
  BeginPrint();
  if (!s.PrintAbort) {
    JobDialog(print::LimitsMenu);
    do {
      NextCopy();
      PrintHexDump();
      EjectAndReset();
    } while (s.CopyNo != set.Copies && !s.PrintAbort);
  }
  EndPrint();  // also closes what a job cancelled at once may have opened
  ui::ScreenRestore();
}

}  // namespace

int PrintMenu() {
  auto& s = state();
  auto& set = setup::settings();
  auto& u = ui::state();
  auto& p = prom::state();
  // The printouts show the image as it will be saved: identification block and checksum.
  prom::WriteIdBlock(p.IdBlockAddress);
  if (p.CompensationOn) prom::CompensateChecksum();
  uint8_t choice = 1;
  for (;;) {
    set.PrintDest = set.PrintDest1;
    set.PrinterType = set.Printer1;
    s.CopyNo = 0;
    ui::ClearLines(3);
    u.ScreenLines[0] = "Utskriftsmeny";
    u.ScreenLines[1] = "Klartext utskrift (" + std::string(setup::kDestNames[set.PrintDest1 & 7]) + ")";
    u.ScreenLines[2] = "Klartext utskrift (" + std::string(setup::kDestNames[set.PrintDest2 & 7]) + ")";
    u.ScreenLines[3] = "Etikett för PROM"_cp;
    u.ScreenLines[4] = "HEX utskrift";
    u.ScreenLines[5] = "Batch-utskrift";
    u.ScreenLines[6] = "Antal exemplar";
    u.ItemValues[6] = Number(set.Copies, 2);
    u.ScreenLines[7] = "Utskriftsspråk"_cp;
    u.ItemValues[7] = LanguageName(set.PrintLanguage);
    u.ScreenLines[8] = "Inställningar"_cp;
    u.MarkedItems.set(5);
    u.MarkedItems.set(8);
    ui::MenuSelect(1, 2, kPrintMenuX, kPrintMenuY, 0, 9, choice);
    if (u.LastKey == ui::KeyEsc || choice == 9) return kPrintNothing;
    if (u.LastKey != ui::KeyEnter) continue;
    switch (choice) {
      case 1:
        return kPrintPlan;
      case 2:
        set.PrintDest = set.PrintDest2;
        set.PrinterType = set.Printer2;
        return kPrintPlan;
      case 3:
        PrintLabel(false);
        return kPrintNothing;
      case 4:
        if (set.Copies == 0) break;  // nothing to print; the copies loop would wrap to 256
        HexPrintout();
        if (s.PrintAbort) return kPrintNothing;
        break;
      case 5:
        return BatchMenu();
      case 6:
        set.Copies = static_cast<uint8_t>(
            ParseNumber(EditItem(kPrintMenuX, kPrintMenuY, 6, 2, ui::KindDecimal, Number(set.Copies, 2))));
        break;
      case 7:
        set.PrintLanguage = NextLanguage(set.PrintLanguage, core::radio().PrintLanguageMask);
        break;
      case 8:
        PrintSettingsMenu();
        break;
      default:
        break;
    }
  }
}

int BatchMenu() {
  auto& u = ui::state();
  const auto& s = state();
  uint8_t choice = 1;
  for (;;) {
    ui::ClearLines(3);
    u.ScreenLines[0] = "UTSKRIFTMENY BATCH";
    u.ScreenLines[1] = "Märk filer för utskrift"_cp;
    u.ItemValues[1] = std::to_string(s.hooks.markedFiles().size());  // how many are marked
    u.ScreenLines[2] = "Klartext utskrift";
    u.ScreenLines[3] = "Etikett för PROM"_cp;
    u.ScreenLines[4] = "Avmarkera alla";
    ui::MenuSelect(1, 3, 48, 13, 0, 5, choice);
    if (u.LastKey == ui::KeyEsc || choice == 5) return kPrintNothing;
    if (u.LastKey != ui::KeyEnter) continue;
    if (choice == 2) return kPrintBatchPlain;
    if (choice == 3) return kPrintBatchLabels;
    if (choice == 4) {
      s.hooks.clearMarks();
      continue;
    }
    // The picker's marking mode, until the user closes it; the marks of earlier rounds stay.
    while (s.hooks.markFiles() != files::kPickNothing) {
    }
  }
}

void PrintSettingsMenu() {
  auto& set = setup::settings();
  auto& u = ui::state();
  ui::ScreenSave();
  uint8_t choice = 11;
  for (;;) {
    if (set.PageLength < 10 || set.PageLength > 254) set.PageLength = 66;
    ui::ClearLines(3);
    u.ScreenLines[0] = "Utskriftsinställningar"_cp;
    const std::string_view items[10] = {
        "Vänstermarginal"_cp,   "Setupsträng"_cp,   "Resetsträng"_cp, "Typ av skrivare 1", "Typ av skrivare 2",
        "Teckenuppsättning"_cp, "Sidbrytning rad", "Destination 1",  "Destination 2",     "Utskriftsspråk"_cp,
    };
    for (int i = 0; i < 10; ++i) u.ScreenLines[static_cast<std::size_t>(i + 1)] = items[i];
    u.ItemValues[1] = Number(set.LeftMargin, 2);
    u.ItemValues[2] = set.SetupString.str();
    u.ItemValues[3] = set.ResetString.str();
    u.ItemValues[4] = setup::kPrinterTypeNames[set.Printer1 < 3 ? set.Printer1 : 0];
    u.ItemValues[5] = setup::kPrinterTypeNames[set.Printer2 < 3 ? set.Printer2 : 0];
    u.ItemValues[6] = setup::kCharsetNames[set.Charset < 3 ? set.Charset : 0];
    u.ItemValues[7] = Number(set.PageLength, 3);
    u.ItemValues[8] = setup::kDestNames[set.PrintDest1 & 7];
    u.ItemValues[9] = setup::kDestNames[set.PrintDest2 & 7];
    u.ItemValues[10] = LanguageName(set.PrintLanguage);
    ui::MenuSelect(1, 3, kSettingsX, kSettingsY, 0, 11, choice);
    if (u.LastKey == ui::KeyEsc || choice == 11) break;
    if (u.LastKey != ui::KeyEnter) continue;
    // Values above 255 stop at 255 rather than wrap round to a small number.
    switch (choice) {
      case 1:
        set.LeftMargin = static_cast<uint8_t>(std::min(
            ParseNumber(EditItem(kSettingsX, kSettingsY, 1, 3, ui::KindDecimal, Number(set.LeftMargin, 2))), 255));
        break;
      case 2:
        set.SetupString = EditItem(kSettingsX, kSettingsY, 2, 38, ui::KindAny, set.SetupString);
        break;
      case 3:
        set.ResetString = EditItem(kSettingsX, kSettingsY, 3, 38, ui::KindAny, set.ResetString);
        break;
      case 4:
        set.Printer1 = PickOfThree(setup::kPrinterTypeNames, set.Printer1);
        break;
      case 5:
        set.Printer2 = PickOfThree(setup::kPrinterTypeNames, set.Printer2);
        break;
      case 6:
        set.Charset = PickOfThree(setup::kCharsetNames, set.Charset);
        break;
      case 7:
        set.PageLength = static_cast<uint8_t>(std::min(
            ParseNumber(EditItem(kSettingsX, kSettingsY, 7, 3, ui::KindDecimal, Number(set.PageLength, 3))), 255));
        break;
      case 8:
        PickDestination(53, 8, set.PrintDest1);
        break;
      case 9:
        PickDestination(53, 8, set.PrintDest2);
        break;
      case 10:
        set.PrintLanguage = set.PrintLanguage == 1 ? 0 : 1;
        break;
      default:
        break;
    }
  }
  ui::ScreenRestore();
}

}  // namespace print
