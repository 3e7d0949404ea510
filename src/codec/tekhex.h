// Tektronix hex records: "/" aaaa cc hh dd… ss, where hh checks address and count and ss the
// data, each as the sum of the digit values.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/hexrecord.h"

namespace codec::tekhex {

// A record with a count of 0 (the end record "/aaaa00hh") is data without bytes.
void Read(std::string_view line, hexrecord::Record& r);
std::string Write(uint16_t address, const uint8_t* bytes, int count);

}  // namespace codec::tekhex
