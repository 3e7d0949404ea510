// What the record formats share: one data record taken apart, hex digits both ways, checksums.
// Pure: no screen, no files.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "prom/prom.h"

namespace codec::hexrecord {

// The longest record a valid file can hold, without its line end: a count of FF gives 255 data
// bytes in an Intel (":" cc aaaa tt, 510 digits, ss), Tektronix ("/" aaaa cc ss, 510 digits, ss)
// or MOS record (";" cc aaaa, 510 digits, ssss), 521 characters; an S1 record is 514 at most.
inline constexpr std::size_t kMaxLine = 521;
inline constexpr std::size_t kMaxBytes = 255;

struct Record {
  enum Kind {
    Data,  // bytes for the image from address on
    Skip,  // a record that carries nothing for the image (end, start address, …)
    Bad,   // cannot be read: a count, address or data digit that is not hex, data cut short
    Base,  // Intel extended address: base is added to the addresses of the records after it
  } kind = Bad;
  uint16_t address = 0;  // as written in the record, its low 16 bits for S2 and S3
  uint32_t upper = 0;    // S2 and S3: the address bits above those 16
  uint32_t base = 0;
  int count = 0;  // data bytes
  std::array<uint8_t, kMaxBytes> bytes{};
  // The record's own checksum: what its fields give (sumWanted, sumDigits digits) and the
  // characters where the line holds it (sumFound, fewer or none when the line ends first). A
  // wrong one is only reported: older tools' files and hand edits often get it wrong.
  bool sumRight = true;
  uint16_t sumWanted = 0;
  uint8_t sumDigits = 2;
  std::string_view sumFound;  // into the line read, valid while it is
};

inline constexpr char kDigits[] = "0123456789ABCDEF";

// The two upper-case digits of every byte value, "00" to "FF", for writers that put a byte per
// copy instead of a digit at a time.
inline constexpr std::array<char, 512> kPairs = [] {
  std::array<char, 512> t{};
  for (int v = 0; v < 256; ++v) {
    t[2 * v] = kDigits[v >> 4];
    t[2 * v + 1] = kDigits[v & 15];
  }
  return t;
}();

inline char* PutPair(char* out, uint32_t v) {
  std::memcpy(out, kPairs.data() + 2 * (v & 0xFF), 2);
  return out + 2;
}

// The one loop every format's writer puts its data with: the digits of n cells (each masked)
// from out on, their values added to sum; the end.
inline char* PutCells(char* out, const uint8_t* cells, std::size_t n, uint8_t mask, uint32_t& sum) {
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t v = cells[i] & mask;
    out = PutPair(out, v);
    sum += v;
  }
  return out;
}

// Value of a hex digit, -1 for any other character. Other tools write lower-case digits, and
// the loader takes them.
inline constexpr std::array<int8_t, 256> kValue = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    t['A' + c] = static_cast<int8_t>(10 + c);
    t['a' + c] = static_cast<int8_t>(10 + c);
  }
  return t;
}();

inline int Value(char c) { return kValue[static_cast<uint8_t>(c)]; }

// The number in the n hex digits at s[at]; false when s is too short or a character is no digit.
inline bool Number(std::string_view s, std::size_t at, std::size_t n, uint32_t& value) {
  if (at > s.size() || s.size() - at < n) return false;
  uint32_t v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    const int d = Value(s[i]);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  value = v;
  return true;
}

// The data field: count bytes from the 2 * count digits at s[at], checked and converted in one
// pass; false when the field is cut short or holds a character that is no digit. Every format's
// reader decodes its data with it, and a load spends most of its time here.
inline bool DataBytes(std::string_view s, std::size_t at, Record& r) {
  const auto n = static_cast<std::size_t>(r.count);
  if (n > kMaxBytes || at > s.size() || s.size() - at < 2 * n) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data() + at);
  // Plain arithmetic on each byte, which the compiler can do many at a time: a digit's value is
  // its low 4 bits, plus 9 for a letter of either case (bit 6 set); whether each was a digit at
  // all is known at the end.
  const auto notDigit = [](uint8_t c) {
    return static_cast<uint8_t>((static_cast<uint8_t>(c - '0') > 9) & (static_cast<uint8_t>((c | 0x20) - 'a') > 5));
  };
  const auto nibble = [](uint8_t c) { return static_cast<uint8_t>((c & 15) + (c >> 6) * 9); };
  uint8_t bad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t hi = p[2 * i], lo = p[2 * i + 1];
    bad |= notDigit(hi) | notDigit(lo);
    r.bytes[i] = static_cast<uint8_t>(nibble(hi) << 4 | nibble(lo));
  }
  return bad == 0;
}

// The checksum of digits digits at s[at], compared with wanted; the verdict goes into r.
inline void CheckSum(std::string_view s, std::size_t at, std::size_t digits, uint32_t wanted, Record& r) {
  r.sumWanted = static_cast<uint16_t>(wanted);
  r.sumDigits = static_cast<uint8_t>(digits);
  r.sumFound = at < s.size() ? s.substr(at, digits) : std::string_view();
  uint32_t found = 0;
  r.sumRight = Number(s, at, digits, found) && found == wanted;
}

// Upper-case hex digits, as every written record has them.
inline void Put2(std::string& out, uint32_t v) {
  out += kDigits[(v >> 4) & 15];
  out += kDigits[v & 15];
}
inline void Put4(std::string& out, uint32_t v) {
  Put2(out, v >> 8);
  Put2(out, v);
}

inline uint32_t ByteSum(const uint8_t* p, std::size_t n) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}
// Sum of the values of the hex digits of a text (Tektronix checks nibbles, not bytes).
inline uint32_t DigitSum(std::string_view digits) {
  uint32_t sum = 0;
  for (char c : digits) sum += static_cast<uint32_t>(Value(c) < 0 ? 0 : Value(c));
  return sum;
}
// Motorola: the one's complement of the low byte of the sum.
inline uint8_t OnesComplement(uint32_t sum) { return static_cast<uint8_t>(~sum & 0xFF); }
// Intel: the two's complement of the low byte of the sum.
inline uint8_t TwosComplement(uint32_t sum) { return static_cast<uint8_t>(-sum & 0xFF); }

// Cells to be written as records. A 4-bit cell keeps its byte whole in the image but is written
// as "0" and its low digit; so is its checksum counted.
using Cells = prom::CellView;

enum class Format {
  S1,     // "S1" cc aaaa dd… ss
  Intel,  // ":" cc aaaa 00 dd… ss
};

// Cuts the cells first..last into records of at most 32 cells, in address order. With
// compress, a cell whose 2-digit text equals a 2-digit erased text is blank: blanks before a
// record are left out, a run of 6 blanks ends the record before it, no record ends in blanks.
// A compressed range of blanks only still gives one record (its first cell), so the file it
// goes into holds data and loads back.
class Writer {
 public:
  // The longest record: an Intel one of 32 cells.
  static constexpr std::size_t kMaxText = 1 + 2 + 4 + 2 + 2 * 32 + 2;

  Writer(const Cells& cells, uint32_t first, uint32_t last, bool compress, Format format = Format::S1);
  // The next line; false when the range is done.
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
  Format format_;
  uint32_t first_, cursor_, last_;
  int blank_ = -1;  // value of a blank cell, -1 when no cell is blank
  bool any_ = false;
  uint16_t address_ = 0;
  uint32_t cellsNext_ = 0;  // cells in the record chosen, from address_ on
};

}  // namespace codec::hexrecord
