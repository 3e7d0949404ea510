#include "codec/srec.h"

#include <algorithm>

namespace files::srec {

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

namespace {

constexpr uint32_t kMaxCells = 32;
constexpr uint32_t kBlankRunStop = 6;

}  // namespace

Writer::Writer(const Cells& cells, uint32_t first, uint32_t last, bool compress)
    : cells_(cells), first_(first), cursor_(first), last_(last) {
  if (cells.count == 0) {
    first_ = cursor_ = 1;
    last_ = 0;
  } else {
    last_ = std::min(last, cells.count - 1);
  }
  // Compared as 2-digit texts: a 4-bit cell ("0" + digit) only matches an erased text like "0F",
  // and a lower-case erased text matches no cell.
  const std::string_view e = cells.erased;
  const auto upper = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  uint32_t v = 0;
  if (compress && e.size() == 2 && upper(e[0]) && upper(e[1]) && Number(e, 0, 2, v)) blank_ = static_cast<int>(v);
}

void Writer::Take(uint32_t first, uint32_t n) {
  address_ = static_cast<uint16_t>(first);
  cellsNext_ = n;
  any_ = true;
}

char* Writer::Put(char* o) const {
  const uint32_t first = address_, n = cellsNext_;
  *o++ = 'S';
  *o++ = '1';
  o = PutPair(PutPair(PutPair(o, n + 3), first >> 8), first);
  uint32_t sum = n + 3 + (first >> 8) + (first & 0xFF);
  // A 4-bit cell is written as "0" and its low digit.
  o = PutCells(o, cells_.data + first, n, cells_.width == 2 ? 0xFF : 0x0F, sum);
  return PutPair(o, OnesComplement(sum));
}

bool Writer::Step() {
  const auto blank = static_cast<uint32_t>(blank_);
  while (cursor_ <= last_) {
    uint32_t first = cursor_;
    if (blank_ < 0) {
      // Nothing is blank: every record but the last holds 32 cells.
      const uint32_t end = std::min(last_, first + kMaxCells - 1);
      cursor_ = end + 1;
      Take(first, end - first + 1);
      return true;
    }
    while (first <= last_ && Value(first) == blank) ++first;
    if (first > last_) break;
    // Take cells up to 32, or to the end, or through a run of 6 blanks; trailing blanks drop.
    const uint32_t end = std::min(last_, first + kMaxCells - 1);
    uint32_t at = first + 1, run = 0;
    for (; at <= end; ++at) {
      run = Value(at) == blank ? run + 1 : 0;
      if (run == kBlankRunStop) {
        ++at;
        break;
      }
    }
    cursor_ = at;
    Take(first, at - first - run);
    return true;
  }
  cursor_ = last_ + 1;
  if (!any_ && first_ <= last_) {
    // Only blanks: one record all the same, so that the file holds data and loads back.
    Take(first_, 1);
    return true;
  }
  return false;
}

bool Writer::Next(std::string& line) {
  if (!Step()) return false;
  char text[kMaxText];
  line.assign(text, Put(text));
  return true;
}

bool Writer::Append(std::string& out, std::string_view lineEnd) {
  if (!Step()) return false;
  char text[kMaxText];
  out.append(text, Put(text)).append(lineEnd);
  return true;
}

char* Writer::AppendAll(char* out, const char* limit, std::string_view lineEnd, bool& more) {
  const std::size_t room = kMaxText + lineEnd.size();
  more = true;
  while (limit - out >= static_cast<std::ptrdiff_t>(room)) {
    if (!Step()) {
      more = false;
      break;
    }
    out = Put(out);
    for (char c : lineEnd) *out++ = c;
  }
  return out;
}

}  // namespace files::srec
