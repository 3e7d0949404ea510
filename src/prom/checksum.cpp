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

bool WriteRow(uint16_t address, std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxRowText));
  if (text.empty()) return true;
  std::string hex;
  hex.reserve(2 * text.size());
  for (char c : text) {
    hex += kHexDigits[static_cast<uint8_t>(c) >> 4];
    hex += kHexDigits[static_cast<uint8_t>(c) & 15];
  }
  return WriteCells(address, hex, static_cast<int>(hex.size()));
}

// Sum of every cell, read as hex text in runs of at most 72 digits; false if a read failed.
bool SumCells(uint32_t& sum) {
  State& s = state();
  const uint32_t width = s.CellWidth;
  if (InImage(s, s.PromEnd)) {
    // Every cell can be read: the sum of the values their texts show, without the texts.
    const uint8_t mask = width == 2 ? 0xFF : 0x0F;
    const std::size_t stored = std::size_t{s.PromEnd} + 1;
    const uint8_t* cell = s.cells.data();
    sum = 0;
    for (std::size_t a = 0; a < stored; ++a) sum += cell[a] & mask;
    return true;
  }
  const uint32_t perRun = 72 / width;
  std::string run;
  sum = 0;
  for (uint32_t a = 0; a <= s.PromEnd;) {
    const uint32_t n = std::min(perRun, uint32_t{s.PromEnd} - a + 1);
    const bool ok = ReadCells(static_cast<uint16_t>(a), static_cast<int>(n * width), run);
    const char* p = run.data();
    if (width == 2) {
      for (std::size_t i = 0; i + 1 < run.size(); i += 2)
        sum += static_cast<uint32_t>(DigitValue(p[i]) * 16 + DigitValue(p[i + 1]));
    } else {
      for (std::size_t i = 0; i < run.size(); ++i) sum += static_cast<uint32_t>(DigitValue(p[i]));
    }
    if (!ok) return false;
    a += n;
  }
  return true;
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
  const auto& set = setup::settings();
  if (s.Saved || set.TraceOn) return;
  // A PROM smaller than the layout has no room for the block: leave it out rather than write
  // beyond the last address.
  if (!AreaFits(address)) return;
  const uint16_t last = static_cast<uint16_t>(address + kBlockCells - 1);
  if (!FillRange(address, last, s.ErasedText)) return;

  // Rows 1..16 of the block; a row's text is cut as a screen line would be.
  std::array<CutText<80>, 17> lines{};
  lines[1] = std::string(file.CurrentName) + ".HEX;" + base::TrimText(base::FormatNumber("###", file.FileRevision));
  lines[3] = file.FileComment.substr(0, std::min(file.FileComment.size(), kMaxRowText));
  lines[7] = "Program:        ";
  lines[8] = setup::state().ProgramName + " " + std::string(core::kProgramVersion);
  lines[13] = "Prepared by:    ";
  lines[14] = set.Signature.str();
  lines[16] = "Date: " + base::DateText(3);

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
  const files::State& f = files::state();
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
  const uint16_t area = HTOD(s.CompensationAreaText);
  if (!AreaFits(area)) return true;  // no compensation area in so small a PROM
  const int width = s.CellWidth;
  // The area starts at the top value of a cell and each cell can give up to that much.
  const uint32_t top = width == 2 ? 0xFF : 0x0F;
  const std::string full = CellText(static_cast<uint8_t>(top));
  const std::string zero = CellText(0);
  for (int i = 0; i < kBlockCells; ++i)
    if (!WriteCells(static_cast<uint16_t>(area + i), full, width)) return false;
  if (!UpdateChecksum(true)) return false;

  uint32_t diff = static_cast<uint16_t>(HTOD(s.ChecksumText) - s.ChecksumTarget);
  if (diff > kBlockCells * top) {
    // Lowering past the bottom of the area would reach cells below it: refuse and say so.
    observer().CannotCompensate(static_cast<uint16_t>(diff), s.CompensationAreaText);
    return false;
  }
  int j = kBlockCells - 1;
  while (diff > top) {
    if (!WriteCells(static_cast<uint16_t>(area + j), zero, width)) return false;
    diff -= top;
    --j;
  }
  return WriteCells(static_cast<uint16_t>(area + j), CellText(static_cast<uint8_t>(top - diff)), width);
}

}  // namespace prom
