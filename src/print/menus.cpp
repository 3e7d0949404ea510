#include <algorithm>
#include <functional>
#include <string>
#include <utility>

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

std::string LanguageName(uint8_t language) { return base::kLanguageNames[language == 1 ? 1 : 0]; }

// The value of menu item `item` edited in the value entry; the menu window is at (x, y).
std::string EditItem(int x, int y, int item, int maxLength, int kind, std::string_view value) {
  const auto& u = ui::state();
  return ui::EditAt(x + u.ValueColumn, y + item, maxLength, kind, value).text;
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
  ui::Menu list{.level = 4, .x = 40, .y = 15};
  for (const char* name : names) list.rows.push_back({.text = base::PadRight(name, 9)});
  const ui::Picked picked = ui::PickList(list, current < 3 ? current + 1 : 1);
  return picked.chosen() ? static_cast<uint8_t>(picked.choice - 1) : current;
}

void HexPrintout() {
  auto& s = state();
  const auto& set = base::settings();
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
  auto& set = base::settings();
  auto& p = prom::state();
  // The printouts show the image as it will be saved: identification block and checksum.
  prom::WriteIdBlock(p.IdBlockAddress);
  if (p.CompensationOn) prom::CompensateChecksum();
  uint8_t choice = 1;
  int result = kPrintNothing;
  bool leave = false;
  auto plan = [&](uint8_t dest, uint8_t printer) {
    set.PrintDest = dest;
    set.PrinterType = printer;
    result = kPrintPlan;
    leave = true;
  };
  while (!leave) {
    set.PrintDest = set.PrintDest1;
    set.PrinterType = set.Printer1;
    s.CopyNo = 0;
    ui::MenuRows rows = {
        {.text = "Klartext utskrift (" + std::string(base::kDestNames[set.PrintDest1 & 7]) + ")",
         .action = [&] { plan(set.PrintDest1, set.Printer1); }},
        {.text = "Klartext utskrift (" + std::string(base::kDestNames[set.PrintDest2 & 7]) + ")",
         .action = [&] { plan(set.PrintDest2, set.Printer2); }},
        {.text = "Etikett för PROM"_cp,
         .action =
             [&] {
               PrintLabel(false);
               leave = true;
             }},
        {.text = "HEX utskrift",
         .action =
             [&] {
               if (set.Copies == 0) return;  // nothing to print; the copies loop would wrap to 256
               HexPrintout();
               if (s.PrintAbort) leave = true;
             }},
        {.text = "Batch-utskrift",
         .marked = true,
         .action =
             [&] {
               result = BatchMenu();
               leave = true;
             }},
    };
    ui::AddLine(rows, "Antal exemplar", Number(set.Copies, 2), [&](int line, const std::string&) {
      set.Copies = static_cast<uint8_t>(
          ParseNumber(EditItem(kPrintMenuX, kPrintMenuY, line, 2, ui::KindDecimal, Number(set.Copies, 2))));
    });
    rows.push_back({.text = "Utskriftsspråk"_cp, .value = LanguageName(set.PrintLanguage), .action = [&] {
                      set.PrintLanguage = NextLanguage(set.PrintLanguage, radio::state().PrintLanguageMask);
                    }});
    rows.push_back({.text = "Inställningar"_cp, .marked = true, .action = PrintSettingsMenu});
    rows.push_back({.action = [&] { leave = true; }});
    const int count = static_cast<int>(rows.size());
    const ui::KeyCode key = ui::MenuSelect({.title = "Utskriftsmeny", .rows = rows, .mode = ui::MenuMode::HotKeys, .level = 2, .x = kPrintMenuX, .y = kPrintMenuY}, choice);
    if (key == ui::KeyEsc) break;
    if (key == ui::KeyEnter || choice == count) ui::RunRow(rows, choice);
  }
  return result;
}

int BatchMenu() {
  const auto& s = state();
  uint8_t choice = 1;
  int result = kPrintNothing;
  bool leave = false;
  while (!leave) {
    const ui::MenuRows rows = {
        {.text = "Märk filer för utskrift"_cp,
         .value = std::to_string(s.hooks.markedFiles().size()),  // how many are marked
         .action =
             [&] {
               // The picker's marking mode, until the user closes it; the marks of earlier rounds stay.
               while (s.hooks.markFiles() != files::kPickNothing) {
               }
             }},
        {.text = "Klartext utskrift",
         .action =
             [&] {
               result = kPrintBatchPlain;
               leave = true;
             }},
        {.text = "Etikett för PROM"_cp,
         .action =
             [&] {
               result = kPrintBatchLabels;
               leave = true;
             }},
        {.text = "Avmarkera alla", .action = [&] { s.hooks.clearMarks(); }},
        {.action = [&] { leave = true; }},
    };
    const int count = static_cast<int>(rows.size());
    const ui::KeyCode key = ui::MenuSelect({.title = "UTSKRIFTMENY BATCH", .rows = rows, .mode = ui::MenuMode::HotKeys, .level = 3, .x = 48, .y = 13}, choice);
    if (key == ui::KeyEsc) break;
    if (key == ui::KeyEnter || choice == count) ui::RunRow(rows, choice);
  }
  return result;
}

void PrintSettingsMenu() {
  auto& set = base::settings();
  ui::ScreenSave();
  uint8_t choice = 11;
  bool leave = false;
  // Values above 255 stop at 255 rather than wrap round to a small number.
  auto byteValue = [](std::string_view text) { return static_cast<uint8_t>(std::min(ParseNumber(text), 255)); };
  while (!leave) {
    if (set.PageLength < 10 || set.PageLength > 254) set.PageLength = 66;
    ui::MenuRows rows;
    // An entry at its own line, over the value shown there.
    auto edit = [&rows](std::string_view text, const std::string& value, int maxLength, int kind,
                        std::function<void(const std::string&)> keep) {
      ui::AddLine(rows, text, value, [value, maxLength, kind, keep = std::move(keep)](int line, const std::string&) {
        keep(EditItem(kSettingsX, kSettingsY, line, maxLength, kind, value));
      });
    };
    edit("Vänstermarginal"_cp, Number(set.LeftMargin, 2), 3, ui::KindDecimal,
         [&](const std::string& v) { set.LeftMargin = byteValue(v); });
    edit("Setupsträng"_cp, set.SetupString.str(), 38, ui::KindAny, [&](const std::string& v) { set.SetupString = v; });
    edit("Resetsträng"_cp, set.ResetString.str(), 38, ui::KindAny, [&](const std::string& v) { set.ResetString = v; });
    rows.push_back({.text = "Typ av skrivare 1",
                    .value = base::kPrinterTypeNames[set.Printer1 < 3 ? set.Printer1 : 0],
                    .action = [&] { set.Printer1 = PickOfThree(base::kPrinterTypeNames, set.Printer1); }});
    rows.push_back({.text = "Typ av skrivare 2",
                    .value = base::kPrinterTypeNames[set.Printer2 < 3 ? set.Printer2 : 0],
                    .action = [&] { set.Printer2 = PickOfThree(base::kPrinterTypeNames, set.Printer2); }});
    rows.push_back({.text = "Teckenuppsättning"_cp,
                    .value = base::kCharsetNames[set.Charset < 3 ? set.Charset : 0],
                    .action = [&] { set.Charset = PickOfThree(base::kCharsetNames, set.Charset); }});
    edit("Sidbrytning rad", Number(set.PageLength, 3), 3, ui::KindDecimal,
         [&](const std::string& v) { set.PageLength = byteValue(v); });
    rows.push_back({.text = "Destination 1", .value = base::kDestNames[set.PrintDest1 & 7], .action = [&] {
                      PickDestination(53, 8, set.PrintDest1);
                    }});
    rows.push_back({.text = "Destination 2", .value = base::kDestNames[set.PrintDest2 & 7], .action = [&] {
                      PickDestination(53, 8, set.PrintDest2);
                    }});
    rows.push_back({.text = "Utskriftsspråk"_cp, .value = LanguageName(set.PrintLanguage), .action = [&] {
                      set.PrintLanguage = set.PrintLanguage == 1 ? 0 : 1;
                    }});
    rows.push_back({.action = [&] { leave = true; }});
    const int count = static_cast<int>(rows.size());
    const ui::KeyCode key = ui::MenuSelect({.title = "Utskriftsinställningar"_cp, .rows = rows, .mode = ui::MenuMode::HotKeys, .level = 3, .x = kSettingsX, .y = kSettingsY}, choice);
    if (key == ui::KeyEsc) break;
    if (key == ui::KeyEnter || choice == count) ui::RunRow(rows, choice);
  }
  ui::ScreenRestore();
}

}  // namespace print
