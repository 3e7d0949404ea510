#include <string>
#include <vector>

#include "base/format.h"
#include "base/settings.h"
#include "chip/chip.h"
#include "files/comments.h"
#include "files/filemenu.h"
#include "files/importexport.h"
#include "platform/text.h"
#include "prom/prom.h"
#include "setup/programmer.h"
#include "setup/setup.h"
#include "terminal/screen.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

// The "Programmeringsutrustning" menu: the device programmer driven through its own tool.
namespace setup {

namespace {


std::string S(std::string_view v) { return std::string(v); }

// A cell as its digits, an address or a count as four (more when it needs them).
std::string Hex(uint32_t v, int digits) {
  if (digits == 1) return base::Hex2(static_cast<uint8_t>(v)).substr(1);
  if (digits == 2) return base::Hex2(static_cast<uint8_t>(v));
  return v > 0xFFFF ? base::Hex4(static_cast<uint16_t>(v >> 16)).substr(3) + base::Hex4(static_cast<uint16_t>(v))
                    : base::Hex4(static_cast<uint16_t>(v));
}

std::string StepText(chip::Step s) {
  switch (s) {
    case chip::Step::Blank:
      return S("Kontrollerar att kretsen är tom"_cp);
    case chip::Step::Write:
      return "Programmerar kretsen";
    case chip::Step::Read:
      return S("Läser kretsen"_cp);
  }
  return "";
}

std::string CommandName(chip::Step s) {
  return s == chip::Step::Blank ? "VELK_PROG_BLANK" : s == chip::Step::Write ? "VELK_PROG_WRITE" : "VELK_PROG_READ";
}

// The progress window, redrawn when the step or the second changes; Esc cancels.
chip::Progress ProgressWindow() {
  struct Shown {
    int step = -1;
    int64_t second = -1;
  };
  return [shown = Shown{}](chip::Step step, int64_t ms) mutable {
    const int64_t second = ms / 1000;
    if (static_cast<int>(step) != shown.step || second != shown.second) {
      shown = {static_cast<int>(step), second};
      ui::Menu box{.title = "Programmeringsutrustning"};
      box.line(2).text = base::CenterText(StepText(step) + " ...", 44);
      box.line(4).text = base::CenterText("Tid: " + std::to_string(second) + " s", 44);
      box.line(6).text = base::CenterText("Esc avbryter", 44);
      ui::TextWindow(box, 0, 0, 48, 7, ui::Colour::Note);
      terminal::Flush();
    }
    bool cancel = false;
    // Esc cancels whatever was typed before it; other keys are dropped, so none of them can
    // close the result window before it is read.
    while (!platform::StopSignal() && platform::KeyAvailable()) {
      const auto k = terminal::ReadKey(0);
      if (k && k->ch == 27) cancel = true;
    }
    return cancel;
  };
}

std::string Title(chip::Action a) {
  switch (a) {
    case chip::Action::Program:
      return "Programmera PROM";
    case chip::Action::Verify:
      return "Verifiera PROM";
    case chip::Action::Read:
      return S("Läs PROM"_cp);
  }
  return "";
}

void AddDifferences(std::vector<std::string>& lines, const std::vector<chip::Difference>& list, int digits) {
  lines.push_back(S("  Adress  Väntat  Läst"_cp));
  for (const chip::Difference& d : list)
    lines.push_back("  " + Hex(d.address, 4) + "    " + base::PadRight(Hex(d.expected, digits), 6) + "  " +
                    Hex(d.read, digits));
}

}  // namespace

// The result window's lines: what was done, the command's status, the differences, the output.
std::vector<std::string> ResultLines(const chip::Report& r) {
  using chip::Outcome;
  std::vector<std::string> lines;
  const std::string cmd = CommandName(r.step);
  const bool imageKept = r.action != chip::Action::Read || r.outcome != Outcome::Done;
  switch (r.outcome) {
    case Outcome::Done:
      if (r.action == chip::Action::Program) lines.push_back(S("Kretsen är programmerad och verifierad."_cp));
      if (r.action == chip::Action::Verify) lines.push_back(S("Kretsen är lika med bilden."_cp));
      if (r.action == chip::Action::Read)
        lines.push_back(S("Kretsen är inläst: "_cp) + Hex(r.bytesRead, 4) + "h bytes.");
      break;
    case Outcome::NotVerified:
      lines.push_back(S("Kretsen är programmerad, men inte verifierad:"_cp));
      lines.push_back(S("VELK_PROG_READ är inte satt."_cp));
      break;
    case Outcome::NoCommand:
      lines.push_back("Inget kommando: " + cmd + S(" är inte satt."_cp));
      lines.push_back(S("Sätt det i miljön före start (se F1)."_cp));
      break;
    case Outcome::BadCommand:
      lines.push_back(cmd + S(" kan inte användas: "_cp) + r.problem);
      break;
    case Outcome::NoTempFile:
      lines.push_back(S("Den tillfälliga filen kunde inte skapas."_cp));
      break;
    case Outcome::NotStarted:
      switch (r.startFault) {
        case platform::StartFault::NotFound:
          lines.push_back("Programmet " + r.program + " hittades inte.");
          break;
        case platform::StartFault::NotExecutable:
          lines.push_back("Filen " + r.program + S(" är inte körbar."_cp));
          break;
        case platform::StartFault::NoInterpreterLine:
          lines.push_back("Filen " + r.program + " saknar tolkrad (#!).");
          break;
        case platform::StartFault::InterpreterNotFound:
          lines.push_back("Tolken som #!-raden i " + r.program + " anger hittades inte.");
          break;
        case platform::StartFault::Other:
          lines.push_back("Programmet " + r.program + " kunde inte startas (fel " + std::to_string(r.status) + ").");
          break;
      }
      break;
    case Outcome::ExitStatus:
      lines.push_back(StepText(r.step) + ": misslyckades, slutstatus " + std::to_string(r.status) + ".");
      break;
    case Outcome::Signalled:
      lines.push_back(StepText(r.step) + S(": avbröts av signal "_cp) + std::to_string(r.status) + ".");
      break;
    case Outcome::TimedOut:
      lines.push_back(StepText(r.step) + S(": tiden tog slut efter "_cp) + std::to_string(r.timeoutS) +
                      " s; kommandot avslutat.");
      break;
    case Outcome::Cancelled:
      lines.push_back(StepText(r.step) + ": avbrutet med Esc; kommandot avslutat.");
      break;
    case Outcome::OutputFlood:
      lines.push_back(StepText(r.step) + ": utdata utan slut; kommandot avslutat.");
      break;
    case Outcome::NoReadBack:
      lines.push_back(S("Läskommandot lämnade ingen fil."_cp));
      break;
    case Outcome::ShortRead:
      lines.push_back(S("Fel längd: "_cp) + Hex(r.bytesRead, 4) + S("h bytes lästa, bilden har "_cp) + Hex(r.cells, 4) +
                      "h celler.");
      break;
    case Outcome::BadSize:
      lines.push_back(S("Fel längd: "_cp) + Hex(r.bytesRead, 4) + S("h bytes lästa, ingen storlek i tabellen."_cp));
      break;
    case Outcome::WrongSize:
      lines.push_back(S("Fel längd: "_cp) + Hex(r.bytesRead, 4) + S("h bytes lästa, storleken har "_cp) +
                      Hex(r.cells, 4) + "h celler.");
      break;
    case Outcome::Mismatch: {
      const int digits = prom::state().CellWidth;
      // After a write, what ran comes first: the write did, the read-back differs.
      const std::string head = r.written ? S("Skrivningen kördes, slutstatus 0; återläsningen skiljer sig i "_cp)
                                         : S("Kretsen skiljer sig i "_cp);
      if (r.comparison.differing > 0) {
        lines.push_back(head + std::to_string(r.comparison.differing) + " celler.");
        AddDifferences(lines, r.comparison.first, digits);
      } else if (r.written) {
        lines.push_back(S("Skrivningen kördes, slutstatus 0."_cp));
      }
      if (r.comparison.beyondNotErased > 0) {
        lines.push_back(S("Utanför bilden är "_cp) + std::to_string(r.comparison.beyondNotErased) +
                        " celler inte raderade.");
        AddDifferences(lines, r.comparison.firstBeyond, digits);
      }
      break;
    }
  }
  if (chip::MayBePartlyProgrammed(r)) lines.push_back("Kretsen kan vara delvis programmerad.");
  // The status of the last command run, when it ran to its own end and no line above said it.
  const bool ended = r.outcome != Outcome::NotStarted && r.outcome != Outcome::Signalled &&
                     r.outcome != Outcome::TimedOut && r.outcome != Outcome::Cancelled &&
                     r.outcome != Outcome::OutputFlood && r.outcome != Outcome::BadCommand;
  const bool said = r.outcome == Outcome::ExitStatus || (r.outcome == Outcome::Mismatch && r.written);
  if (!r.program.empty())
    lines.push_back("Kommando " + r.program +
                    (ended && !said ? ", slutstatus " + std::to_string(r.status) : std::string()) + ".");
  if (imageKept && r.action == chip::Action::Read) lines.push_back(S("Bilden är oförändrad."_cp));
  if (!r.output.empty()) {
    lines.push_back("\xC4\xC4 Kommandots utskrift \xC4\xC4");
    for (const std::string& l : r.output) lines.push_back(l);
  }
  return lines;
}

bool RunChipAction(chip::Action action) {
  if (action == chip::Action::Read) {
    const int w = files::SaveWarning();
    if (w != files::kWarnSaved && w != files::kWarnDiscard) return false;
  }
  ui::ScreenSave();
  const chip::Report r = chip::Run(action, ProgressWindow());
  ui::ScreenRestore();
  // Keys typed in the last moments of the wait go as those typed before.
  while (!platform::StopSignal() && platform::KeyAvailable()) terminal::ReadKey(0);
  if (action == chip::Action::Program && (r.outcome == chip::Outcome::Done || r.outcome == chip::Outcome::NotVerified))
    files::AppendHistoryLine(chip::HistoryText());
  files::ListWindow(Title(action), ResultLines(r));
  return action == chip::Action::Read && r.outcome == chip::Outcome::Done;
}

}  // namespace setup
