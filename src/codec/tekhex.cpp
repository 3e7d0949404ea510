#include "codec/tekhex.h"

namespace codec::tekhex {

using namespace hexrecord;

void Read(std::string_view line, Record& r) {
  r.kind = Record::Bad;
  uint32_t count = 0, address = 0;
  if (!Number(line, 1, 4, address) || !Number(line, 5, 2, count)) return;
  r.address = static_cast<uint16_t>(address);
  r.count = static_cast<int>(count);
  if (!DataBytes(line, 9, r)) return;
  r.kind = Record::Data;
  // Two checksums, of the digits' values: of address and count, then of the data (when there is any).
  CheckSum(line, 7, 2, DigitSum(line.substr(1, 6)) & 0xFF, r);
  if (r.sumRight && count > 0) CheckSum(line, 9 + 2 * count, 2, DigitSum(line.substr(9, 2 * count)) & 0xFF, r);
}

std::string Write(uint16_t address, const uint8_t* bytes, int count) {
  std::string line = "/";
  Put4(line, address);
  Put2(line, static_cast<uint32_t>(count));
  Put2(line, DigitSum(std::string_view(line).substr(1)));
  const std::size_t data = line.size();
  line.resize(data + 2 * static_cast<std::size_t>(count));
  uint32_t sum = 0;
  PutCells(line.data() + data, bytes, static_cast<std::size_t>(count), 0xFF, sum);
  if (count > 0) Put2(line, DigitSum(std::string_view(line).substr(data)));
  return line;
}

}  // namespace codec::tekhex
