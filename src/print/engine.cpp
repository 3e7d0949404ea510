#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "files/errors.h"
#include "files/nameentry.h"
#include "platform/files.h"
#include "platform/host.h"
#include "terminal/screen.h"
#include "print/print.h"
#include "print/texts.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace print {

using namespace std::literals;

// Hex escapes that a hex digit would continue are split: "\x1B" "E".
const std::array<std::array<std::string_view, kControlEntries>, 3> ControlTable = {{
    {"\x0C"sv, "\r\n"sv, ""sv, ""sv, ""sv, ""sv, ""sv, ""sv, ""sv, ""sv, ""sv, ""sv, ""sv},
    {"\x0C"sv, "\r\n"sv, "\x1B" "E"sv, "\x1B" "F"sv, "\x1BW\x01"sv, "\x1BW\x00"sv, "\x1BM"sv,
     "\x1BP"sv, "\x1B\x0F"sv, "\x12"sv, "\x1B" "3\x11\x1BS\x01"sv, "\x1B" "3$\x1BT"sv, "\x1B@"sv},
    {"\x0C"sv, "\r\n"sv, "\x1B(s3B"sv, "\x1B(s0B"sv, "\x1B(8U\x1B(s1p14vs3b4T"sv,
     "\x1B(10U\x1B(sp10h12vsb3T"sv, "\x1B&k4S"sv, "\x1B&k0S"sv, "\x1B&k2S"sv, "\x1B&k0S"sv,
     "\x1B&l5C"sv, "\x1B&l6D"sv, "\x1B" "E"sv},
}};

State& state() {
  static State s;
  return s;
}

const PrintTexts& Texts() { return kPrintTexts[base::settings().PrintLanguage == 1 ? 1 : 0]; }

namespace {


base::Settings& Settings() { return base::settings(); }

bool Preview() { return state().JobDest == kCon; }
bool IsDevice(uint8_t dest) { return dest != kCon && dest != kFile; }

// " (" + PageTotal + ")"; nothing for a printout whose pages were not counted beforehand (only
// the channel plan's dry run counts them), rather than a total of 0.
std::string TotalText() {
  const auto& s = state();
  return s.PageTotal == 0 ? std::string() : " (" + std::to_string(s.PageTotal) + ")";
}

// ---- the screen preview: a teletype over the whole screen ----

void ConNewLine() {
  auto& s = state();
  auto& scr = terminal::screen();
  s.ConX = 1;
  if (s.ConY < scr.rows) {
    ++s.ConY;
    return;
  }
  terminal::ScreenBuffer b = terminal::SaveRect(1, 2, terminal::kColumns, scr.rows);
  b.top = 1;
  b.bottom = scr.rows - 1;
  terminal::RestoreRect(b);
  terminal::WriteText(1, scr.rows, std::string(terminal::kColumns, ' '), scr.textAttr);
}

void ConWrite(std::string_view bytes) {
  auto& s = state();
  const uint8_t attr = terminal::screen().textAttr;
  for (char c : bytes) {
    if (c == '\r') {
      s.ConX = 1;
    } else if (c == '\n') {
      ConNewLine();
    } else {
      if (s.ConX > terminal::kColumns) ConNewLine();
      terminal::WriteText(s.ConX++, s.ConY, std::string_view(&c, 1), attr);
    }
  }
}

void ConClear() {
  terminal::ClearWindow();
  state().ConX = 1;
  state().ConY = 1;
}

// ---- output ----

[[nodiscard]] platform::IoCode Send(std::string_view bytes) {
  auto& s = state();
  if (Preview()) {
    ConWrite(bytes);
    return platform::kIoOk;
  }
  if (bytes.empty()) return platform::kIoOk;
  if (s.JobDest == kFile && s.FileSink) return s.FileSink(bytes);
  return s.OutOpen ? platform::WriteBytes(s.Out, bytes) : platform::kFileNotOpen;
}

[[nodiscard]] platform::IoCode OpenDestination() {
  auto& s = state();
  const platform::IoCode code = platform::OpenDevice(s.Out, base::kDestNames[s.JobDest]);
  s.OutOpen = code == platform::kIoOk;
  return code;
}

void ShowCounter(int line, int value) {
  const auto& s = state();
  if (s.ProgressTop == 0 || Preview()) return;
  terminal::WriteText(48, s.ProgressTop + line, base::PadLeft(std::to_string(value), 2),
                      ui::Attr(ui::Colour::NoteValue));
}

// The continue-or-cancel window; true when the user chose to continue.
bool AskContinue() {
  ui::ScreenSave();
  ui::StatusLine("");
  ui::Menu box;
  box.line(1).text = base::CenterText("FEL VID UTSKRIFT!", 50);
  box.line(2).text = ui::kSeparator;
  box.line(4).text = base::CenterText("Ett fel har inträffat under utskriften."_cp, 50);
  box.line(5).text = base::CenterText("Kontrollera printern och rätta till felet"_cp, 50);
  box.line(6).text = base::CenterText("välj sedan att fortsätta eller avbryta."_cp, 50);
  box.line(8).text = ui::kSeparator;
  box.line(10).text = "Tryck på             för att fortsätta utskriften"_cp;
  box.line(13).text = "Tryck på             för att avbryta utskriften"_cp;
  ui::TextWindow(box, 0, 0, 52, 15, ui::Colour::Warning);
  ui::LabelInGap(box, 10, "Tryck på"_cp, "Enter");
  ui::LabelInGap(box, 13, "Tryck på"_cp, "Esc");
  const bool go = ui::EnterOrEsc();
  ui::ScreenRestore();
  return go;
}

}  // namespace

// ---- texts ----

std::string DecodeEscapes(std::string_view text) {
  const std::string t = base::TrimText(text);
  std::string out;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] != '\\') {
      out += t[i++];
      continue;
    }
    // The next three characters are the number, whatever they are.
    const std::string_view digits = std::string_view(t).substr(i + 1, 3);
    int value = 0;
    bool number = !digits.empty();
    for (char c : digits) {
      if (c < '0' || c > '9') number = false;
      value = value * 10 + (c - '0');
    }
    out += static_cast<char>(number ? value & 0xFF : 0);
    i += 4;
  }
  return out.substr(0, 40);
}

std::string SeparatorLine(int n) {
  static constexpr char kSeparators[3] = {'\xC4', '-', '\xF6'};
  const uint8_t set = Settings().Charset;
  return std::string(static_cast<std::size_t>(std::clamp(n, 0, 80)), kSeparators[set < 3 ? set : 0]);
}

std::string_view ControlEntry(Control entry) {
  const auto& s = state();
  if (Preview()) return {};
  return ControlTable[s.JobType][static_cast<std::size_t>(entry)];
}

// ---- the job ----

void PrintProgressWindow() {
  auto& s = state();
  auto& u = ui::state();
  const auto& set = Settings();
  if (Preview()) return;  // the preview has the screen
  ui::DrawDesktop();
  ui::Menu box{.title = " Vänta  --  utskrift pågår..."_cp};
  box.line(2) = {.text = "       Destination", .value = base::kDestNames[s.JobDest]};
  box.line(3).text = "       Exemplar (" + std::to_string(set.Copies) + ")";
  box.line(4).text = "       Sida" + TotalText();
  box.line(5).text = "       Rad (" + std::to_string(set.PageLength) + ")";
  box.line(7).text = ui::kSeparator;
  box.line(9).text = "          för att avbryta"_cp;
  ui::TextWindow(box, 0, 0, 0, 10, ui::Colour::Note);
  s.ProgressTop = u.WindowTop;
  ui::LabelInGap(box, 9, "", "Esc");
  ShowCounter(3, s.CopyNo);
  ShowCounter(4, s.PageNo);
  ShowCounter(5, s.LineNo);
  terminal::Flush();
}

platform::IoCode CloseWithWait(platform::File& out, uint8_t dest) {
  // A command that ends at once closes without a window flashing up.
  constexpr int64_t kShowAfterMs = 150;
  const int64_t start = platform::host().nowMs();
  bool shown = false;
  const platform::IoCode code = platform::CloseDevice(out, false, [&] {
    if (!shown && platform::host().nowMs() - start >= kShowAfterMs) {
      shown = true;
      ui::ScreenSave();
      ui::Menu box{.title = " Vänta  --  utskrift pågår..."_cp};
      box.line(2) = {.text = "       Destination", .value = base::kDestNames[dest < 8 ? dest : 0]};
      box.line(4).text = ui::kSeparator;
      box.line(6).text = "          för att avbryta"_cp;
      ui::TextWindow(box, 0, 0, 0, 7, ui::Colour::Note);
      ui::LabelInGap(box, 6, "", "Esc");
      terminal::Flush();
    }
    while (platform::KeyAvailable()) {
      const auto k = terminal::ReadKey(0);
      if (k && k->ch == 27) return true;
    }
    return false;
  });
  if (shown) ui::ScreenRestore();
  return code;
}

void JobDialog(const std::function<void()>& dialog) {
  ui::ScreenSave();
  dialog();
  ui::ScreenRestore();
  if (ui::Leaving()) state().PrintAbort = true;  // the user left the program in the dialog
  if (Preview()) terminal::SetTextWindow(1, 1, terminal::kColumns, terminal::screen().rows);
  terminal::Flush();
}

void BeginPrint() {
  auto& s = state();
  auto& set = Settings();
  s.LineNo = s.PageNo = s.LabelCount = 0;
  s.JobDest = set.PrintDest < 8 ? set.PrintDest : uint8_t{kNul};
  s.JobType = set.PrinterType < 3 ? set.PrinterType : uint8_t{kNone};
  s.Out = {};
  s.OutOpen = false;
  s.InHeader = s.NoPageBreak = false;
  s.ProgressTop = 0;
  // A page shorter than its own header would never end; the settings menu repairs it the same way.
  if (set.PageLength < 10 || set.PageLength > 254) set.PageLength = 66;
  PrintProgressWindow();
  s.PrintAbort = false;
  s.PrintFileName = "";
  const std::string setupCodes = DecodeEscapes(set.SetupString).substr(0, 16);

  switch (s.JobDest) {
    case kFile: {
      if (s.FileSink) return;  // already open: no name to ask for
      const files::FileName n = files::FileNameEntry(set.PrintFolder, base::currentFile().CurrentName, s.PrintExtension);
      const std::string& path = n.path;
      // Written beside an older printout, which a cancelled or failed job leaves as it was;
      // every line goes to the disk at once, so a full disk shows at the line it stops.
      if (n.cancelled || !files::ConfirmOverwrite(path) ||
          files::OpenTextFile(files::kOpenReplace, s.Out, path) != platform::kIoOk) {
        s.PrintAbort = true;
        return;
      }
      // A file just opened for writing: nothing can fail here but a handle gone astray.
      if (files::CheckResult(platform::WriteThrough(s.Out), path) != platform::kIoOk) {
        files::AbortTextFile(s.Out);
        s.PrintAbort = true;
        return;
      }
      s.OutOpen = true;
      s.PrintFileName = path;
      return;
    }
    case kCon: {
      // Worked out now: the page header does not, and its note would land on the preview.
      prom::Checksum(false);
      terminal::SetSmallFont(true);
      terminal::SetTextWindow(1, 1, terminal::kColumns, terminal::screen().rows);
      ConClear();
      terminal::Flush();
      return;
    }
    default:
      CheckPrintError(OpenDestination());
      if (s.JobDest != kNul) PrintRaw("\r" + setupCodes);
      return;
  }
}

void PrintLine(std::string_view text) {
  auto& s = state();
  const auto& set = Settings();
  text = text.substr(0, 80);
  if (s.PrintAbort) return;
  ++s.LineNo;
  if (s.LineNo > set.PageLength && !s.InHeader && !s.NoPageBreak) {
    PageHeader();
    ++s.LineNo;  // the line that did not fit counts on the new page
  }
  ShowCounter(5, s.LineNo);
  const platform::IoCode sent =
      Preview() ? Send(base::PadLeft(std::to_string(s.PageNo), 2) + base::PadLeft(std::to_string(s.LineNo), 4) +
                       " \xB3" + std::string(text) + "\r\n")
                : Send(std::string(set.LeftMargin, ' ') + std::string(text) + std::string(ControlEntry(kLineEnd)));
  terminal::Flush();
  CheckPrintError(sent);
}

void PrintFramed(Control entry, std::string_view text) {
  // The entry after an "on" entry is its "off".
  PrintLine(std::string(ControlEntry(entry)) + std::string(text) +
            std::string(ControlEntry(static_cast<Control>(entry + 1))));
}

void PrintRaw(std::string_view text) {
  text = text.substr(0, 80);
  if (state().PrintAbort) return;
  CheckPrintError(Send(text));
}

void PrintBlankLines(int n) {
  for (int i = 0; i < n; ++i) PrintLine("");
}

void FormFeed() {
  if (state().PrintAbort) return;
  const platform::IoCode sent = Send(ControlEntry(kFormFeed));
  if (Preview()) {
    terminal::Delay(500);
    ConClear();
  }
  CheckPrintError(sent);
}

void EjectAndReset() {
  auto& s = state();
  FormFeed();
  s.LineNo = s.PageNo = s.LabelCount = 0;
}

void NextCopy() {
  auto& s = state();
  ++s.CopyNo;
  ShowCounter(3, s.CopyNo);
}

void PageHeader() {
  auto& s = state();
  if (s.PrintAbort) return;
  const PrintTexts& t = Texts();
  const auto& f = base::currentFile();
  auto& p = prom::state();
  ++s.PageNo;
  ShowCounter(4, s.PageNo);
  s.LineNo = 0;
  s.InHeader = true;
  if (s.PageNo == 1) {
    if (!Preview()) prom::Checksum(false);
    PrintFramed(kLargeOn, "Morrenlund");
    PrintBlankLines(1);
  } else {
    FormFeed();
  }
  PrintLine(base::PadRight(std::string(t.title) + " " + base::settingsState().ProgramName.str(), 40) +
            base::PadLeft(std::string(t.page) + std::to_string(s.PageNo) + TotalText(), 30));
  PrintLine(f.FileComment);
  PrintLine("");
  const base::CommentEntry& first = f.CommentTable[1];
  const std::string created = first.Date.empty() ? "" : std::string(t.created) + first.Name + " " + first.Date;
  PrintLine(base::PadRight(std::string(t.fileName) + f.CurrentName + "." + f.FileExtension + ";" +
                             base::TrimText(base::FormatNumber("###", f.FileRevision)),
                         30) +
            base::PadLeft(created, 40));
  const base::CommentEntry& last = f.CommentTable[std::min<std::size_t>(f.CommentCount, 20)];
  const std::string changed = !last.Date.empty() && f.FileRevision > 1
                                  ? std::string(t.lastChange) + last.Name + " " + last.Date
                                  : "";
  PrintLine("Checksum: " + p.ChecksumText + base::PadLeft(changed, 56));
  PrintLine(SeparatorLine(70));
  s.InHeader = false;
}

void EndPrint() {
  auto& s = state();
  const std::string resetCodes = DecodeEscapes(Settings().ResetString).substr(0, 16);
  if (Preview()) {
    terminal::SetSmallFont(false);
    ui::DrawDesktop();
  } else {
    if (!s.PrintAbort) CheckPrintError(Send(ControlEntry(kReset)));
    if (!s.PrintAbort) PrintRaw(resetCodes);
  }
  s.ProgressTop = 0;
  if (!s.OutOpen) return;
  s.OutOpen = false;
  if (s.JobDest == kFile) {
    if (s.PrintAbort)
      files::AbortTextFile(s.Out);  // no partial printout is left behind
    else
      (void)files::CloseTextFile(s.Out, s.PrintFileName);  // a failure has been shown
    return;
  }
  // The progress window offers Esc while the close waits for a command to end: Esc ends the
  // command at once and the job as cancelled. Other keys are dropped as while printing.
  bool escaped = false;
  const platform::IoCode code = platform::CloseDevice(s.Out, s.PrintAbort, [&] {
    while (platform::KeyAvailable()) {
      const auto k = terminal::ReadKey(0);
      if (k && k->ch == 27) return escaped = true;
    }
    return false;
  });
  if (escaped) {
    s.PrintAbort = true;
    return;
  }
  if (code != platform::kIoOk) {
    // Keys typed while the close waited must not dismiss the report unseen.
    while (platform::KeyAvailable()) terminal::ReadKey(0);
    files::ReportFileError(code, base::kDestNames[s.JobDest]);
  }
}

void CheckPrintError(platform::IoCode output) {
  auto& s = state();
  // A user who left the program (Alt-X) in a window of the job ends the job unasked.
  if (ui::Leaving()) {
    s.PrintAbort = true;
    return;
  }
  if (output != platform::kIoOk) s.PrintAbort = true;
  if (platform::KeyAvailable()) {
    const auto k = terminal::ReadKey(0);
    if (k && k->ch == 27) s.PrintAbort = true;
  }
  if (!s.PrintAbort) return;
  // A job into a sink (a batch run's standard output) has no one to ask: it ends.
  if (s.JobDest == kFile && s.FileSink) return;
  if (!AskContinue()) return;
  s.PrintAbort = false;
  // Continuing means trying the device or file again: a stalled write resumes (on a full disk
  // the line that did not fit goes first), a port that could not be opened is opened anew.
  if (s.OutOpen) {
    // An open handle always resumes; what the device does next, the next output tells.
    (void)platform::ResumeDevice(s.Out);
  } else if (IsDevice(s.JobDest)) {
    (void)OpenDestination();  // the next output tells
  }
}

}  // namespace print
