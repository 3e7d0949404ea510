#include <algorithm>

#include "prom/cells.h"
#include "prom/prom.h"
#include "ui/format.h"
#include "ui/message.h"

namespace prom {

using namespace detail;

namespace {

// The data field holds at most 64 hex digits.
constexpr uint16_t kMaxRecordCells = 32;
// Compression drops a run of this many blank cells and ends the record before it.
constexpr int kBlankRunStop = 6;

}  // namespace

void SetRecordRange(uint16_t first, uint16_t last, uint16_t cellsPerRecord) {
  State& s = state();
  s.RecordCursor = first;
  s.RecordLast = last;
  s.RecordCells = std::clamp<uint16_t>(cellsPerRecord, 1, kMaxRecordCells);
}

void NextRecord(bool compress, std::string& body, bool& hasData, bool& lastTaken) {
  State& s = state();
  const int width = s.CellWidth;
  const std::string_view erased = s.ErasedText;
  bool started = false, stop = false;
  int cells = 0, blankRun = 0;
  uint8_t sum = 0;
  std::string data, address, cell;
  data.reserve(2 * kMaxRecordCells);
  for (;;) {
    const uint16_t at = s.RecordCursor;
    if (!ReadCells(at, width, cell)) {
      // Past the address limit: the warning has been shown, the run ends here.
      lastTaken = true;
      break;
    }
    if (width == 1) cell.insert(0, 1, '0');
    const auto value = static_cast<uint8_t>(DigitValue(cell[0]) * 16 + DigitValue(cell[1]));
    if (!started) {
      if (!(compress && cell == erased)) {
        data = cell;
        address = ui::Hex4(at);
        sum = static_cast<uint8_t>(value + (at & 0xFF) + (at >> 8));
        cells = 1;
        started = true;
      }
    } else {
      data += cell;
      blankRun = cell == erased ? blankRun + 1 : 0;
      sum = static_cast<uint8_t>(sum + value);
      ++cells;
      if (compress && blankRun == kBlankRunStop) stop = true;
    }
    s.RecordCursor = static_cast<uint16_t>(at + 1);
    if (at == s.RecordLast) lastTaken = true;
    if (cells == s.RecordCells || lastTaken || stop) break;
  }
  if (compress && blankRun > 0) {
    data.resize(data.size() - 2 * static_cast<std::size_t>(blankRun));
    cells -= blankRun;
    sum = static_cast<uint8_t>(sum - blankRun * s.ErasedByte);
  }
  sum = static_cast<uint8_t>(sum + cells + 3);
  hasData = started;
  body = ui::Hex2(static_cast<uint8_t>(cells + 3)) + address + data + ui::Hex2(static_cast<uint8_t>(255 - sum));
}

void WriteSRecord(uint16_t address, std::string_view data, int bytes) {
  State& s = state();
  data = data.substr(0, std::min<std::size_t>(data.size(), 72));
  if (s.CellWidth == 2) {
    WriteCells(address, data, 2 * bytes);
    return;
  }
  // 4-bit image: every data byte is stored whole, one per cell, without a trace.
  if (static_cast<int>(data.size()) != 2 * bytes) {
    ui::FatalError("WRITE_DEC", "A=" + ui::Hex4(address) + " D=" + std::string(data),
                   static_cast<uint16_t>(2 * bytes));
    return;
  }
  for (int i = 0; i < bytes; ++i) {
    const auto value = static_cast<uint8_t>(HTOD(data.substr(static_cast<std::size_t>(2 * i), 2)));
    const auto at = static_cast<uint16_t>(address + i);
    uint8_t* cell = Cell(s, at);
    if (!cell) {
      AddressWarning(at, data, "WRI S-REC");
      continue;
    }
    *cell = value;
  }
  s.ChecksumText = "";
}

}  // namespace prom
