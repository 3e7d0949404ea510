#include <string>

#include "base/settings.h"
#include "files/errors.h"
#include "platform/files.h"
#include "setup/config.h"
#include "setup/setup.h"
#include "base/format.h"
#include "ui/state.h"
#include "ui/window.h"

namespace setup {

std::string ConfigPath(bool common) {
  return platform::SetupFolder() + (common ? std::string("VELK") : base::settingsState().ProgramName.str()) + ".CFG";
}

bool ReadSettings(bool readHistory, bool tell) {
  std::string path = ConfigPath(false);
  platform::File f;
  if (platform::OpenFile(f, path, platform::Mode::Read) != platform::kIoOk) {
    path = ConfigPath(true);
    if (platform::OpenFile(f, path, platform::Mode::Read) != platform::kIoOk) return false;
  }
  base::Settings& s = base::settings();
  std::string line;
  while (!platform::Eof(f)) {
    // A read error is told, not fatal: what was read before it stays, as after a bad entry.
    if (const platform::IoCode code = platform::ReadLine(f, line, kMaxLine); code != platform::kIoOk) {
      (void)platform::CloseFile(f);  // only read: its close tells nothing more
      if (tell) files::ReportFileError(code, path);
      return false;
    }
    if (ApplyConfigLine(line, readHistory, s, ui::state().Colours) == LineResult::Stop) {
      (void)platform::CloseFile(f);
      return false;
    }
  }
  (void)platform::CloseFile(f);
  if (!s.DefaultFolder.empty()) s.DriveLetter = s.DefaultFolder[0];
  return true;
}

void ReadConfig(bool readHistory) {
  const uint8_t previous = base::settings().TraceDest;
  if (!ReadSettings(readHistory)) {
    // Entries before a bad one stay in force, the trace destination among them: its output is
    // opened (or NUL when it cannot be), so no traced line goes nowhere without a word.
    FollowTraceDest();
    return;
  }
  StartTrace(previous);
  ui::DrawDesktop();
}

bool WriteConfig(bool common) {
  const std::string path = ConfigPath(common);
  platform::File f;
  // A folder that cannot be made fails the open below, which tells why.
  (void)platform::MakeSetupFolder();
  // Written beside the old file, which is replaced only when the new one is complete.
  if (files::OpenTextFile(files::kOpenReplace, f, path) != platform::kIoOk) return false;
  for (const std::string& line : ConfigLines(base::settings(), common, base::settingsState().ProgramName, base::DateText(base::DateForm::Long))) {
    if (const platform::IoCode code = platform::WriteLine(f, line); code != platform::kIoOk) {
      files::AbortTextFile(f);
      files::ReportFileError(code, path);
      return false;
    }
  }
  return files::CloseTextFile(f, path) == platform::kIoOk;
}

}  // namespace setup
