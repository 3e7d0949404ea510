#include "codec/srec.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace files::srec {

using namespace hexrecord;

namespace {

constexpr uint32_t kMaxCells = 32;
constexpr uint32_t kBlankRunStop = 6;

}  // namespace

void Read(std::string_view line, Record& r) {
  r.kind = Record::Bad;
  r.upper = 0;
  // S1, S2, S3: 2, 3 or 4 address bytes.
  const std::size_t bytes = line.size() > 1 && line[1] >= '1' && line[1] <= '3' ? std::size_t(line[1] - '0') + 1 : 2;
  uint32_t count = 0, address = 0;
  if (!Number(line, 2, 2, count) || !Number(line, 4, 2 * bytes, address) || count < bytes + 1) return;
  r.address = static_cast<uint16_t>(address);
  r.upper = address & 0xFFFF0000u;
  r.count = static_cast<int>(count - bytes) - 1;
  // The checksum after the data is not read: files from hand edits often get it wrong.
  if (DataBytes(line, 4 + 2 * bytes, r)) r.kind = Record::Data;
}

std::size_t ReadWhole(std::string_view text, Record& r) {
  uint32_t count = 0;
  if (text.size() < 4 || !IsData(text) || !Number(text, 2, 2, count) || count < 3) return 0;
  // "S1" (or S2, S3), the count and count bytes; a data record has hex digits up to its checksum, so the
  // first line end is the one after the checksum when that is no line end itself.
  const std::size_t n = 4 + 2 * std::size_t{count};
  if (n > kMaxLine || n >= text.size()) return 0;
  const auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
  if (!isEnd(text[n]) || isEnd(text[n - 2]) || isEnd(text[n - 1])) return 0;
  Read(text.substr(0, n), r);
  return r.kind == Record::Data ? n : 0;
}

std::string Write(uint16_t address, const uint8_t* bytes, int count) {
  std::string line = "S1";
  const auto n = static_cast<uint32_t>(count);
  Put2(line, n + 3);
  Put4(line, address);
  for (uint32_t i = 0; i < n; ++i) Put2(line, bytes[i]);
  Put2(line, OnesComplement(n + 3 + (address >> 8) + (address & 0xFF) + ByteSum(bytes, n)));
  return line;
}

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

void Writer::Put(uint32_t first, uint32_t n) {
  char* o = text_;
  *o++ = 'S';
  *o++ = '1';
  o = PutPair(o, n + 3);
  o = PutPair(o, first >> 8);
  o = PutPair(o, first);
  uint32_t sum = n + 3 + (first >> 8) + (first & 0xFF);
  const uint8_t* cell = cells_.data + first;
  // A 4-bit cell is written as "0" and its low digit.
  const uint32_t mask = cells_.width == 2 ? 0xFF : 0x0F;
  uint32_t i = 0;
#if defined(__SSE2__)
  // Sixteen cells at a time: an export spends most of its time here.
  const __m128i low = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9), zero = _mm_set1_epi8('0'),
                letters = _mm_set1_epi8('A' - '0' - 10), cellMask = _mm_set1_epi8(static_cast<char>(mask));
  const auto digits = [&](__m128i v) {
    return _mm_add_epi8(_mm_add_epi8(v, zero), _mm_and_si128(_mm_cmpgt_epi8(v, nine), letters));
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + i)), cellMask);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low), lo = _mm_and_si128(v, low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), digits(_mm_unpacklo_epi8(hi, lo)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), digits(_mm_unpackhi_epi8(hi, lo)));
    o += 32;
    const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
    sum += static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t v = cell[i] & mask;
    o = PutPair(o, v);
    sum += v;
  }
  o = PutPair(o, OnesComplement(sum));
  length_ = static_cast<std::size_t>(o - text_);
  address_ = static_cast<uint16_t>(first);
  any_ = true;
}

bool Writer::Step() {
  const auto blank = static_cast<uint32_t>(blank_);
  while (cursor_ <= last_) {
    uint32_t first = cursor_;
    if (blank_ < 0) {
      // Nothing is blank: every record but the last holds 32 cells.
      const uint32_t end = std::min(last_, first + kMaxCells - 1);
      cursor_ = end + 1;
      Put(first, end - first + 1);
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
    Put(first, at - first - run);
    return true;
  }
  cursor_ = last_ + 1;
  if (!any_ && first_ <= last_) {
    // Only blanks: one record all the same, so that the file holds data and loads back.
    Put(first_, 1);
    return true;
  }
  return false;
}

bool Writer::Next(std::string& line) {
  if (!Step()) return false;
  line.assign(text_, length_);
  return true;
}

bool Writer::Append(std::string& out, std::string_view lineEnd) {
  if (!Step()) return false;
  out.append(text_, length_).append(lineEnd);
  return true;
}

}  // namespace files::srec
