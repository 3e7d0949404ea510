#include "codec/moshex.h"

namespace codec::moshex {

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
  const auto n = static_cast<uint32_t>(count);
  std::string line(1 + 2 + 4 + 2 * std::size_t{n} + 4, '\0');
  uint32_t sum = n + (address >> 8) + (address & 0xFF);
  char* o = line.data();
  *o++ = ';';
  o = PutCells(PutPair(PutPair(PutPair(o, n), address >> 8), address), bytes, n, 0xFF, sum);
  PutPair(PutPair(o, sum >> 8), sum);
  return line;
}

}  // namespace codec::moshex
