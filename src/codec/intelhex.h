// Intel hex records: ":" cc aaaa tt dd… ss.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/hexrecord.h"

namespace codec::intelhex {

// Type 00 is data; 02 and 04 (extended segment and linear address) give a Base; the end record
// (01), start addresses (03, 05) and any other type are skipped.
void Read(std::string_view line, hexrecord::Record& r);
std::string Write(uint8_t type, uint16_t address, const uint8_t* bytes, int count);
inline constexpr std::string_view kEnd = ":00000001FF";

}  // namespace codec::intelhex
