// Motorola S-records: "S1" cc aaaa dd… ss, the count covering address, data and checksum; S2
// and S3 carry 24- and 32-bit addresses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/hexrecord.h"

namespace codec::srec {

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

}  // namespace codec::srec
