#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "base/modules.h"
#include "base/settings.h"
#include "base/current.h"
#include "chip/chip.h"
#include "setup/programmer.h"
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
#include "ui/texts.h"
#include "ui/window.h"

namespace setup {

namespace {

using ui::kSeparator;
// The settings menu's first line, also the title of the menu it opens.
constexpr std::string_view kFoldersItem = "Filnamn och sökvägar"_cp;

constexpr const char* kDevices[5] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};

std::string YesNoText(bool v) { return ui::Say(v ? ui::Phrase::Yes : ui::Phrase::No); }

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
  const int x = std::clamp(m.left, 1, terminal::kColumns - 1 - width);
  const int y = std::clamp(m.top + item, 2, terminal::kRows - 2 - lines);
  return ui::EditValue(x, y, maxLength, kind, initial, label).text;
}

// A value edited in an entry on its own line of the menu last drawn.
std::function<void(int, const std::string&)> EditHere(int maxLength, int kind, auto& value) {
  return [maxLength, kind, &value](int line, const std::string& label) {
    value = EditAtItem(Place(), line, maxLength, kind, value, label);
  };
}

// A folder ends in "\" unless it is empty or a bare drive.
std::function<void(int, const std::string&)> EditFolder(platform::CutText<79>& folder) {
  return [&folder](int line, const std::string& label) {
    folder = base::EnsureBackslash(EditAtItem(Place(), line, 79, ui::KindName, folder, label));
  };
}

}  // namespace

void InitSetUp() {
  for (auto& e : base::settings().FileHistory) e = "";
  prom::state().TraceOutput = TraceWrite;
  base::RegisterModule("SetUp", "2000-04-24");
}

bool SettingsMenu() {
  base::Settings& s = base::settings();
  uint8_t choice = 15;
  bool leave = false, replaced = false;
  while (!leave) {
    ui::MenuRows rows;
    rows.push_back({.text = std::string(kFoldersItem), .marked = true, .action = FoldersMenu});
    rows.push_back({.text = "Utskriftsinställningar"_cp, .marked = true, .action = print::PrintSettingsMenu});
    rows.push_back({.text = "Programmeringsutrustning", .marked = true, .action = [&replaced] {
                      replaced = ProgrammerMenu() || replaced;
                    }});
    rows.push_back({.text = "Färg- och ljudinställningar"_cp, .marked = true, .action = ui::ScreenMenu});
    rows.push_back({.text = "PROM-information", .marked = true, .action = PromInfoMenu});
    // Its menu is titled with the line's own text.
    ui::AddLine(rows, "Referensdokument", "", [](int, const std::string& text) { RefDocMenu(text); }, true);
    rows.push_back({.text = std::string(kSeparator)});
    rows.push_back({.text = "Trace destination",
                    .value = base::kDestNames[s.TraceDest < 8 ? s.TraceDest : 0],
                    .action = ChooseTraceDest});
    ui::AddLine(rows, "Trace prefix string", s.TracePrefix.str(), EditHere(16, ui::KindAny, s.TracePrefix));
    rows.push_back({.text = "Egen signatur", .value = s.Signature.str(), .action = SignaturePrompt});
    rows.push_back({.text = std::string(kSeparator)});
    rows.push_back({.text = "Sätt normalinställningar"_cp, .action = [] {
                      if (!ui::ConfirmBox("återställa allt till normalvärden"_cp)) return;
                      NormalSettings();
                      // The top line names the file the normal settings renamed.
                      base::UpdateFileId();
                      ui::TopLine();
                    }});
    rows.push_back({.text = "Hämta sparade inställningar från disk"_cp, .action = [] { ReadConfig(true); }});
    rows.push_back({.text = "Spara inställningarna & lämna denna meny"_cp, .action = [&leave] {
                      // Both files are written even when the first fails; the menu stays open after a failure.
                      const bool common = WriteConfig(true);
                      const bool own = WriteConfig(false);
                      leave = common && own;
                    }});
    rows.push_back({.text = "Lämna UTAN att spara inställningarna"_cp, .action = [&leave] { leave = true; }});
    const int count = static_cast<int>(rows.size());
    const ui::KeyCode key =
        ui::MenuSelect({.title = "Inställningar"_cp, .rows = rows, .mode = ui::MenuMode::HotKeys, .level = 2}, choice);
    if (key == ui::KeyEsc) break;
    if (key == ui::KeyEnter || choice == count) ui::RunRow(rows, choice);
  }
  return replaced;
}

void FoldersMenu() {
  base::Settings& s = base::settings();
  ui::ScreenSave();
  uint8_t choice = 14;
  bool leave = false;
  while (!leave) {
    ui::MenuRows rows;
    ui::AddLine(rows, "Autostart filnamn", s.AutostartFile.str(), [&s](int line, const std::string& label) {
      if (s.AutostartFile.empty()) {
        const auto& f = base::currentFile();
        s.AutostartFile = s.DefaultFolder + f.CurrentName.str() + "." + f.FileExtension.str();
      }
      s.AutostartFile = EditAtItem(Place(), line, 79, ui::KindName, s.AutostartFile, label);
    });
    ui::AddLine(rows, "Standardmapp", s.DefaultFolder.str(),
                [&s, edit = EditFolder(s.DefaultFolder)](int line, const std::string& label) {
                  edit(line, label);
                  if (!s.DefaultFolder.empty()) s.DriveLetter = s.DefaultFolder[0];
                });
    ui::AddLine(rows, "Utskriftsmapp", s.PrintFolder.str(), EditFolder(s.PrintFolder));
    ui::AddLine(rows, "Exportmapp", s.ExportFolder.str(), EditFolder(s.ExportFolder));
    ui::AddLine(rows, "Importmapp", s.ImportFolder.str(), EditFolder(s.ImportFolder));
    ui::AddLine(rows, "Tracemapp", s.TraceFolder.str(), EditFolder(s.TraceFolder));
    ui::AddLine(rows, "Tempmapp", s.TempFolder.str(), EditFolder(s.TempFolder));
    rows.push_back({.text = "Setupmapp", .value = platform::SetupFolder()});  // from the environment: shown only
    ui::AddLine(rows, "Loggfilnamn", s.LogFileName.str(), EditHere(79, ui::KindName, s.LogFileName));
    ui::AddLine(rows, "Filfilter", s.FileFilter.str(), EditHere(12, ui::KindName, s.FileFilter));
    rows.push_back({.text = "Spara filhistorik", .value = YesNoText(s.SaveFileHistory), .action = [&s] {
                      s.SaveFileHistory = !s.SaveFileHistory;
                    }});
    rows.push_back({.text = "Komprimera filer", .value = YesNoText(s.CompressFiles), .action = [&s] {
                      s.CompressFiles = !s.CompressFiles;
                    }});
    rows.push_back({.text = "Visa extra kommentarer", .value = YesNoText(s.ShowExtraComments), .action = [&s] {
                      s.ShowExtraComments = !s.ShowExtraComments;
                    }});
    rows.push_back({.action = [&leave] { leave = true; }});
    const int count = static_cast<int>(rows.size());
    // Cut so the window stays on the screen whatever the setup folder.
    const ui::KeyCode key =
        ui::MenuSelect({.title = (std::string(kFoldersItem) + "  " + platform::SetupFolder()).substr(0, 76),
                        .rows = rows,
                        .mode = ui::MenuMode::HotKeys,
                        .level = 3},
                       choice);
    if (key == ui::KeyEsc) break;
    if (key == ui::KeyEnter || choice == count) ui::RunRow(rows, choice);
  }
  ui::ScreenRestore();
}

void PromInfoMenu() {
  base::Settings& s = base::settings();
  const auto& p = prom::state();
  ui::ScreenSave();
  uint8_t choice = 6;
  bool leave = false;
  // The entries open at one place below the menu.
  auto at45 = [](int maxLength, auto& value) {
    return [maxLength, &value](int, const std::string& label) {
      value = ui::EditValue(45, 15, maxLength, ui::KindAny, value, label).text;
    };
  };
  while (!leave) {
    ui::MenuRows rows;
    rows.push_back({.text = "Printout", .value = YesNoText(s.PromInfoPrintout), .action = [&s] {
                      s.PromInfoPrintout = !s.PromInfoPrintout;
                    }});
    ui::AddLine(rows, "Z-position", s.ZPosition.str(), at45(4, s.ZPosition));
    rows.push_back(
        {.text = "PROM size", .value = std::to_string(p.CellWidth * 4) + " * " + p.PromEndText.str()});  // shown only
    ui::AddLine(rows, "PROM type", s.PromType.str(), at45(16, s.PromType));
    ui::AddLine(rows, "Part no", s.PartNo.str(), at45(18, s.PartNo));
    rows.push_back({.action = [&leave] { leave = true; }});
    const int count = static_cast<int>(rows.size());
    const ui::KeyCode key = ui::MenuSelect(
        {.title = "PROM-info", .rows = rows, .mode = ui::MenuMode::HotKeys, .level = 3, .x = 40}, choice);
    if (key == ui::KeyEsc) break;
    if (key == ui::KeyEnter || choice == count) ui::RunRow(rows, choice);
  }
  ui::ScreenRestore();
}

void RefDocMenu(std::string_view title) {
  base::Settings& s = base::settings();
  ui::ScreenSave();
  uint8_t choice = 3;
  bool leave = false;
  auto at20 = [](auto& value) {
    return
        [&value](int, const std::string& label) { value = ui::EditValue(20, 15, 35, ui::KindAny, value, label).text; };
  };
  while (!leave) {
    ui::MenuRows rows;
    ui::AddLine(rows, "Doc no 1", s.DocNo1.str(), at20(s.DocNo1));
    ui::AddLine(rows, "Doc no 2", s.DocNo2.str(), at20(s.DocNo2));
    rows.push_back({.action = [&leave] { leave = true; }});
    const int count = static_cast<int>(rows.size());
    const ui::KeyCode key = ui::MenuSelect({.title = title.substr(0, std::min<std::size_t>(title.size(), 16)),
                                            .rows = rows,
                                            .mode = ui::MenuMode::HotKeys,
                                            .level = 3,
                                            .x = 28},
                                           choice);
    if (key == ui::KeyEsc) break;
    if (key == ui::KeyEnter || choice == count) ui::RunRow(rows, choice);
  }
  ui::ScreenRestore();
}

void DeviceWindow() {
  ui::ScreenSave();
  ui::Menu box{.title = "Programmeringsutrustning"};
  box.line(1).text = "Utgångarna leder på den här datorn till:"_cp;
  for (int i = 0; i < 5; ++i) {
    const auto target = platform::DeviceTarget(kDevices[i]);
    box.line(3 + i) = {.text = kDevices[i], .value = target ? platform::Utf8ToCp437(*target) : "(ingen, ej inställd)"_cp};
  }
  box.line(9).text = "Ändras med miljövariablerna VELK_LPT1 ... VELK_COM2"_cp;
  box.line(10).text = "före start: en sökväg till en enhet eller fil, eller"_cp;
  box.line(11).text = "|kommando som tar emot utskriften (t.ex. |lp -d verk).";
  ui::TextWindow(box, 0, 0, 0, 11, ui::Colour::Note);
  ui::WaitKey(0);
  ui::ScreenRestore();
}

bool ProgrammerMenu() {
  base::Settings& s = base::settings();
  ui::ScreenSave();
  uint8_t choice = 1;
  bool leave = false, replaced = false;
  while (!leave) {
    ui::MenuRows rows;
    rows.push_back({.text = "Programmera PROM",
                    .help = "Programmera: bilden skrivs till kretsen, läses tillbaka och jämförs"_cp,
                    .action = [] { RunChipAction(chip::Action::Program); }});
    rows.push_back({.text = "Verifiera PROM",
                    .help = "Verifiera: kretsen läses och jämförs cell för cell med bilden"_cp,
                    .action = [] { RunChipAction(chip::Action::Verify); }});
    rows.push_back({.text = "Läs PROM"_cp,
                    .help = "Läs: kretsen läses in i bilden, som vid import av en binärfil"_cp,
                    .action = [&replaced] { replaced = RunChipAction(chip::Action::Read) || replaced; }});
    rows.push_back({.text = std::string(kSeparator),
                    .help = "Miljön före start: VELK_PROG_WRITE, _READ, _BLANK, _TIMEOUT, _DEVICE"_cp});
    // The environment's name is shown, but the entry edits the stored one.
    const std::string shownName = chip::DeviceName() + (chip::DeviceSource() == 0 ? " (VELK_PROG_DEVICE)" : "");
    ui::AddLine(rows, "Enhetsnamn", shownName.substr(0, 40), [&s](int line, const std::string& label) {
      const std::string stored = s.ProgDevice.empty() ? s.PromType.str() : s.ProgDevice.str();
      s.ProgDevice = EditAtItem(Place(), line, 80, ui::KindAny, stored, label);
      // The PROM type again: the name follows it from now on.
      if (s.ProgDevice.str() == s.PromType.str()) s.ProgDevice = "";
    });
    rows.back().help = "Enhetsnamn: kretsens namn för programmeraren, {device} i kommandot"_cp;
    rows.push_back({.text = "Kommandon",
                    .help = "Kommandon: så som miljön ger dem, och hur de sätts"_cp,
                    .marked = true,
                    .action = CommandsWindow});
    rows.push_back({.text = "Utgångar LPT1 ... COM2"_cp,
                    .help = "Utgångar: vart skrivar- och serieportarna leder på den här datorn"_cp,
                    .marked = true,
                    .action = DeviceWindow});
    rows.push_back({.help = "Lämna: tillbaka till inställningarna"_cp, .action = [&leave] { leave = true; }});
    const int count = static_cast<int>(rows.size());
    // F1 lists the lines' help.
    const ui::KeyCode key = ui::MenuSelect({.title = "Programmeringsutrustning",
                                            .rows = rows,
                                            .mode = ui::MenuMode::HotKeys,
                                            .level = 3,
                                            .help = ui::HelpMode::OnF1},
                                           choice);
    if (key == ui::KeyEsc) break;
    if (key == ui::KeyEnter || choice == count) ui::RunRow(rows, choice);
  }
  ui::ScreenRestore();
  return replaced;
}

void CommandsWindow() {
  const chip::Commands c = chip::FromEnvironment();
  auto shown = [](const std::string& cmd) {
    return cmd.empty() ? std::string("  (inte satt)") : "  " + platform::Utf8ToCp437(platform::VisibleHostText(cmd)).substr(0, 66);
  };
  static constexpr const char* kSource[] = {"VELK_PROG_DEVICE", "inställningen", "PROM-typen"};
  ui::ScreenSave();
  ui::Menu box{.title = "Programmeringskommandon"};
  auto set = [&box](int k, const std::string& text) { box.line(k).text = text; };
  set(1, "Skriva (VELK_PROG_WRITE):");
  set(2, shown(c.write));
  set(3, std::string("Läsa (VELK_PROG_READ):"_cp));
  set(4, shown(c.read));
  set(5, std::string("Före skrivning (VELK_PROG_BLANK):"_cp));
  set(6, shown(c.blank));
  set(7, std::string("Tidsgräns (VELK_PROG_TIMEOUT): "_cp) + std::to_string(c.timeoutS) + " s");
  set(8, ("Enhetsnamn: " + chip::DeviceName()).substr(0, 50) + std::string(" (från "_cp) +
             std::string(platform::Utf8ToCp437(kSource[chip::DeviceSource()])) + ")");
  if (!c.timeoutProblem.empty()) set(9, std::string("VELK_PROG_TIMEOUT är inget antal sekunder: 120 s gäller."_cp));
  set(10, std::string("Sätts i miljön före start, till exempel:"_cp));
  set(11, "  VELK_PROG_WRITE='prog -p {device} -w {file}'");
  set(12, "  VELK_PROG_READ='prog -p {device} -r {file}'");
  set(13, std::string("{file} blir en tillfällig binärfil, {device} enhetsnamnet. Kommandot"_cp));
  set(14, std::string("körs utan skal; varje ersättning är ett helt argument."_cp));
  ui::TextWindow(box, 0, 0, 0, 14, ui::Colour::Note);
  ui::WaitKey(0);
  ui::ScreenRestore();
}

void SignaturePrompt() {
  auto& u = ui::state();
  base::Settings& s = base::settings();
  ui::ScreenSave();
  do {
    ui::Menu box;
    box.line(3).text = base::CenterText("To personalize your copy of the " + base::settingsState().ProgramName + " program, enter", 56);
    box.line(4).text = base::CenterText("your name or signature here, max 16 caracters.", 56);
    ui::TextWindow(box, 0, 0, 0, 7, ui::Colour::Help);
    const std::string entered = ui::FieldEditor(u.LastLeft + 23, u.LastTop + 6, 16, ui::KindText, s.Signature).text;
    s.Signature = base::TrimText(entered.substr(0, std::min<std::size_t>(entered.size(), 16)));
  } while (s.Signature.size() < 3 && !ui::Leaving());
  ui::ScreenRestore();
  if (ui::Leaving()) return;  // Alt-X: no signature, nothing written
  WriteConfig(false);
}

}  // namespace setup
