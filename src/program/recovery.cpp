#include "program/recovery.h"

#include <signal.h>

#include <string_view>

#include "base/current.h"
#include "base/format.h"
#include "base/settings.h"
#include "files/promfile.h"
#include "platform/files.h"
#include "platform/text.h"
#include "prom/prom.h"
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
  const files::State& f = files::state();
  // The file's own name part, as the host spells it: STATION_NORTH.R40 is kept in STATION_NORTH.SAV.
  const std::string name = files::HostStem() + ".SAV";
  const std::string folder = f.CurrentPath.empty() ? platform::CurrentFolder() : base::FolderPart(f.CurrentPath.str());
  return {folder + name, platform::SetupFolder() + name};
}

std::string RecoveryNotePath() { return platform::SetupFolder() + setup::state().ProgramName.str() + ".REC"; }

std::string KeepUnsavedImage() {
  const prom::State& p = prom::state();
  if (p.Saved) return "";
  const std::string current = files::state().CurrentPath.str();
  (void)platform::MakeSetupFolder();  // the last place and the note's
  for (const std::string& place : RecoveryPlaces()) {
    // A recovery file never takes the place of the real one (a .SAV loaded and edited again).
    if (!current.empty() && platform::SameFile(place, current)) continue;
    if (files::WritePromFile(place, 0, p.PromEnd, true, setup::settings().CompressFiles, platform::Naming::Exact) !=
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

void ShowRecoveryNote() {
  const std::string notePath = RecoveryNotePath();
  platform::File note;
  if (platform::OpenFile(note, notePath, platform::Mode::Read) != platform::kIoOk) return;
  // The note only points at the kept image: a read or removal that fails is not reported, and a
  // place that is no file is not shown.
  std::string place;
  (void)platform::ReadLine(note, place);
  (void)platform::CloseFile(note);
  (void)platform::DeleteFile(notePath);
  if (place.empty() || !platform::FileExists(place)) return;
  ui::DrawDesktop();
  ui::ScreenSave();
  ui::MessageBox("Osparade ändringar från förra körningen finns i"_cp, Shortened(place, 66), 0, ui::Colour::Warning);
  ui::WaitKey(0);
  ui::ScreenRestore();
}

}  // namespace program
