#include "files/importexport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/settings.h"
#include "files/current.h"
#include "files/errors.h"
#include "files/filelist.h"
#include "files/nameentry.h"
#include "files/picker.h"
#include "files/promfile.h"
#include "platform/files.h"
#include "prom/prom.h"
#include "ui/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace files {

namespace {

constexpr uint32_t kCellsPerRead = 32;  // READ_DEC takes at most 72 digits
constexpr std::size_t kImportBlock = 4096;
constexpr int kNoteColour = 17;

// A byte count as upper-case hex, at least 4 digits (a full 64 K image needs 5).
std::string HexCount(uint64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04llX", static_cast<unsigned long long>(n));
  return buf;
}

}  // namespace

ExportState& exportState() {
  static ExportState s;
  return s;
}

bool ImportExportMenu() {
  auto& u = ui::state();
  ui::ScreenSave();
  ui::ClearLines(3);
  u.ScreenLines[0] = "Import/Export";
  u.ScreenLines[1] = "Exportera Motorola S1-record";
  u.ScreenLines[2] = "Exportera till binärfil"_cp;
  u.ScreenLines[3] = "Importera binärfil *.bin"_cp;
  // A binary file holds bytes: a 4-bit image has no binary export.
  if (prom::state().CellWidth == 1) u.DisabledItems.set(2);
  uint8_t choice = 1;
  ui::MenuSelect(1, 3, 44, 15, 0, 4, choice);
  u.DisabledItems.reset(2);
  bool imported = false;
  if (u.LastKey == ui::KeyEnter) {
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
      default:
        break;
    }
  }
  ui::ScreenRestore();
  return imported;
}

void ExportSRecords() {
  State& f = state();
  const std::string path =
      FileNameEntry(setup::settings().ExportFolder, f.CurrentName, exportState().SRecordExtension);
  // Returns at once when the name entry was cancelled; asks before replacing a file.
  SavePromFile(path, 0, prom::state().PromEnd, false, false);
}

void ExportBinary() {
  const prom::State& p = prom::state();
  if (p.CellWidth != 2) return;
  State& f = state();
  ExportState& x = exportState();
  x.BinaryExportPath = FileNameEntry(setup::settings().DefaultFolder, f.CurrentName, x.BinaryExtension);
  if (ui::state().LastKey == ui::KeyEsc) return;
  const std::string path = x.BinaryExportPath.str();
  if (!ConfirmOverwrite(path)) return;
  platform::File out;
  if (!OpenTextFile(kOpenReplace, out, path)) return;
  ui::MessageBox("Vänta..."_cp, "Filen " + path + " exporteras", 0, kNoteColour);
  std::string bytes;
  const uint32_t end = p.PromEnd;
  for (uint32_t at = 0; at <= end; at += kCellsPerRead) {
    const uint32_t n = std::min(kCellsPerRead, end - at + 1);
    const std::string digits = prom::READ_DEC(static_cast<uint16_t>(at), static_cast<int>(2 * n));
    bytes.clear();
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
      bytes += static_cast<char>(prom::HTOD(std::string_view(digits).substr(i, 2)));
    platform::WriteBytes(out, bytes);
    if (CheckIo(path)) {
      AbortTextFile(out);  // the old file, if any, stays as it was
      return;
    }
  }
  CloseTextFile(out, path);
}

bool ImportBinary() {
  auto& s = setup::settings();
  ExportState& x = exportState();
  std::string path;
  for (bool leave = false; path.empty() && !leave;) path = ImportPicker(s.ImportFolder, "*.bin", leave);
  if (path.empty()) return false;
  x.BinaryImportPath = path;
  ui::MessageBox("Vänta..."_cp, "Filen " + path + " importeras", 0, kNoteColour);
  platform::File in;
  if (!OpenTextFile(kOpenRead, in, path)) return false;
  ClearFileInfo();

  const prom::State& p = prom::state();
  const uint32_t cells = static_cast<uint32_t>(p.PromEnd) + 1;
  const bool nibbles = p.CellWidth == 1;
  uint32_t n = 0;
  std::string buf(kImportBlock, '\0');
  for (;;) {
    std::size_t got = 0;
    platform::ReadBytes(in, buf.data(), buf.size(), got);
    if (CheckIo(path)) {
      AbortTextFile(in);  // the cells written so far stay
      return true;
    }
    for (std::size_t i = 0; i < got && n < cells; ++i, ++n) {
      const auto b = static_cast<uint8_t>(buf[i]);
      // A 4-bit cell takes the byte's low digit, as programmers store such PROMs a cell a byte.
      if (nibbles)
        prom::WRITE_DEC(static_cast<uint16_t>(n), ui::Hex2(b).substr(1), 1);
      else
        prom::WRITE_DEC(static_cast<uint16_t>(n), ui::Hex2(b), 2);
    }
    if (got < buf.size() || n >= cells) break;
  }
  platform::DirEntry info;
  const bool sized = platform::GetFileInfo(path, info) == 0;
  platform::IoResult();
  if (!CloseTextFile(in, path)) return true;

  State& f = state();
  f.CurrentName = platform::DosUpper(NamePart(path));
  UpdateFileId();
  ui::TopLine();
  ui::MessageBox("Filen " + path + " importerad", HexCount(n) + "h bytes importerade", 100, kNoteColour);
  if (sized && static_cast<uint64_t>(info.size) > n)
    ui::MessageBox("The file is longer than the PROM",
                   HexCount(static_cast<uint64_t>(info.size) - n) + "h bytes left out", 100, 13);
  return true;
}

}  // namespace files
