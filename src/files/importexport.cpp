#include "files/importexport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "files/errors.h"
#include "files/filelist.h"
#include "files/nameentry.h"
#include "files/picker.h"
#include "files/promfile.h"
#include "platform/files.h"
#include "plan/plan.h"
#include "prom/prom.h"
#include "radio/radio.h"
#include "base/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace files {

namespace {

constexpr uint32_t kCellsPerRead = 32;  // the binary export checks for an error or Esc this often
constexpr std::size_t kImportBlock = 4096;
constexpr std::size_t kPlanBlock = 4096;
constexpr int kListRows = 17, kListWidth = 76;


// F1 in the Import/Export menu.
const std::vector<std::string> kPlanHelp = {
    "Exportera kanalplan (CSV): the channels of both banks as a CSV",
    "  plan in CHIRP's generic CSV layout (Location, Frequency, ...)",
    "Importera kanalplan (CSV): a CSV plan coded into its channels;",
    "  a plan with a bad row changes nothing and lists every bad row",
};

}  // namespace

bool ImportExportMenu() {
  ui::ScreenSave();
  const ui::Menu menu{.title = "Import/Export",
                      .rows = {{.text = "Exportera Motorola S1-record"},
                               // A binary file holds bytes: a 4-bit image has no binary export.
                               {.text = "Exportera till binärfil"_cp, .disabled = prom::state().CellWidth == 1},
                               {.text = "Importera binärfil *.bin"_cp},
                               {.text = "Exportera kanalplan (CSV)"},
                               {.text = "Importera kanalplan (CSV)"},
                               {}},
                      .mode = ui::MenuMode::HotKeys,
                      .level = 3,
                      .x = 44,
                      .y = 15,
                      .help = ui::HelpMode::OnF1,
                      .f1Help = kPlanHelp};
  uint8_t choice = 1;
  const ui::KeyCode key = ui::MenuSelect(menu, choice);
  bool imported = false;
  if (key == ui::KeyEnter) {
    switch (choice) {
      case 1:
        ExportSRecords();
        break;
      case 2:
        ExportBinary();
        break;
      case 3:
        imported = ImportBinary();
        break;
      case 4:
        ExportPlan();
        break;
      case 5:
        imported = ImportPlan();
        break;
      default:
        break;
    }
  }
  ui::ScreenRestore();
  return imported;
}

void ExportSRecords() {
  base::CurrentFile& f = base::currentFile();
  const FileName n = FileNameEntry(base::settings().ExportFolder, f.CurrentName, codec::exportState().SRecordExtension);
  if (n.cancelled) return;
  // Asks before replacing a file.
  SavePromFile(n.path, 0, prom::state().PromEnd, false, false);
}

void ExportBinary() {
  const prom::State& p = prom::state();
  if (p.CellWidth != 2) return;
  base::CurrentFile& f = base::currentFile();
  codec::ExportState& x = codec::exportState();
  const FileName n = FileNameEntry(base::settings().DefaultFolder, f.CurrentName, x.BinaryExtension);
  x.BinaryExportPath = n.path;
  if (n.cancelled) return;
  const std::string path = x.BinaryExportPath.str();
  if (!ConfirmOverwrite(path)) return;
  platform::File out;
  if (OpenTextFile(kOpenReplace, out, path) != kIoOk) return;
  ui::MessageBox("Vänta..."_cp, "Filen " + path + " exporteras", 0, ui::Colour::Note);
  const uint32_t end = p.PromEnd;
  for (uint32_t at = 0; at <= end; at += kCellsPerRead) {
    const uint32_t n = std::min(kCellsPerRead, end - at + 1);
    if (CheckIo(platform::WriteBytes(out, prom::CellValues(at, n)), path) != kIoOk) {
      AbortTextFile(out);  // the old file, if any, stays as it was
      return;
    }
  }
  (void)CloseTextFile(out, path);  // a failure has been shown, and the old file kept
}

bool ImportBinary() {
  auto& s = base::settings();
  codec::ExportState& x = codec::exportState();
  std::string path;
  for (bool leave = false; path.empty() && !leave;) path = ImportPicker(s.ImportFolder, "*.bin", leave);
  if (path.empty()) return false;
  x.BinaryImportPath = path;
  ui::MessageBox("Vänta..."_cp, "Filen " + path + " importeras", 0, ui::Colour::Note);
  platform::File in;
  if (OpenTextFile(kOpenRead, in, path) != kIoOk) return false;
  base::ClearFileInfo();

  const uint32_t cells = static_cast<uint32_t>(prom::state().PromEnd) + 1;
  uint32_t n = 0;
  std::string buf(kImportBlock, '\0');
  for (;;) {
    std::size_t got = 0;
    if (CheckIo(platform::ReadBytes(in, buf.data(), buf.size(), got), path) != kIoOk) {
      AbortTextFile(in);  // the cells written so far stay
      return true;
    }
    n += codec::StoreBinary(n, std::string_view(buf.data(), got));
    if (got < buf.size() || n >= cells) break;
  }
  const uint64_t leftOut = codec::BytesLeftOut(path, n);
  if (CloseTextFile(in, path) != kIoOk) return true;

  codec::NameAfterImport(path);
  ui::TopLine();
  ui::MessageBox("Filen " + path + " importerad", codec::HexCount(n) + "h bytes importerade", 100, ui::Colour::Note);
  if (leftOut > 0)
    ui::MessageBox("The file is longer than the PROM", codec::HexCount(leftOut) + "h bytes left out", 100, ui::Colour::Warning);
  return true;
}

void ListWindow(std::string_view title, const std::vector<std::string>& lines) {
  auto& u = ui::state();
  // Long lines go on under themselves.
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::string_view rest = line;
    for (bool first = true; first || !rest.empty(); first = false) {
      const std::size_t room = first ? kListWidth : kListWidth - 4;
      std::size_t cut = rest.size() <= room ? rest.size() : rest.substr(0, room).rfind(' ');
      if (cut == std::string_view::npos || cut == 0) cut = std::min(room, rest.size());
      rows.push_back((first ? "" : "    ") + std::string(rest.substr(0, cut)));
      rest.remove_prefix(cut);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
  }
  const int total = static_cast<int>(rows.size());
  const int visible = std::clamp(total, 1, kListRows);
  const int last = total - visible;
  ui::Menu list{.title = title};
  for (const std::string& row : rows) list.rows.push_back({.text = row});
  ui::ScreenSave();
  for (int top = 0;;) {
    ui::TextWindow(list, 0, 0, kListWidth + 2, visible, ui::Colour::Note, top);
    if (total > visible) {
      const std::string_view mark = top == 0 ? " \x19" : top == last ? " \x18" : "\x18\x19";
      terminal::WriteText(u.WindowLeft + kListWidth, u.WindowBottom, mark, ui::Attr(ui::Colour::Note));
    }
    const ui::KeyCode key = ui::ReadKeyCode();
    if (key == ui::KeyEnter || key == ui::KeyEsc) break;
    if (key == ui::KeyUp) top = std::max(0, top - 1);
    if (key == ui::KeyDown) top = std::min(last, top + 1);
    if (key == ui::KeyPgUp) top = std::max(0, top - visible);
    if (key == ui::KeyPgDn) top = std::min(last, top + visible);
    if (key == ui::KeyHome) top = 0;
    if (key == ui::KeyEnd) top = last;
  }
  ui::ScreenRestore();
}

namespace {

std::string Coded(const plan::Applied& a, int otherSpacing) {
  return std::to_string(a.coded) + " kanaler kodade" +
         (otherSpacing > 0 ? " (" + std::to_string(otherSpacing) + std::string(" med annat kanalavstånd än standard)"_cp)
                           : std::string()) +
         (a.erased > 0 ? ", " + std::to_string(a.erased) + " raderade" : std::string());
}

constexpr std::string_view kNoChannels = "Inga kanaler i planen, inget ändrat"_cp;

// Reasons and notes of a plan in the screen language.
plan::Language Language() { return base::settings().ScreenLanguage == 1 ? plan::English : plan::Swedish; }

}  // namespace

void ExportPlan() {
  if (const std::string why = plan::Unfit(Language()); !why.empty()) {
    ui::MessageBox("Ingen kanalplan", why, 30, ui::Colour::Warning);
    return;
  }
  base::CurrentFile& f = base::currentFile();
  codec::ExportState& x = codec::exportState();
  const FileName n = FileNameEntry(base::settings().ExportFolder, f.CurrentName, x.PlanExtension);
  if (n.cancelled) return;
  const std::string& path = n.path;
  if (!ConfirmOverwrite(path)) return;
  const std::string text = plan::Write();
  platform::File out;
  if (OpenTextFile(kOpenReplace, out, path) != kIoOk) return;
  if (CheckIo(platform::WriteBytes(out, text), path) != kIoOk) {
    AbortTextFile(out);  // the old file, if any, stays as it was
    return;
  }
  if (CloseTextFile(out, path) != kIoOk) return;
  const auto rows = std::count(text.begin(), text.end(), '\n') - 1;
  ui::MessageBox("Filen " + path + " exporterad", std::to_string(rows) + " kanaler", 100, ui::Colour::Note);
}

bool ImportPlan() {
  if (const std::string why = plan::Unfit(Language()); !why.empty()) {
    ui::MessageBox("Ingen kanalplan", why, 30, ui::Colour::Warning);
    return false;
  }
  auto& s = base::settings();
  std::string path;
  for (bool leave = false; path.empty() && !leave;) path = ImportPicker(s.ImportFolder, "*.csv", leave);
  if (path.empty()) return false;
  platform::File in;
  if (OpenTextFile(kOpenRead, in, path) != kIoOk) return false;
  // The type and spacing as the image holds them now, whatever screen changed them last.
  radio::ReadTypeAndSpacing();
  plan::Reader reader(radio::state().CurrentRadioType, radio::state().DefaultSpacing, plan::Holdings());
  std::string buf(kPlanBlock, '\0');
  while (!reader.stopped()) {
    std::size_t got = 0;
    if (CheckIo(platform::ReadBytes(in, buf.data(), buf.size(), got), path) != kIoOk) {
      AbortTextFile(in);  // nothing was coded
      return false;
    }
    reader.Feed(std::string_view(buf.data(), got));
    if (got < buf.size()) break;
  }
  if (CloseTextFile(in, path) != kIoOk) return false;
  reader.Finish();
  const plan::Plan& p = reader.result();
  const plan::Language language = Language();
  std::vector<std::string> lines;
  if (!p.bad.empty()) {
    lines.push_back("Filen " + path);
    for (const plan::Problem& bad : p.bad) lines.push_back(plan::ProblemText(bad, language));
    ListWindow("Kanalplanen avvisad, inget " + std::string("ändrat"_cp), lines);
    return false;
  }
  // Nothing to code: no rows (a header alone, comments alone) or only skipped ones.
  if (p.empty()) {
    const std::string nothing(kNoChannels);
    if (p.notes.empty()) {
      ui::MessageBox("Filen " + path, nothing, 100, ui::Colour::Warning);
    } else {
      lines.push_back("Filen " + path);
      for (const plan::Problem& note : p.notes) lines.push_back(plan::ProblemText(note, language));
      ListWindow(nothing, lines);
    }
    return false;
  }
  // The channels the plan leaves out stay, unless the user wants them gone (Nej is the default).
  const int unnamed = plan::Unnamed(p);
  const bool erase =
      unnamed > 0 && ui::ConfirmBox("radera " + std::to_string(unnamed) + " kanaler som planen inte har");
  const plan::Applied a = plan::Apply(p, erase);
  ui::TopLine();
  if (p.notes.empty()) {
    ui::MessageBox("Filen " + path + " importerad", Coded(a, p.otherSpacing), 100, ui::Colour::Note);
  } else {
    lines.push_back(Coded(a, p.otherSpacing));
    for (const plan::Problem& note : p.notes) lines.push_back(plan::ProblemText(note, language));
    ListWindow("Filen " + path + " importerad", lines);
  }
  return a.coded + a.erased > 0;
}

}  // namespace files
