#include "files/filemenu.h"

#include <string>
#include <utility>

#include "base/settings.h"
#include "files/comments.h"
#include "base/current.h"
#include "files/errors.h"
#include "files/importexport.h"
#include "files/nameentry.h"
#include "files/picker.h"
#include "files/promfile.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/state.h"
#include "ui/window.h"

namespace files {

namespace {

// The folder of a path as the windows name it: a path without a drive or root gets the current
// folder in front (BASE12.R40 is C:\BASE12.R40).
std::string OwnFolder(std::string_view path) {
  const std::string folder = base::FolderPart(path);
  const bool rooted = (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
  return rooted ? folder : platform::CurrentFolder() + folder;
}

// Saves the current file under the name the user enters; true when it is now saved. Names left
// as offered are the current file's DOS form: the save writes that file by its host name (any
// case, any length), where it is, or in the folder entered when that was changed. Other names
// are new files, found as every DOS name is.
bool SaveCurrent() {
  auto& f = base::currentFile();
  auto& s = base::settings();
  const std::string offered = platform::DosUpper(base::EnsureBackslash(s.DefaultFolder));
  const FileName n = FileNameEntry(s.DefaultFolder, f.CurrentName, f.FileExtension);
  if (n.cancelled) return prom::state().Saved;
  const uint16_t end = prom::state().PromEnd;
  if (const std::string host = base::HostNameFor(f.CurrentName, f.FileExtension); host.empty())
    SavePromFile(n.path, 0, end, true, s.CompressFiles);
  else if (platform::DosUpper(s.DefaultFolder) == offered)
    SavePromFile(OwnFolder(f.CurrentPath) + host, 0, end, true, s.CompressFiles, platform::Naming::Exact);
  else
    SavePromFile(s.DefaultFolder + host, 0, end, true, s.CompressFiles, platform::Naming::Exact);
  return prom::state().Saved;
}

int RecentCount() {
  const auto& s = base::settings();
  if (!s.SaveFileHistory) return 0;
  int n = 0;
  while (n < base::kHistoryEntries && !s.FileHistory[static_cast<std::size_t>(n)].empty()) ++n;
  return n;
}

// "Hämta": the picker until a file is chosen or the user leaves it, then the load. The picker
// names the chosen file as the current one (the load builds the file's id from its extension);
// when the load does not take it, the current file's names and the top line are as they were.
// A file that is gone when the load begins is reported and the picker shown again.
bool LoadChosenFile() {
  base::CurrentFile& f = base::currentFile();
  for (;;) {
    const base::CurrentFile before = f;
    // A load that does not take the file gives the menu back on the screen it was chosen
    // from, without the picker's grid and the load's progress window.
    ui::ScreenSave();
    int r;
    do r = FilePicker(false);
    while (r != kPickFile && r != kPickNothing);
    if (r != kPickFile) {
      ui::ScreenRestore();
      return false;
    }
    const std::string path = f.CurrentPath.str();
    platform::DirEntry info;
    const IoCode code = platform::GetFileInfo(path, info);
    const bool loaded = code == kIoOk && LoadPromFile(path, true);
    ui::ScreenRestore();
    if (loaded) return true;
    f.CurrentName = before.CurrentName;
    f.FileExtension = before.FileExtension;
    f.CurrentPath = before.CurrentPath;
    ui::TopLine();
    if (code == kIoOk) return false;  // refused, failed or cancelled: the loader has said why
    ReportFileError(code, path);
  }
}

void EditFilter() {
  auto& s = base::settings();
  const auto& f = base::currentFile();
  if (!s.FileFilter.empty() && s.FileFilter[0] == '*')
    s.FileFilter = f.CurrentName.str().substr(0, 6) + "*." + f.FileExtension.str();
  s.FileFilter = ui::EditValue(0, 0, 12, ui::KindName, s.FileFilter, "Filter").text;
}

// "Nytt": the autostart file when one is set, else a new image.
int NewFile() {
  const auto& s = base::settings();
  const int w = SaveWarning();
  if (w != kWarnSaved && w != kWarnDiscard) return kMenuNothing;
  if (s.AutostartFile.empty()) return kMenuNewImage;
  return LoadPromFile(s.AutostartFile, true) ? kMenuLoaded : kMenuNothing;
}

// Loading a recent file replaces the image like "Hämta", so it asks first too.
int LoadRecent(int entry) {
  const auto& s = base::settings();
  // Taken before the warning: a save under a new name there moves the history down a slot.
  const std::string name = base::TrimText(s.FileHistory[static_cast<std::size_t>(entry)].str().substr(0, 12));
  const int w = SaveWarning();
  if (w != kWarnSaved && w != kWarnDiscard) return kMenuNothing;
  // The load sets CurrentPath when it takes the file; a refused file leaves it as it was.
  return LoadPromFile(s.DefaultFolder + name, true) ? kMenuLoaded : kMenuNothing;
}

}  // namespace

int RunFileMenu() {
  auto& s = base::settings();
  int result = kMenuNothing;
  bool imported = false;  // an import replaced cells: the main menu reads the radio type again
  uint8_t choice = prom::state().Saved ? 1 : 3;
  while (result == kMenuNothing) {
    ui::MenuRows rows = {
        {.text = "Hämta"_cp,
         .action =
             [&] {
               const int w = SaveWarning();
               if ((w == kWarnSaved || w == kWarnDiscard) && LoadChosenFile()) result = kMenuLoaded;
             }},
        {.text = "Nytt", .action = [&] { result = NewFile(); }},
        {.text = "Spara",
         .help = "Spara filen i standardformat",
         .marked = true,
         .action =
             [&] {
               SaveCurrent();
               result = kMenuSaved;
             }},
        {.text = "Export/Import",
         .help = "Funktioner för export och import av promfil"_cp,
         .marked = true,
         .action = [&] { imported = ImportExportMenu() || imported; }},
        {.text = "Filter", .value = s.FileFilter.str(), .help = "Filter för visning av filer"_cp, .action = EditFilter},
        {.text = "Textsökning"_cp,
         .help = "Sök efter valfi text i kommentarstexterna"_cp,
         .action = [&] { result = TextSearch() ? kMenuLoaded : result; }},
        {.text = "Kommentarer", .help = "Läs och editera kommentarerna"_cp, .action = EditComments},
    };
    const int recent = RecentCount();
    if (recent > 0) {
      rows.push_back({.text = "\xC4"});
      for (int k = 0; k < recent; ++k) {
        const std::string& slot = s.FileHistory[static_cast<std::size_t>(k)].str();
        rows.push_back({.text = std::to_string(k + 1) + " " + (slot.size() > 14 ? slot.substr(14, 25) : ""),
                        .help = slot,
                        .action = [&result, k] { result = LoadRecent(k); }});
      }
    }
    rows.push_back({});  // the leave item
    const int count = static_cast<int>(rows.size());
    // With recent files the menu is centred and the status line shows the help of the bar's line.
    const ui::Menu menu{.title = "Filmeny",
                        .rows = std::move(rows),
                        .mode = ui::MenuMode::HotKeys,
                        .level = 2,
                        .x = 39,
                        .y = recent > 0 ? 0 : 12,
                        .help = recent > 0 ? ui::HelpMode::ByLine : ui::HelpMode::None};
    if (choice > count) choice = 1;
    const ui::KeyCode key = ui::MenuSelect(menu, choice);
    if (key == ui::KeyEsc || choice == count) break;
    if (key != ui::KeyEnter) continue;
    ui::RunRow(menu.rows, choice);
  }
  if (result == kMenuNothing && imported) result = kMenuLoaded;
  return result;
}

int SaveWarning() {
  if (prom::state().Saved) return kWarnDiscard;
  const auto& f = base::currentFile();
  int answer = kWarnGoBack;
  const ui::MenuRows rows = {
      // A cancelled or failed save must not let the caller replace the unsaved image.
      {.text = "Spara filen " + f.CurrentName + "." + f.FileExtension.str(),
       .action = [&answer] { answer = SaveCurrent() ? kWarnSaved : kWarnGoBack; }},
      {.text = "Filen skall INTE sparas",
       .action =
           [&answer] {
             prom::state().Saved = true;
             answer = kWarnDiscard;
           }},
      {.text = "Återgå till huvudmenyn"_cp},
  };
  uint8_t choice = 1;
  // The box goes whatever the choice: the caller's screen comes back under what follows.
  ui::ScreenSave();
  const ui::KeyCode key = ui::MenuSelect(
      {.title = "Varning!", .rows = rows, .mode = ui::MenuMode::HotKeys, .level = 3, .x = 12, .y = 11}, choice);
  ui::ScreenRestore();
  if (key == ui::KeyEnter) ui::RunRow(rows, choice);  // Esc, or a key that chooses nothing: back
  return answer;
}

}  // namespace files
