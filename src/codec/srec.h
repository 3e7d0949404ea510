// Motorola S-records: "S1" cc aaaa dd… ss, the count covering address, data and checksum; S2
// and S3 carry 24- and 32-bit addresses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/hexrecord.h"
#include "prom/prom.h"

namespace files::srec {

// A line beginning "S1", "S2" or "S3". S0, S5, S7, S8, S9 and the other kinds are not data
// lines of a PROM file.
void Read(std::string_view line, hexrecord::Record& r);
// True for the kinds Read takes.
inline bool IsData(std::string_view line) {
  return line.size() > 1 && line[0] == 'S' && line[1] >= '1' && line[1] <= '3';
}
// A readable S1, S2 or S3 record at the start of text that a line end (CR or LF) follows right after its
// checksum, at most 514 characters: its length, the record being in r as Read gives it. 0 for
// anything else, whose line end the caller then has to find. Lets the loader take the common
// line without looking for its end first.
std::size_t ReadWhole(std::string_view text, hexrecord::Record& r);
// "S1" + count, address, the bytes and the checksum.
std::string Write(uint16_t address, const uint8_t* bytes, int count);

// Cells to be written as records. A 4-bit cell keeps its byte whole in the image but is written
// as "0" and its low digit; so is its checksum counted.
using Cells = prom::CellView;

// Cuts the cells first..last into S1 records of at most 32 cells, in address order. With
// compress, a cell whose 2-digit text equals a 2-digit erased text is blank: blanks before a
// record are left out, a run of 6 blanks ends the record before it, no record ends in blanks.
// A compressed range of blanks only still gives one record (its first cell), so the file it
// goes into holds data and loads back.
class Writer {
 public:
  // The longest record: "S1", count, address, 32 cells and the checksum.
  static constexpr std::size_t kMaxText = 2 + 2 + 4 + 2 * 32 + 2;

  Writer(const Cells& cells, uint32_t first, uint32_t last, bool compress);
  // The next line ("S1…"); false when the range is done.
  bool Next(std::string& line);
  // The same, appended to out with lineEnd after it: a whole file is built without a copy per line.
  bool Append(std::string& out, std::string_view lineEnd);
  // As many of them as there is room for before limit (kMaxText characters and lineEnd each),
  // written from out on; the end of what was written. more turns false when the range is done.
  char* AppendAll(char* out, const char* limit, std::string_view lineEnd, bool& more);
  // Address of the record last given.
  uint16_t address() const { return address_; }

 private:
  uint32_t Value(uint32_t at) const { return cells_.width == 2 ? cells_.data[at] : cells_.data[at] & 15u; }
  // Chooses the cells of the next record; false when the range is done.
  bool Step();
  void Take(uint32_t first, uint32_t n);
  // Writes the record chosen at out; the end of it.
  char* Put(char* out) const;

  Cells cells_;
  uint32_t first_, cursor_, last_;
  int blank_ = -1;  // value of a blank cell, -1 when no cell is blank
  bool any_ = false;
  uint16_t address_ = 0;
  uint32_t cellsNext_ = 0;  // cells in the record chosen, from address_ on
};

}  // namespace files::srec
