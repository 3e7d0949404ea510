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

namespace {

void Report(int code, const std::string& path) {
  files::ioState().LastIoError = static_cast<uint8_t>(code);
  files::ReportFileError(path);
}

}  // namespace

std::string ConfigPath(bool common) {
  return platform::SetupFolder() + (common ? std::string("VELK") : state().ProgramName.str()) + ".CFG";
}

bool ReadSettings(bool readHistory) {
  std::string path = ConfigPath(false);
  platform::File f;
  if (platform::OpenFile(f, path, platform::Mode::Read) != 0) {
    path = ConfigPath(true);
    if (platform::OpenFile(f, path, platform::Mode::Read) != 0) {
      platform::IoResult();
      return false;
    }
  }
  Settings& s = settings();
  std::string line;
  while (!platform::Eof(f)) {
    // A read error is told, not fatal: what was read before it stays, as after a bad entry.
    if (int code = platform::ReadLine(f, line, kMaxLine)) {
      platform::CloseFile(f);
      platform::IoResult();
      Report(code, path);
      return false;
    }
    if (ApplyConfigLine(line, readHistory, s, ui::state().Colours) == LineResult::Stop) {
      platform::CloseFile(f);
      platform::IoResult();
      return false;
    }
  }
  platform::CloseFile(f);
  platform::IoResult();
  if (!s.DefaultFolder.empty()) s.DriveLetter = s.DefaultFolder[0];
  return true;
}

void ReadConfig(bool readHistory) {
  const uint8_t previous = settings().TraceDest;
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
  // Written beside the old file, which is replaced only when the new one is complete.
  if (!files::OpenTextFile(files::kOpenReplace, f, path)) return false;
  for (const std::string& line : ConfigLines(settings(), common, state().ProgramName, base::DateText(1))) {
    if (int code = platform::WriteLine(f, line)) {
      files::AbortTextFile(f);
      Report(code, path);
      return false;
    }
  }
  return files::CloseTextFile(f, path);
}

}  // namespace setup
