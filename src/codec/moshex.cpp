#include "codec/moshex.h"

namespace files::moshex {

using namespace hexrecord;

void Read(std::string_view line, Record& r) {
  r.kind = Record::Bad;
  uint32_t count = 0, address = 0;
  if (!Number(line, 1, 2, count) || !Number(line, 3, 4, address)) return;
  r.address = static_cast<uint16_t>(address);
  r.count = static_cast<int>(count);
  if (!DataBytes(line, 7, r)) return;
  r.kind = Record::Data;
  // Four digits: the 16-bit sum of count, address and data.
  CheckSum(line, 7 + 2 * count, 4, (count + (address >> 8) + (address & 0xFF) + ByteSum(r.bytes.data(), count)) & 0xFFFF, r);
}

std::string Write(uint16_t address, const uint8_t* bytes, int count) {
  std::string line = ";";
  const auto n = static_cast<uint32_t>(count);
  Put2(line, n);
  Put4(line, address);
  for (uint32_t i = 0; i < n; ++i) Put2(line, bytes[i]);
  Put4(line, n + (address >> 8) + (address & 0xFF) + ByteSum(bytes, n));
  return line;
}

}  // namespace files::moshex
