#include "codec/intelhex.h"

namespace files::intelhex {

using namespace hexrecord;

void Read(std::string_view line, Record& r) {
  r.kind = Record::Bad;
  uint32_t count = 0, address = 0, type = 0;
  if (!Number(line, 1, 2, count) || !Number(line, 3, 4, address) || !Number(line, 7, 2, type)) return;
  r.address = static_cast<uint16_t>(address);
  r.count = static_cast<int>(count);
  if (!DataBytes(line, 9, r)) return;
  CheckSum(line, 9 + 2 * count, 2,
           TwosComplement(count + (address >> 8) + (address & 0xFF) + type + ByteSum(r.bytes.data(), count)), r);
  switch (type) {
    case 0:
      r.kind = Record::Data;
      return;
    case 2:  // segment: the base is the value times 16
    case 4:  // linear: the upper 16 bits of the address
      if (r.count != 2) return;
      r.base = (uint32_t{r.bytes[0]} << 8 | r.bytes[1]) << (type == 2 ? 4 : 16);
      r.kind = Record::Base;
      return;
    default:
      r.kind = Record::Skip;
  }
}

std::string Write(uint8_t type, uint16_t address, const uint8_t* bytes, int count) {
  std::string line = ":";
  const auto n = static_cast<uint32_t>(count);
  Put2(line, n);
  Put4(line, address);
  Put2(line, type);
  for (uint32_t i = 0; i < n; ++i) Put2(line, bytes[i]);
  Put2(line, TwosComplement(n + (address >> 8) + (address & 0xFF) + type + ByteSum(bytes, n)));
  return line;
}

}  // namespace files::intelhex
