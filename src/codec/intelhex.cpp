#include "codec/intelhex.h"

namespace codec::intelhex {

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
  const auto n = static_cast<uint32_t>(count);
  std::string line(1 + 2 + 4 + 2 + 2 * std::size_t{n} + 2, '\0');
  uint32_t sum = n + (address >> 8) + (address & 0xFF) + type;
  char* o = line.data();
  *o++ = ':';
  o = PutPair(PutPair(PutPair(PutPair(o, n), address >> 8), address), type);
  o = PutCells(o, bytes, n, 0xFF, sum);
  PutPair(o, TwosComplement(sum));
  return line;
}

}  // namespace codec::intelhex
