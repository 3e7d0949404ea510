#include "files/errors.h"

#include <algorithm>
#include <string>

#include "platform/host.h"
#include "terminal/screen.h"
#include "platform/text.h"
#include "base/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace files {

namespace {

// A replace gives the file a new inode: its other names keep what it held.
std::string LinksText(int links) {
  return "Filen hade " + std::to_string(links) +
         std::string(links == 1 ? " annan länk, som behåller det gamla innehållet"_cp
                                : " andra länkar, som behåller det gamla innehållet"_cp);
}

// Widest inside width that still fits the 80 columns with its frame.
constexpr int kMaxInside = terminal::kColumns - 2;

}  // namespace

void ReportFileError(IoCode code, std::string_view path) {
  ui::ScreenSave();
  // Never narrower than 60: the fixed advice line needs 52 columns whatever the path.
  int w = std::max(60, static_cast<int>(path.size()) + 30);
  // A long path would push the window off the screen: keep its end, which names the file.
  std::string shown(path);
  if (w > kMaxInside - 2) {
    w = kMaxInside - 2;
    std::size_t room = static_cast<std::size_t>(w - 30);
    shown = "..." + shown.substr(shown.size() - (room - 3));
  }
  std::string cause = platform::CauseText(code).substr(0, 32);

  ui::Menu box{.title = base::CenterText("FELMEDDELANDE", w)};
  box.line(2).text = base::CenterText("Filen " + shown + " kan inte behandlas", w);
  box.line(4).text = base::CenterText("Felorsak: " + cause, w);
  box.line(6).text = base::CenterText("Var vänlig vidtag åtgärder för att rätta till felet!"_cp, w);
  box.line(8).text = ui::kSeparator;
  box.line(10).text = base::CenterText("Tryck på            för att återgå   "_cp, w);
  ui::TextWindow(box, 0, 0, w + 2, 11, ui::Colour::Warning);
  ui::LabelInGap(box, 10, "Tryck på"_cp, "Enter");
  ui::WaitKey(0);
  ui::ScreenRestore();
}

bool TakeWaitingEsc() {
  if (!platform::KeyAvailable()) return false;
  const auto k = platform::PeekKey();
  if (!k || k->ch != 27) return false;
  terminal::ReadKey(0);
  return true;
}

IoCode CheckIo(IoCode result, std::string_view path) {
  if (TakeWaitingEsc()) result = platform::kEscPressed;
  return CheckResult(result, path);
}

IoCode CheckResult(IoCode result, std::string_view path) {
  if (result != kIoOk) ReportFileError(result, path);
  return result;
}

IoCode OpenTextFile(int mode, platform::File& file, std::string_view path, platform::Naming naming) {
  using platform::Mode;
  IoCode code;
  switch (mode) {
    case kOpenRead:
      code = platform::OpenFile(file, path, Mode::Read, naming);
      break;
    case kOpenWrite:
      code = platform::OpenFile(file, path, Mode::Write, naming);
      break;
    case kOpenAppend:  // the layer creates a missing file
      code = platform::OpenFile(file, path, Mode::Append, naming);
      break;
    case kOpenReplace:
      code = platform::OpenFile(file, path, Mode::Replace, naming);
      break;
    default:
      file = {};
      code = platform::kFileNotAssigned;
      break;
  }
  return CheckResult(code, path);
}

IoCode CloseTextFile(platform::File& file, std::string_view path) {
  const int links = platform::OtherLinks(file);
  const IoCode code = CheckResult(platform::CloseFile(file), path);
  if (code == kIoOk && links > 0) ui::NoteBox(LinksText(links), "", ui::Colour::Note);
  return code;
}

void AbortTextFile(platform::File& file) { platform::AbortFile(file); }

bool FileExists(std::string_view path) { return platform::FileExists(path); }

bool ConfirmOverwrite(std::string_view path) {
  if (!FileExists(path)) return true;
  ui::ScreenSave();
  ui::Menu box{.title = base::CenterText("ÖVERSKRIVNINGSVARNING!"_cp, 58)};
  box.line(2).text = base::CenterText("En fil med det namn du valt finns redan på disken."_cp, 58);
  box.line(3).text = base::CenterText("Om Du ändå väljer att spara kommer den nya filen"_cp, 58);
  box.line(4).text = base::CenterText("att skriva över den gamla, som därmed förloras."_cp, 58);
  box.line(6).text = ui::kSeparator;
  box.line(8).text = "Tryck på             för att skriva över den gamla filen"_cp;
  box.line(11).text = "Tryck på           för att avbryta och återgå till menyn"_cp;
  ui::TextWindow(box, 0, 0, 60, 13, ui::Colour::Warning);
  ui::LabelInGap(box, 8, "Tryck på"_cp, "Enter");
  ui::LabelInGap(box, 11, "Tryck på"_cp, "Esc");
  const bool yes = ui::EnterOrEsc();
  ui::ScreenRestore();
  return yes;
}

}  // namespace files
