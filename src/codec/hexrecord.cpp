#include "codec/hexrecord.h"

#include <algorithm>

namespace codec::hexrecord {

namespace {

constexpr uint32_t kMaxCells = 32;
constexpr uint32_t kBlankRunStop = 6;

}  // namespace

Writer::Writer(const Cells& cells, uint32_t first, uint32_t last, bool compress, Format format)
    : cells_(cells), format_(format), first_(first), cursor_(first), last_(last) {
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
  const bool intel = format_ == Format::Intel;
  // Motorola counts the address and checksum bytes too; Intel has a type byte (00, data).
  const uint32_t count = intel ? n : n + 3;
  if (intel) {
    *o++ = ':';
  } else {
    *o++ = 'S';
    *o++ = '1';
  }
  o = PutPair(PutPair(PutPair(o, count), first >> 8), first);
  if (intel) o = PutPair(o, 0);
  uint32_t sum = count + (first >> 8) + (first & 0xFF);
  o = PutCells(o, cells_.data + first, n, cells_.width == 2 ? 0xFF : 0x0F, sum);
  return PutPair(o, intel ? TwosComplement(sum) : OnesComplement(sum));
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

}  // namespace codec::hexrecord
