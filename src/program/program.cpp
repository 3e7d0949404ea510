#include "base/modules.h"
#include "program/program.h"

#include "base/settings.h"
#include "batch/batch.h"
#include "core/imagewindows.h"
#include "core/kodning.h"
#include "radio/radio.h"
#include "core/welcome.h"
#include "base/current.h"
#include "files/filemenu.h"
#include "files/picker.h"
#include "files/promfile.h"
#include "hexedit/hexedit.h"
#include "platform/host.h"
#include "platform/process.h"
#include "terminal/screen.h"
#include "print/print.h"
#include "program/recovery.h"
#include "prom/prom.h"
#include "setup/normal.h"
#include "setup/setup.h"
#include "base/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/window.h"

namespace program {

namespace {

void WireHooks() {
  ui::Hooks& h = ui::state().hooks;
  h.fileId = [] { return base::currentFile().FileId.str(); };
  h.fileComment = [] { return base::currentFile().FileComment.str(); };
  h.saved = [] { return prom::state().Saved; };
  h.traceLine = [] { return prom::state().TraceLine.str(); };
  base::currentFile().hooks.readDiskLabel = [] { files::ReadDiskLabel(); };
  prom::SetObserver(&core::ImageWindows());
}

// An edited image gets its identification block and checksum before anything else sees it.
void SealImage() {
  auto& p = prom::state();
  if (p.Saved) return;
  const auto& f = base::currentFile();
  prom::WriteIdBlock(p.IdBlockAddress, {f.CurrentName, f.FileRevision, f.FileComment});
  if (p.CompensationOn) prom::CompensateChecksum();
}

// What follows each function of the main menu; a screen the user left the program from
// (Alt-X) is followed by nothing. False: the main menu is left.
bool Kodning() {
  core::KodningMenu();
  if (!ui::Leaving()) SealImage();
  return true;
}

bool Files() {
  const int result = files::RunFileMenu();
  if (ui::Leaving()) return true;
  if (result == files::kMenuLoaded) {
    radio::ReadTypeAndSpacing();
  } else if (result == files::kMenuNewImage) {
    radio::InitRadioTypes();
    radio::ReadTypeAndSpacing();
    base::ResetToNoname();
  }
  return true;
}

bool Printing() {
  const int result = print::PrintMenu();
  if (ui::Leaving()) return true;
  if (result == print::kPrintPlan) print::PrintChannelPlan();
  if (result == print::kPrintBatchPlain) print::PrintBatch(false);
  if (result == print::kPrintBatchLabels) print::PrintBatch(true);
  return true;
}

bool HexEditor() {
  hexedit::HexEditor();
  if (!ui::Leaving()) radio::ReadTypeAndSpacing();
  return true;
}

bool Settings() {
  // A chip read into the image replaced it.
  if (setup::SettingsMenu() && !ui::Leaving()) radio::ReadTypeAndSpacing();
  return true;
}

bool Leave() {
  if (files::SaveWarning() != files::kWarnGoBack || ui::Leaving()) return false;
  state().MainMenuChoice = 2;  // the menu stays, on Filer
  return true;
}

struct MainItem {
  std::string_view text;
  std::string_view help;  // shown on the status line while the bar is on the line
  bool (*run)();
};

constexpr MainItem kMainMenu[] = {
    {"Kodning", "Redigera och titta på prominnehållet i klartext"_cp, Kodning},
    {"Filer", "Filkommandon som Hämta, Spara, Radera etc"_cp, Files},
    {"Utskrift", "Gör en utskrift av prominnehållet på skrivare"_cp, Printing},
    {"HEX Editor", "Redigera och titta på prominnehållet i hexkod"_cp, HexEditor},
    {"Inställningar"_cp, "Ändra och permanenta programinställningar som färger, portar etc"_cp, Settings},
    {"Avsluta", "Avsluta programmet och gå till DOS (Alt-X)"_cp, Leave},
};

}  // namespace

State& state() {
  static State s;
  return s;
}

void InitModules() {
  WireHooks();
  ui::InitToolkit();
  base::RegisterModule("Glob_Dec", "2000-04-24");
  base::RegisterModule("HexProm", "1996-03-22");
  base::ResetToNoname();
  base::RegisterModule("FileMenu", "2000-08-06");
  base::RegisterModule("Print", "2000-04-24");
  base::RegisterModule("Hex_Edit", "1993-12-04");
  setup::InitSetUp();
}

void EvaluateCommandLine(const std::vector<std::string>& args) {
  auto& s = base::settings();
  State& st = state();
  if (args.size() >= 2) {
    ui::FatalError("Huvudmeny", "Too many parameters", static_cast<uint16_t>(args.size()));
    return;
  }
  if (args.empty()) {
    if (!s.AutostartFile.empty())
      st.StartFile = s.AutostartFile.str();
    else if (s.SaveFileHistory) {
      // An empty history names no file, not the bare folder.
      const std::string recent = base::TrimText(s.FileHistory[0].str().substr(0, 14));
      if (!recent.empty()) st.StartFile = s.DefaultFolder + recent;
    }
    return;
  }
  if (args[0].size() == 3)
    base::currentFile().FileExtension = args[0];
  else
    st.StartFile = args[0];
}

void MainMenu() {
  for (bool stay = true; stay && !ui::Leaving();) {
    ui::DrawDesktop();
    ui::Menu menu{.title = "HUVUDMENY", .mode = ui::MenuMode::HotKeys, .level = 1, .help = ui::HelpMode::ByLine};
    for (const MainItem& item : kMainMenu)
      menu.rows.push_back({.text = item.text, .help = item.help, .action = [&stay, &item] { stay = item.run(); }});
    menu.rows[0].text = std::string(kMainMenu[0].text) + " " + base::settingsState().ProgramName;
    // Whatever key ended the menu, its line acts: Esc chose Avsluta.
    ui::MenuSelect(menu, state().MainMenuChoice);
    if (ui::Leaving()) return;
    ui::RunRow(menu.rows, state().MainMenuChoice);
  }
}

void Shutdown() {
  auto& s = base::settings();
  if (s.TraceDest == base::kFile) setup::CloseTraceFile();
  if (s.SaveFileHistory) {
    // Read again without its history, so settings left unsaved stay unsaved and the history
    // gathered in this run is what is stored.
    setup::ReadConfig(false);
    setup::WriteConfig(false);
  }
}

void InstallBatchServices() {
  batch::Services& s = batch::services();
  // What InitModules does for the image and the files, without the toolkit and its hooks.
  s.startUp = [](bool readsFirst) {
    base::ResetToNoname();
    setup::InitSetUp();
    setup::NormalSettings(readsFirst ? setup::NormalFor::BatchReading : setup::NormalFor::Batch);
    radio::InitRadioTypes();
    // A batch run shows nothing: a configuration file that cannot be read is passed over.
    setup::ReadSettings(false, false);
  };
  s.printPlan = [](const std::function<platform::IoCode(std::string_view)>& write) {
    auto& set = base::settings();
    // A text file without printer control: no set-up or reset codes, no font changes.
    set.PrinterType = print::kNone;
    set.SetupString = "";
    set.ResetString = "";
    set.Copies = 1;
    set.PrintDest = print::kFile;
    print::state().FileSink = write;
    print::PrintChannelPlan();
    print::state().FileSink = nullptr;
  };
}

namespace {

// What comes before the main menu. A step that read keys may have seen the user leave (Alt-X):
// nothing after it runs then.
void StartUp(const std::vector<std::string>& args) {
  setup::ReadConfig(true);
  if (ui::Leaving()) return;
  // Where a recovery file without its note is looked for, before a load moves the history.
  const auto& s = base::settings();
  const std::string recent = base::TrimText(s.FileHistory[0].str().substr(0, 14));
  const std::string lastFile = recent.empty() ? std::string() : s.DefaultFolder + recent;
  if (base::TrimText(base::settings().Signature).size() < 3) setup::SignaturePrompt();
  if (ui::Leaving()) return;
  EvaluateCommandLine(args);
  if (ui::Leaving()) return;
  if (files::OpenStartFile(state().StartFile) && !ui::Leaving()) radio::ReadTypeAndSpacing();
  if (ui::Leaving()) return;
  ui::DrawDesktop();
  core::WelcomeScreen(150);
  if (ui::Leaving()) return;
  ShowRecoveryNote(lastFile);
}

}  // namespace

int RunProgram(const std::vector<std::string>& args) {
  InitModules();
  // A hang-up or SIGTERM keeps unsaved changes in a recovery file before the run ends.
  platform::SetStopHook(KeepOnStop);
  setup::NormalSettings();
  radio::InitRadioTypes();
  terminal::SetSmallFont(false);
  base::settings().FileFilter = "*." + base::currentFile().FileExtension;
  state().StartFile = "";
  StartUp(args);
  // Folders a programmer command was given by a run that could not remove them: swept once the
  // first screen shows, since the temporary folder can be long to read and nothing before the
  // main menu runs a programmer command.
  platform::RemoveStaleFolders();
  if (!ui::Leaving()) MainMenu();
  // Leaving with Alt-X skips the shutdown: no trace file close, no configuration written.
  if (!ui::Leaving()) Shutdown();
  // A printer command of the trace that does not end is waited for here, with a window and Esc,
  // not with the screen as it was left.
  setup::CloseTraceOnLeaving();
  ui::RestoreScreen();
  return 0;
}

}  // namespace program
