// Motorola S1 records: "S1" cc aaaa dd… ss, the count covering address, data and checksum.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "files/hexrecord.h"

namespace files::srec {

// A line beginning "S1". S0, S5, S9 and the other kinds are not data lines of a PROM file.
void Read(std::string_view line, hexrecord::Record& r);
// "S1" + count, address, the bytes and the checksum.
std::string Write(uint16_t address, const uint8_t* bytes, int count);

// Cells to be written as records. A 4-bit cell keeps its byte whole in the image but is written
// as "0" and its low digit; so is its checksum counted.
struct Cells {
  const uint8_t* data = nullptr;
  uint32_t count = 0;  // cells 0 .. count - 1
  uint8_t width = 2;   // hex digits per cell
  std::string_view erased;  // ErasedText: 1 or 2 digits
};

// Cuts the cells first..last into S1 records of at most 32 cells, in address order. With
// compress, a cell whose 2-digit text equals a 2-digit erased text is blank: blanks before a
// record are left out, a run of 6 blanks ends the record before it, no record ends in blanks.
// A compressed range of blanks only still gives one record (its first cell), so the file it
// goes into holds data and loads back.
class Writer {
 public:
  Writer(const Cells& cells, uint32_t first, uint32_t last, bool compress);
  // The next line ("S1…"); false when the range is done.
  bool Next(std::string& line);
  // Address of the record last given.
  uint16_t address() const { return address_; }

 private:
  uint32_t Value(uint32_t at) const { return cells_.width == 2 ? cells_.data[at] : cells_.data[at] & 15u; }
  void Put(uint32_t first, uint32_t n, std::string& line);

  Cells cells_;
  uint32_t first_, cursor_, last_;
  int blank_ = -1;  // value of a blank cell, -1 when no cell is blank
  bool any_ = false;
  uint16_t address_ = 0;
};

}  // namespace files::srec
