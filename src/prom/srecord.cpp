#include <algorithm>
#include <vector>

#include "prom/cells.h"
#include "prom/prom.h"
#include "base/format.h"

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
  const uint32_t maxCells = std::clamp<uint16_t>(s.RecordCells, 1, kMaxRecordCells);
  // A cell is blank when its 2-digit text is ErasedText; a 4-bit cell ("0" + digit) only
  // matches an erased text such as "0F".
  const std::string_view erased = s.ErasedText;
  const bool canBeBlank = compress && erased.size() == 2;
  bool started = false, stop = false, done = false;
  uint32_t cells = 0, blankRun = 0, sum = 0;
  uint16_t first = 0;
  char data[2 * kMaxRecordCells];
  uint8_t run[kMaxRecordCells];
  while (!done) {
    const uint16_t at = s.RecordCursor;
    // Read as many cells at once as the cell-by-cell walk would surely reach: no more than the
    // record has room for, and not past RecordLast or the end of the image.
    uint32_t n = maxCells - cells;
    n = std::min(n, uint32_t{static_cast<uint16_t>(s.RecordLast - at)} + 1);
    n = at <= s.PromEnd ? std::min(n, uint32_t{s.PromEnd} - at + 1) : 1;
    const std::size_t got = ReadSome(at, {run, n});
    const bool ok = got == n;
    for (std::size_t i = 0; i < got; ++i) {
      // A cell's 2-digit text: with 4-bit cells "0" and its digit.
      const char hi = kHexDigits[run[i] >> 4], lo = kHexDigits[run[i] & 15];
      const auto address = static_cast<uint16_t>(at + i);
      const bool blank = canBeBlank && hi == erased[0] && lo == erased[1];
      const uint32_t value = run[i];
      if (!started) {
        if (!blank) {
          data[0] = hi;
          data[1] = lo;
          first = address;
          sum = value + (address & 0xFF) + (address >> 8);
          cells = 1;
          started = true;
        }
      } else {
        data[2 * cells] = hi;
        data[2 * cells + 1] = lo;
        blankRun = blank ? blankRun + 1 : 0;
        sum += value;
        ++cells;
        if (blankRun == kBlankRunStop) stop = true;
      }
      s.RecordCursor = static_cast<uint16_t>(address + 1);
      if (address == s.RecordLast) lastTaken = true;
      if (cells == maxCells || lastTaken || stop) {
        done = true;
        break;
      }
    }
    if (!done && !ok) {
      // Past the address limit: the warning has been shown, the run ends here.
      lastTaken = true;
      done = true;
    }
  }
  // A record never ends in blank cells when compressing.
  cells -= blankRun;
  sum -= blankRun * s.ErasedByte;
  sum += cells + 3;
  hasData = started;
  body.clear();
  const auto hex2 = [&body](uint32_t v) {
    body += kHexDigits[(v >> 4) & 15];
    body += kHexDigits[v & 15];
  };
  hex2(cells + 3);
  if (started) {
    hex2(first >> 8);
    hex2(first & 0xFF);
  }
  body.append(data, 2 * cells);
  hex2(255 - (sum & 0xFF));
}

void WriteSRecord(uint16_t address, std::string_view data, int bytes) {
  data = data.substr(0, std::min<std::size_t>(data.size(), 72));
  if (state().CellWidth == 2) {
    WriteCells(address, data, 2 * bytes);
    return;
  }
  if (static_cast<int>(data.size()) != 2 * bytes) {
    observer().Fatal("WRITE_DEC", "A=" + base::Hex4(address) + " D=" + std::string(data),
                     static_cast<uint16_t>(2 * bytes));
    return;
  }
  std::vector<uint8_t> values;
  for (int i = 0; i < bytes; ++i) values.push_back(static_cast<uint8_t>(HTOD(data.substr(static_cast<std::size_t>(2 * i), 2))));
  WriteRecordBytes(address, values);
}

}  // namespace prom
