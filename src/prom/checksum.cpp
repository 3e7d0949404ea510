#include <algorithm>
#include <array>

#include "base/currentfile.h"
#include "base/settings.h"
#include "base/version.h"
#include "prom/cells.h"
#include "prom/prom.h"
#include "base/format.h"

namespace prom {

using namespace detail;

namespace {

constexpr int kBlockCells = 256;
constexpr std::size_t kMaxRowText = 36;

// A row's characters, a byte each (two 4-bit cells each with 4-bit cells).
bool WriteRow(uint16_t address, std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxRowText));
  if (text.empty()) return true;
  return WriteBytes(address, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Sum of every cell's value; false if a read failed (the sum then of the cells before it).
bool SumCells(uint32_t& sum) {
  State& s = state();
  const uint8_t mask = s.CellWidth == 2 ? 0xFF : 0x0F;
  const std::size_t stored = std::min<std::size_t>(std::size_t{s.PromEnd} + 1, s.cells.size());
  const uint8_t* cell = s.cells.data();
  sum = 0;
  for (std::size_t a = 0; a < stored; ++a) sum += cell[a] & mask;
  if (InImage(s, s.PromEnd)) return true;
  // An image that holds fewer cells than its end address says: the read stops at the first missing one.
  uint8_t v = 0;
  return ReadValues(static_cast<uint16_t>(stored), {&v, 1});
}

// Checksum that reports whether every cell could be read.
bool UpdateChecksum(bool force) {
  State& s = state();
  if (!force && !s.ChecksumText.empty()) return true;
  observer().ChecksumBegins();
  uint32_t sum = 0;
  const bool ok = SumCells(sum);
  s.FullChecksumText = base::Hex8(static_cast<uint16_t>(sum >> 16), static_cast<uint16_t>(sum));
  s.ChecksumText = s.FullChecksumText.str().substr(4, 4);
  observer().ChecksumDone();
  return ok;
}

}  // namespace

void WriteTextRow(uint16_t address, std::string_view text) { WriteRow(address, text); }

void WriteIdBlock(uint16_t address, const IdBlockInfo& file) {
  State& s = state();
  const auto& set = base::settings();
  if (s.Saved || set.TraceOn) return;
  // A PROM smaller than the layout has no room for the block: leave it out rather than write
  // beyond the last address.
  if (!AreaFits(address)) return;
  const uint16_t last = static_cast<uint16_t>(address + kBlockCells - 1);
  if (!FillRange(address, last, static_cast<uint8_t>(HTOD(s.ErasedText)))) return;

  // Rows 1..16 of the block; a row's text is cut as a screen line would be.
  std::array<CutText<80>, 17> lines{};
  lines[1] = std::string(file.CurrentName) + ".HEX;" + base::TrimText(base::FormatNumber("###", file.FileRevision));
  lines[3] = file.FileComment.substr(0, std::min(file.FileComment.size(), kMaxRowText));
  lines[7] = "Program:        ";
  lines[8] = base::settingsState().ProgramName + " " + std::string(base::kProgramVersion);
  lines[13] = "Prepared by:    ";
  lines[14] = set.Signature.str();
  lines[16] = "Date: " + base::DateText(base::DateForm::Iso);

  // A character takes two 4-bit cells: keep such rows inside the block.
  const uint32_t cellsPerChar = s.CellWidth == 2 ? 1 : 2;
  for (int k = 1; k <= 16; ++k) {
    const uint32_t row = uint32_t{address} + 16u * static_cast<uint32_t>(k - 1);
    const std::size_t room = (uint32_t{address} + kBlockCells - row) / cellsPerChar;
    const std::string text = lines[static_cast<std::size_t>(k)].str().substr(0, room);
    if (!WriteRow(static_cast<uint16_t>(row), text)) return;
  }
}

bool AreaFits(uint16_t address) { return uint32_t{address} + kBlockCells - 1 <= state().PromEnd; }

void WriteIdBlock(uint16_t address) {
  const base::CurrentFile& f = base::currentFile();
  WriteIdBlock(address, IdBlockInfo{f.CurrentName, f.FileRevision, f.FileComment});
}

void ForgetChecksum() {
  State& s = state();
  s.ChecksumText = "";
  s.FullChecksumText = "";
}

void Checksum(bool force) { UpdateChecksum(force); }

bool CompensateChecksum() {
  State& s = state();
  if (s.Saved) return true;
  const uint16_t area = CompensationArea();
  if (!AreaFits(area)) return true;  // no compensation area in so small a PROM
  // The area starts at the top value of a cell and each cell can give up to that much.
  const uint32_t top = s.CellWidth == 2 ? 0xFF : 0x0F;
  for (int i = 0; i < kBlockCells; ++i)
    if (!WriteValue(static_cast<uint16_t>(area + i), static_cast<uint8_t>(top))) return false;
  if (!UpdateChecksum(true)) return false;

  uint32_t diff = static_cast<uint16_t>(HTOD(s.ChecksumText) - s.ChecksumTarget);
  if (diff > kBlockCells * top) {
    // Lowering past the bottom of the area would reach cells below it: refuse and say so.
    observer().CannotCompensate(static_cast<uint16_t>(diff), s.CompensationAreaText);
    return false;
  }
  int j = kBlockCells - 1;
  while (diff > top) {
    if (!WriteValue(static_cast<uint16_t>(area + j), 0)) return false;
    diff -= top;
    --j;
  }
  return WriteValue(static_cast<uint16_t>(area + j), static_cast<uint8_t>(top - diff));
}

}  // namespace prom
