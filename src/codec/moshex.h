// MOS Technology records: ";" cc aaaa dd… ssss, the checksum the 16-bit sum of the bytes before.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/hexrecord.h"

namespace codec::moshex {

// The last record of a file has a count of 0 and the number of records where the address
// stands: data without bytes.
void Read(std::string_view line, hexrecord::Record& r);
std::string Write(uint16_t address, const uint8_t* bytes, int count);

}  // namespace codec::moshex
