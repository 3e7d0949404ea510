#include "codec/srec.h"

namespace codec::srec {

using namespace hexrecord;

namespace {

static_assert(4 + 2 * 255 <= kMaxLine, "a record that a count can give is never cut");

// The record in line, its count already read and the line known to hold all of it.
void ReadFields(std::string_view line, uint32_t count, std::size_t bytes, Record& r) {
  uint32_t address = 0;
  if (!Number(line, 4, 2 * bytes, address) || count < bytes + 1) return;
  r.address = static_cast<uint16_t>(address);
  r.upper = address & 0xFFFF0000u;
  r.count = static_cast<int>(count - bytes) - 1;
  if (!DataBytes(line, 4 + 2 * bytes, r)) return;
  r.kind = Record::Data;
  uint32_t sum = count + ByteSum(r.bytes.data(), static_cast<std::size_t>(r.count));
  for (uint32_t a = address; a != 0; a >>= 8) sum += a & 0xFF;
  CheckSum(line, 4 + 2 * bytes + 2 * static_cast<std::size_t>(r.count), 2, OnesComplement(sum), r);
}

}  // namespace

void Read(std::string_view line, Record& r) {
  r.kind = Record::Bad;
  r.upper = 0;
  // S1, S2, S3: 2, 3 or 4 address bytes.
  const std::size_t bytes = line.size() > 1 && line[1] >= '1' && line[1] <= '3' ? std::size_t(line[1] - '0') + 1 : 2;
  uint32_t count = 0;
  if (Number(line, 2, 2, count)) ReadFields(line, count, bytes, r);
}

std::size_t ReadWhole(std::string_view text, Record& r) {
  if (text.size() < 4 || !IsData(text)) return 0;
  const int high = Value(text[2]), low = Value(text[3]);
  if ((high | low) < 0) return 0;
  const auto count = static_cast<uint32_t>(high << 4 | low);
  // "S1" (or S2, S3), the count and count bytes; a data record has hex digits up to its checksum, so the
  // first line end is the one after the checksum when that is no line end itself. A count of at
  // most FF keeps n within kMaxLine.
  const std::size_t n = 4 + 2 * std::size_t{count};
  if (count < 3 || n >= text.size()) return 0;
  const auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
  if (!isEnd(text[n]) || isEnd(text[n - 2]) || isEnd(text[n - 1])) return 0;
  r.kind = Record::Bad;
  r.upper = 0;
  ReadFields(text.substr(0, n), count, std::size_t(text[1] - '0') + 1, r);
  return r.kind == Record::Data ? n : 0;
}

std::string Write(uint16_t address, const uint8_t* bytes, int count) {
  const auto n = static_cast<uint32_t>(count);
  std::string line(4 + 4 + 2 * std::size_t{n} + 2, '\0');
  char* o = line.data();
  *o++ = 'S';
  *o++ = '1';
  uint32_t sum = n + 3 + (address >> 8) + (address & 0xFF);
  o = PutPair(PutPair(PutPair(o, n + 3), address >> 8), address);
  o = PutCells(o, bytes, n, 0xFF, sum);
  PutPair(o, OnesComplement(sum));
  return line;
}

}  // namespace codec::srec
