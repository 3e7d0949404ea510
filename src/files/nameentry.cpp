#include "files/nameentry.h"

#include "base/settings.h"
#include "base/current.h"
#include "platform/files.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/state.h"
#include "ui/window.h"

namespace files {

FileName FileNameEntry(platform::CutText<79>& folder, platform::CutText<8>& name, platform::CutText<3>& extension) {
  ui::ScreenSave();
  uint8_t choice = 4;
  ui::KeyCode key = ui::KeyNone;
  for (;;) {
    const ui::Menu menu{.title = "Filnamn",
                        .rows = {{.text = "Katalog", .value = folder.str()},
                                 {.text = "Filnamn", .value = base::PadRight(name, 8)},
                                 {.text = "Tillägg"_cp, .value = extension.str()},
                                 {.text = "OK"}},
                        .mode = ui::MenuMode::HotKeys,
                        .level = 3,
                        .x = 25,
                        .y = 15};
    key = ui::MenuSelect(menu, choice);
    if (choice == 4 || key == ui::KeyEsc) break;
    if (key != ui::KeyEnter) continue;
    switch (choice) {
      case 1:
        folder = base::EnsureBackslash(ui::EditValue(0, 17, 79, ui::KindName, folder, "Katalog").text);
        break;
      case 2:
        name = ui::EditValue(56, 16, 8, ui::KindName, name, "Filnamn").text;
        break;
      case 3:
        extension = ui::EditValue(60, 16, 3, ui::KindName, extension, "Tillägg"_cp).text;
        break;
    }
  }
  // A folder without a drive letter ("\PROM\") lies on the current drive.
  std::string_view f = folder;
  auto& settings = base::settings();
  if (f.size() >= 2 && f[1] == ':' && platform::DosUpper(f[0]) >= 'A' &&
      platform::DosUpper(f[0]) <= 'Z')
    settings.DriveLetter = platform::DosUpper(f[0]);
  else
    settings.DriveLetter = platform::CurrentDrive();
  FileName result{folder.str() + name.str() + "." + extension.str(), key == ui::KeyEsc};
  base::UpdateFileId();
  ui::ScreenRestore();
  ui::TopLine();
  return result;
}

}  // namespace files
