#include "program/recovery.h"

#include <signal.h>

#include <algorithm>
#include <string_view>

#include "base/current.h"
#include "base/format.h"
#include "base/settings.h"
#include "files/promfile.h"
#include "platform/files.h"
#include "platform/text.h"
#include "prom/prom.h"
#include "setup/setup.h"
#include "ui/message.h"
#include "ui/window.h"

namespace program {

namespace {

// Where the file is on the host, in code page 437: the name that means the same at the next start
// whatever the drives are then. The DOS path when the host path has no code page 437 form.
std::string HostPlace(const std::string& place) {
  std::string host;
  if (platform::MapPath(place, host) != platform::kIoOk) return place;
  return platform::HostToCp437(host).value_or(place);
}

// The end of a long path, which names the file, fits the window.
std::string Shortened(const std::string& path, std::size_t room) {
  return path.size() <= room ? path : "..." + path.substr(path.size() - (room - 3));
}

}  // namespace

std::vector<std::string> RecoveryPlaces() {
  const base::CurrentFile& f = base::currentFile();
  // The file's own name part, as the host spells it: STATION_NORTH.R40 is kept in STATION_NORTH.SAV.
  const std::string name = base::HostStem() + ".SAV";
  const std::string folder = f.CurrentPath.empty() ? platform::CurrentFolder() : base::FolderPart(f.CurrentPath.str());
  return {folder + name, platform::SetupFolder() + name};
}

std::string RecoveryNotePath() { return platform::SetupFolder() + base::settingsState().ProgramName.str() + ".REC"; }

std::string KeepUnsavedImage() {
  const prom::State& p = prom::state();
  if (p.Saved) return "";
  const std::string current = base::currentFile().CurrentPath.str();
  (void)platform::MakeSetupFolder();  // the last place and the note's
  for (const std::string& place : RecoveryPlaces()) {
    // A recovery file never takes the place of the real one (a .SAV loaded and edited again).
    if (!current.empty() && platform::SameFile(place, current)) continue;
    if (codec::WritePromFile(place, 0, p.PromEnd, true, base::settings().CompressFiles, platform::Naming::Exact) !=
        platform::kIoOk)
      continue;
    // The note is a courtesy for the next start: the image is kept whether or not it is written.
    platform::File note;
    if (platform::OpenFile(note, RecoveryNotePath(), platform::Mode::Write) == platform::kIoOk) {
      (void)platform::WriteLine(note, HostPlace(place));
      (void)platform::CloseFile(note);
    }
    return place;
  }
  return "";
}

void KeepOnStop(int sig) {
  if (sig == SIGHUP || sig == SIGTERM || sig == SIGINT) KeepUnsavedImage();
}

namespace {

// Modified after the file at path, or that file is missing.
bool NewerThan(std::string_view file, const std::string& path) {
  const auto mine = platform::ModifiedTime(file), other = platform::ModifiedTime(path);
  return mine && (!other || *mine > *other);
}

// Takes the note away once it has been shown: removed, or emptied where its folder allows no
// removal. False when neither works (an immutable or someone else's read-only note).
bool ConsumeNote(const std::string& notePath) {
  if (platform::DeleteFile(notePath) == platform::kIoOk) return true;
  platform::File f;
  return platform::OpenFile(f, notePath, platform::Mode::Write) == platform::kIoOk && platform::CloseFile(f) == platform::kIoOk;
}

// The recovery file a hang-up kept beside lastFile (or in the setup folder) when it could write
// no note: one written after lastFile and after the configuration, which every orderly end of a
// run with the file history writes, so that it is pointed out once. Empty when there is none.
std::string KeptWithoutNote(std::string_view lastFile) {
  if (lastFile.empty()) return "";
  const std::string name = platform::HostName(lastFile).value_or(std::string(lastFile));
  const std::string stem = name.substr(0, std::min(name.size(), name.rfind('.')));
  for (const std::string& place :
       {base::FolderPart(lastFile) + stem + ".SAV", platform::SetupFolder() + stem + ".SAV"}) {
    if (!platform::FileExists(place)) continue;
    if (NewerThan(place, std::string(lastFile)) && NewerThan(place, setup::ConfigPath(false))) return place;
  }
  return "";
}

}  // namespace

void ShowRecoveryNote(std::string_view lastFile) {
  const std::string notePath = RecoveryNotePath();
  platform::File note;
  std::string place;
  if (platform::OpenFile(note, notePath, platform::Mode::Read) == platform::kIoOk) {
    // The note only points at the kept image: a read that fails is not reported, and a place
    // that is no file is not shown.
    (void)platform::ReadLine(note, place);
    (void)platform::CloseFile(note);
    // A note that stays (it cannot be removed or emptied) is shown until a run has ended in
    // order since it was written, which writes the configuration.
    if (!ConsumeNote(notePath) && !NewerThan(notePath, setup::ConfigPath(false))) return;
  } else {
    place = KeptWithoutNote(lastFile);
  }
  if (place.empty() || !platform::FileExists(place)) return;
  ui::DrawDesktop();
  ui::ScreenSave();
  ui::MessageBox("Osparade ändringar från förra körningen finns i"_cp, Shortened(place, 66), 0, ui::Colour::Warning);
  ui::WaitKey(0);
  ui::ScreenRestore();
}

}  // namespace program
