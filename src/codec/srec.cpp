#include "codec/srec.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace files::srec {

using namespace hexrecord;

namespace {

constexpr uint32_t kMaxCells = 32;
constexpr uint32_t kBlankRunStop = 6;
static_assert(4 + 2 * 255 <= kMaxLine, "a record that a count can give is never cut");

}  // namespace

namespace {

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

#if defined(R40_AVX2_RUNS)
// The digits of 32 cells (each masked) at out; their sum.
__attribute__((target("avx2"))) uint32_t Digits32(const uint8_t* cell, uint8_t mask, char* out) {
  const __m256i low = _mm256_set1_epi8(0x0F);
  const __m256i v = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cell)),
                                     _mm256_set1_epi8(static_cast<char>(mask)));
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), low), lo = _mm256_and_si256(v, low);
  const __m256i zero = _mm256_set1_epi8('0'), nine = _mm256_set1_epi8(9), letters = _mm256_set1_epi8('A' - '0' - 10);
  // The interleave works within each half: cells 0-7 and 16-23, then 8-15 and 24-31.
  const __m256i x = _mm256_unpacklo_epi8(hi, lo), y = _mm256_unpackhi_epi8(hi, lo);
  const __m256i a = _mm256_add_epi8(_mm256_add_epi8(x, zero), _mm256_and_si256(_mm256_cmpgt_epi8(x, nine), letters));
  const __m256i b = _mm256_add_epi8(_mm256_add_epi8(y, zero), _mm256_and_si256(_mm256_cmpgt_epi8(y, nine), letters));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(a, b, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(a, b, 0x31));
  const __m256i sums = _mm256_sad_epu8(v, _mm256_setzero_si256());
  const __m128i both = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(both) + _mm_cvtsi128_si32(_mm_srli_si128(both, 8)));
}

// "S123", the address, the 32 8-bit cells from first on and the checksum at out; the end.
__attribute__((target("avx2"))) char* FullRecordAvx2(const uint8_t* cells, uint32_t first, char* o) {
  std::memcpy(o, "S123", 4);
  o = PutPair(PutPair(o + 4, first >> 8), first);
  const uint32_t sum = 35 + (first >> 8) + (first & 0xFF) + Digits32(cells + first, 0xFF, o);
  return PutPair(o + 64, OnesComplement(sum));
}

// n such records from first on, each with the two characters of end after it; the end.
__attribute__((target("avx2"))) char* FullRecordsAvx2(const uint8_t* cells, uint32_t first, uint32_t n,
                                                      const char* end, char* o) {
  for (uint32_t k = 0; k < n; ++k, first += 32) {
    o = FullRecordAvx2(cells, first, o);
    o[0] = end[0];
    o[1] = end[1];
    o += 2;
  }
  return o;
}

__attribute__((target("avx2"))) FullRecords FullRecordsAvx2(const char* text, std::size_t size, uint8_t* cells,
                                                             std::size_t count) {
  FullRecords run;
  const auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
  uint32_t s123;
  std::memcpy(&s123, "S123", 4);
  std::size_t at = 0;
  // "S123", 4 address digits, 64 data digits, 2 checksum digits: 74 characters and a line end.
  while (size - at >= 75) {
    const char* p = text + at;
    uint32_t kind;
    std::memcpy(&kind, p, 4);
    if (kind != s123) break;
    const int a0 = Value(p[4]), a1 = Value(p[5]), a2 = Value(p[6]), a3 = Value(p[7]);
    if ((a0 | a1 | a2 | a3) < 0) break;
    const auto address = static_cast<uint32_t>(a0 << 12 | a1 << 8 | a2 << 4 | a3);
    if (address + 32 > count || isEnd(p[72]) || isEnd(p[73])) break;
    std::size_t next = 75;
    if (p[74] == '\r') {
      if (size - at < 76) break;  // whether an LF follows is for the next piece to tell
      if (p[75] == '\n') next = 76;
    } else if (p[74] != '\n') {
      break;
    }
    // Into the cells only once all 64 digits are found good.
    uint8_t bytes[32];
    if (!HexBlocks(p + 8, 2, bytes)) break;
    // A record whose checksum is wrong is left to the long way, which tells of it.
    const int s0 = Value(p[72]), s1 = Value(p[73]);
    if ((s0 | s1) < 0 || OnesComplement(35 + (address >> 8) + (address & 0xFF) + ByteSum(bytes, 32)) != (s0 << 4 | s1))
      break;
    std::memcpy(cells + address, bytes, 32);
    ++run.records;
    run.lastAddress = static_cast<uint16_t>(address);
    at += next;
  }
  run.length = at;
  return run;
}
#endif

}  // namespace

FullRecords StoreFullRecords(std::string_view text, uint8_t* cells, std::size_t count) {
#if defined(R40_AVX2_RUNS)
  if (useAvx2) return FullRecordsAvx2(text.data(), text.size(), cells, count);
#endif
  (void)text, (void)cells, (void)count;
  return {};
}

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

void Writer::Take(uint32_t first, uint32_t n) {
  address_ = static_cast<uint16_t>(first);
  cellsNext_ = n;
  any_ = true;
}

char* Writer::Put(char* o) const {
  const uint32_t first = address_, n = cellsNext_;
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
#if defined(R40_AVX2_RUNS)
  if (useAvx2 && n == kMaxCells) {
    sum += Digits32(cell, static_cast<uint8_t>(mask), o);
    o += 64;
    i = n;
  }
#endif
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
#if defined(R40_AVX2_RUNS)
  // Nothing blank and 8-bit cells: records of 32 cells as long as 32 are left, as Step makes them.
  if (useAvx2 && blank_ < 0 && cells_.width == 2 && lineEnd.size() == 2 && cursor_ <= last_ && limit - out >= 0) {
    const uint32_t full = (last_ - cursor_ + 1) / kMaxCells;
    const auto fit = static_cast<uint32_t>(static_cast<std::size_t>(limit - out) / room);
    if (const uint32_t n = std::min(full, fit); n > 0) {
      out = FullRecordsAvx2(cells_.data, cursor_, n, lineEnd.data(), out);
      Take(cursor_ + (n - 1) * kMaxCells, kMaxCells);
      cursor_ += n * kMaxCells;
    }
  }
#endif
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
