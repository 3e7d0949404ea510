#include <algorithm>
#include <string>

#include "base/settings.h"
#include "files/current.h"
#include "platform/files.h"
#include "terminal/screen.h"
#include "print/print.h"
#include "prom/prom.h"
#include "setup/normal.h"
#include "setup/setup.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace setup {

namespace {

constexpr std::string_view kSeparator = "\xC4";

constexpr std::string_view kSettingsItems[16] = {
    "",
    "Filnamn och sökvägar"_cp,
    "Utskriftsinställningar"_cp,
    "Programmeringsutrustning",
    "Färg- och ljudinställningar"_cp,
    "PROM-information",
    "Referensdokument",
    kSeparator,
    "Trace destination",
    "Trace prefix string",
    "Egen signatur",
    kSeparator,
    "Sätt normalinställningar"_cp,
    "Hämta sparade inställningar från disk"_cp,
    "Spara inställningarna & lämna denna meny"_cp,
    "Lämna UTAN att spara inställningarna"_cp,
};

constexpr std::string_view kFolderItems[14] = {
    "",
    "Autostart filnamn",
    "Standardmapp",
    "Utskriftsmapp",
    "Exportmapp",
    "Importmapp",
    "Tracemapp",
    "Tempmapp",
    "Setupmapp",
    "Loggfilnamn",
    "Filfilter",
    "Spara filhistorik",
    "Komprimera filer",
    "Visa extra kommentarer",
};

constexpr std::string_view kPromInfoItems[6] = {"", "Printout", "Z-position", "PROM size", "PROM type",
                                                "Part no"};

constexpr const char* kDevices[5] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};

std::string YesNoText(bool v) {
  const bool english = settings().ScreenLanguage == 1;
  if (english) return v ? "Yes" : "No ";
  return v ? "Ja " : "Nej";
}

// The menu's window as MenuSelect left it, for an entry opened at one of its items.
struct MenuPlace {
  int left = 0, top = 0;
};
MenuPlace Place() { return {ui::state().WindowLeft, ui::state().WindowTop}; }

// EditValue with its window on the item's row, moved in where it would leave the screen (the
// window's width follows EditValue's own rule: one line while it fits 74 columns, else two).
std::string EditAtItem(MenuPlace m, int item, int maxLength, int kind, std::string_view initial,
                       std::string_view label) {
  const int labelLength = static_cast<int>(label.size()) + 1;
  int width = maxLength + labelLength + 3, lines = 1;
  if (width > 74) {
    lines = 2;
    width = std::min(std::max(maxLength, labelLength + 1), 74);
  }
  const int x = std::clamp(m.left, 1, platform::kColumns - 1 - width);
  const int y = std::clamp(m.top + item, 2, platform::kRows - 2 - lines);
  return ui::EditValue(x, y, maxLength, kind, initial, label);
}

// A folder ends in "\" unless it is empty or a bare drive.
void EditFolder(MenuPlace at, int item, platform::Text<79>& folder) {
  folder = base::EnsureBackslash(EditAtItem(at, item, 79, ui::KindName, folder, kFolderItems[item]));
}

}  // namespace

void InitSetUp() {
  for (auto& e : settings().FileHistory) e = "";
  prom::state().TraceOutput = TraceWrite;
  ui::RegisterModule("SetUp", "2000-04-24");
}

void SettingsMenu() {
  auto& u = ui::state();
  Settings& s = settings();
  uint8_t choice = 15;
  for (;;) {
    ui::ClearLines(3);
    u.ScreenLines[0] = "Inställningar"_cp;
    for (int i = 1; i <= 15; ++i) u.ScreenLines[i] = kSettingsItems[i];
    for (int i = 1; i <= 6; ++i) u.MarkedItems.set(static_cast<std::size_t>(i));
    u.ItemValues[8] = kDestNames[s.TraceDest < 8 ? s.TraceDest : 0];
    u.ItemValues[9] = s.TracePrefix.str();
    u.ItemValues[10] = s.Signature.str();
    ui::MenuSelect(1, 2, 0, 0, 0, 15, choice);
    if (u.LastKey == ui::KeyEsc || choice == 15) return;
    if (u.LastKey != ui::KeyEnter) continue;
    const MenuPlace at = Place();
    switch (choice) {
      case 1:
        FoldersMenu();
        break;
      case 2:
        print::PrintSettingsMenu();
        break;
      case 3:
        DeviceWindow();
        break;
      case 4:
        ui::ScreenMenu();
        break;
      case 5:
        PromInfoMenu();
        break;
      case 6:
        RefDocMenu(kSettingsItems[6]);
        break;
      case 8:
        ChooseTraceDest();
        break;
      case 9:
        s.TracePrefix = EditAtItem(at, 9, 16, ui::KindAny, s.TracePrefix, kSettingsItems[9]);
        break;
      case 10:
        SignaturePrompt();
        break;
      case 12:
        if (ui::ConfirmBox("återställa allt till normalvärden"_cp)) {
          NormalSettings();
          // The top line names the file the normal settings renamed.
          files::UpdateFileId();
          ui::TopLine();
        }
        break;
      case 13:
        ReadConfig(true);
        break;
      case 14: {
        // Both files are written even when the first fails; the menu stays open after a failure.
        const bool common = WriteConfig(true);
        const bool own = WriteConfig(false);
        if (common && own) return;
        break;
      }
      default:
        break;
    }
  }
}

void FoldersMenu() {
  auto& u = ui::state();
  Settings& s = settings();
  platform::Text<79>* folders[8] = {nullptr, nullptr, nullptr, &s.PrintFolder, &s.ExportFolder,
                                    &s.ImportFolder, &s.TraceFolder, &s.TempFolder};
  ui::ScreenSave();
  uint8_t choice = 14;
  for (;;) {
    ui::ClearLines(3);
    // Cut so the window stays on the screen whatever the setup folder.
    u.ScreenLines[0] = (std::string(kSettingsItems[1]) + "  " + platform::SetupFolder()).substr(0, 76);
    for (int i = 1; i <= 13; ++i) u.ScreenLines[i] = kFolderItems[i];
    u.ItemValues[1] = s.AutostartFile.str();
    u.ItemValues[2] = s.DefaultFolder.str();
    for (int i = 3; i <= 7; ++i) u.ItemValues[i] = folders[i]->str();
    u.ItemValues[8] = platform::SetupFolder();
    u.ItemValues[9] = s.LogFileName.str();
    u.ItemValues[10] = s.FileFilter.str();
    u.ItemValues[11] = YesNoText(s.SaveFileHistory);
    u.ItemValues[12] = YesNoText(s.CompressFiles);
    u.ItemValues[13] = YesNoText(s.ShowExtraComments);
    ui::MenuSelect(1, 3, 0, 0, 0, 14, choice);
    if (u.LastKey == ui::KeyEsc || choice == 14) break;
    if (u.LastKey != ui::KeyEnter) continue;
    const MenuPlace at = Place();
    switch (choice) {
      case 1: {
        if (s.AutostartFile.empty()) {
          const auto& f = files::state();
          s.AutostartFile = s.DefaultFolder + f.CurrentName.str() + "." + f.FileExtension.str();
        }
        s.AutostartFile = EditAtItem(at, 1, 79, ui::KindName, s.AutostartFile, kFolderItems[1]);
        break;
      }
      case 2:
        EditFolder(at, 2, s.DefaultFolder);
        if (!s.DefaultFolder.empty()) s.DriveLetter = s.DefaultFolder[0];
        break;
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
        EditFolder(at, choice, *folders[choice]);
        break;
      case 9:
        s.LogFileName = EditAtItem(at, 9, 79, ui::KindName, s.LogFileName, kFolderItems[9]);
        break;
      case 10:
        s.FileFilter = EditAtItem(at, 10, 12, ui::KindName, s.FileFilter, kFolderItems[10]);
        break;
      case 11:
        s.SaveFileHistory = !s.SaveFileHistory;
        break;
      case 12:
        s.CompressFiles = !s.CompressFiles;
        break;
      case 13:
        s.ShowExtraComments = !s.ShowExtraComments;
        break;
      default:  // 8: the setup folder comes from the environment
        break;
    }
  }
  ui::ScreenRestore();
}

void PromInfoMenu() {
  auto& u = ui::state();
  Settings& s = settings();
  const auto& p = prom::state();
  ui::ScreenSave();
  uint8_t choice = 6;
  for (;;) {
    ui::ClearLines(3);
    u.ScreenLines[0] = "PROM-info";
    for (int i = 1; i <= 5; ++i) u.ScreenLines[i] = kPromInfoItems[i];
    u.ItemValues[1] = YesNoText(s.PromInfoPrintout);
    u.ItemValues[2] = s.ZPosition.str();
    u.ItemValues[3] = std::to_string(p.CellWidth * 4) + " * " + p.PromEndText.str();
    u.ItemValues[4] = s.PromType.str();
    u.ItemValues[5] = s.PartNo.str();
    ui::MenuSelect(1, 3, 40, 0, 0, 6, choice);
    if (u.LastKey == ui::KeyEsc || choice == 6) break;
    if (u.LastKey != ui::KeyEnter) continue;
    switch (choice) {
      case 1:
        s.PromInfoPrintout = !s.PromInfoPrintout;
        break;
      case 2:
        s.ZPosition = ui::EditValue(45, 15, 4, ui::KindAny, s.ZPosition, kPromInfoItems[2]);
        break;
      case 4:
        s.PromType = ui::EditValue(45, 15, 16, ui::KindAny, s.PromType, kPromInfoItems[4]);
        break;
      case 5:
        s.PartNo = ui::EditValue(45, 15, 18, ui::KindAny, s.PartNo, kPromInfoItems[5]);
        break;
      default:  // 3 is shown only
        break;
    }
  }
  ui::ScreenRestore();
}

void RefDocMenu(std::string_view title) {
  auto& u = ui::state();
  Settings& s = settings();
  ui::ScreenSave();
  uint8_t choice = 3;
  for (;;) {
    ui::ClearLines(3);
    u.ScreenLines[0] = title.substr(0, std::min<std::size_t>(title.size(), 16));
    u.ScreenLines[1] = "Doc no 1";
    u.ScreenLines[2] = "Doc no 2";
    u.ItemValues[1] = s.DocNo1.str();
    u.ItemValues[2] = s.DocNo2.str();
    ui::MenuSelect(1, 3, 28, 0, 0, 3, choice);
    if (u.LastKey == ui::KeyEsc || choice == 3) break;
    if (u.LastKey != ui::KeyEnter) continue;
    if (choice == 1) s.DocNo1 = ui::EditValue(20, 15, 35, ui::KindAny, s.DocNo1, "Doc no 1");
    if (choice == 2) s.DocNo2 = ui::EditValue(20, 15, 35, ui::KindAny, s.DocNo2, "Doc no 2");
  }
  ui::ScreenRestore();
}

void DeviceWindow() {
  auto& u = ui::state();
  ui::ScreenSave();
  ui::ClearLines(3);
  u.ScreenLines[0] = "Programmeringsutrustning";
  u.ScreenLines[1] = "Utgångarna leder på den här datorn till:"_cp;
  for (int i = 0; i < 5; ++i) {
    u.ScreenLines[3 + i] = kDevices[i];
    const auto target = platform::DeviceTarget(kDevices[i]);
    u.ItemValues[3 + i] = target ? platform::Utf8ToCp437(*target) : "(ingen, ej inställd)"_cp;
  }
  u.ScreenLines[9] = "Ändras med miljövariablerna VELK_LPT1 ... VELK_COM2"_cp;
  u.ScreenLines[10] = "före start: en sökväg till en enhet eller fil, eller"_cp;
  u.ScreenLines[11] = "|kommando som tar emot utskriften (t.ex. |lp -d verk).";
  ui::TextWindow(0, 0, 0, 11, 17);
  ui::WaitKey(0);
  ui::ScreenRestore();
}

void SignaturePrompt() {
  auto& u = ui::state();
  Settings& s = settings();
  ui::ScreenSave();
  do {
    ui::ClearLines(3);
    u.ScreenLines[0] = "";
    u.ScreenLines[3] =
        base::CenterText("To personalize your copy of the " + state().ProgramName + " program, enter", 56);
    u.ScreenLines[4] = base::CenterText("your name or signature here, max 16 caracters.", 56);
    ui::TextWindow(0, 0, 0, 7, 15);
    const std::string entered = ui::FieldEditor(u.LastLeft + 23, u.LastTop + 6, 16, ui::KindText, s.Signature);
    s.Signature = base::TrimText(entered.substr(0, std::min<std::size_t>(entered.size(), 16)));
  } while (s.Signature.size() < 3);
  ui::ScreenRestore();
  WriteConfig(false);
}

}  // namespace setup
