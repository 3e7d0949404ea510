// What the record formats share: one data record taken apart, hex digits both ways, checksums.
// Pure: no screen, no files.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define R40_AVX2_RUNS 1
#endif

namespace files::hexrecord {

// The longest record a valid file can hold, without its line end: a count of FF gives 255 data
// bytes in an Intel (":" cc aaaa tt, 510 digits, ss), Tektronix ("/" aaaa cc ss, 510 digits, ss)
// or MOS record (";" cc aaaa, 510 digits, ssss), 521 characters; an S1 record is 514 at most.
inline constexpr std::size_t kMaxLine = 521;
inline constexpr std::size_t kMaxBytes = 255;

struct Record {
  enum Kind {
    Data,  // bytes for the image from address on
    Skip,  // a record that carries nothing for the image (end, start address, …)
    Bad,   // cannot be read: a count, address or data digit that is not hex, data cut short
    Base,  // Intel extended address: base is added to the addresses of the records after it
  } kind = Bad;
  uint16_t address = 0;  // as written in the record, its low 16 bits for S2 and S3
  uint32_t upper = 0;    // S2 and S3: the address bits above those 16
  uint32_t base = 0;
  int count = 0;  // data bytes
  std::array<uint8_t, kMaxBytes> bytes{};
  // The record's own checksum: what its fields give (sumWanted, sumDigits digits) and the
  // characters where the line holds it (sumFound, fewer or none when the line ends first). A
  // wrong one is only reported: older tools' files and hand edits often get it wrong.
  bool sumRight = true;
  uint16_t sumWanted = 0;
  uint8_t sumDigits = 2;
  std::string_view sumFound;  // into the line read, valid while it is
};

inline constexpr char kDigits[] = "0123456789ABCDEF";

// The two upper-case digits of every byte value, "00" to "FF", for writers that put a byte per
// copy instead of a digit at a time.
inline constexpr std::array<char, 512> kPairs = [] {
  std::array<char, 512> t{};
  for (int v = 0; v < 256; ++v) {
    t[2 * v] = kDigits[v >> 4];
    t[2 * v + 1] = kDigits[v & 15];
  }
  return t;
}();

inline char* PutPair(char* out, uint32_t v) {
  std::memcpy(out, kPairs.data() + 2 * (v & 0xFF), 2);
  return out + 2;
}

// Value of a hex digit, -1 for any other character. Other tools write lower-case digits, and
// the loader takes them.
inline constexpr std::array<int8_t, 256> kValue = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    t['A' + c] = static_cast<int8_t>(10 + c);
    t['a' + c] = static_cast<int8_t>(10 + c);
  }
  return t;
}();

inline int Value(char c) { return kValue[static_cast<uint8_t>(c)]; }

// The number in the n hex digits at s[at]; false when s is too short or a character is no digit.
inline bool Number(std::string_view s, std::size_t at, std::size_t n, uint32_t& value) {
  if (at > s.size() || s.size() - at < n) return false;
  uint32_t v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    const int d = Value(s[i]);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  value = v;
  return true;
}

#if defined(__SSE2__)
// The 16 hex digits at p as 8 bytes at out; false when one of them is no hex digit.
inline bool Hex16(const char* p, uint8_t* out) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // d is a digit's value, l + 10 a letter's (setting bit 5 makes letters lower case and leaves
  // digits as they are); each is at most 9 or 5 only for its own kind, counted without sign,
  // and the smaller of d and l + 10 is the value of whichever the character is.
  const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i l = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i zero = _mm_setzero_si128();
  const __m128i ok = _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(d, _mm_set1_epi8(9)), zero),
                                  _mm_cmpeq_epi8(_mm_subs_epu8(l, _mm_set1_epi8(5)), zero));
  if (_mm_movemask_epi8(ok) != 0xFFFF) return false;
  const __m128i v = _mm_min_epu8(d, _mm_add_epi8(l, _mm_set1_epi8(10)));
  // Each 16-bit lane holds a pair, its first digit low: first << 4 | second.
  const __m128i pairs =
      _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 4), _mm_set1_epi16(0xF0)), _mm_srli_epi16(v, 8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pairs, pairs));
  return true;
}
#endif

#if defined(R40_AVX2_RUNS)
// Whether the processor has AVX2, asked once at start; false until then, which only means the
// narrower loops (tests turn it off to compare them).
inline bool useAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// The 32 * blocks hex digits at p as 16 * blocks bytes at out, as Hex16 gives them; false when one
// of them is no hex digit.
__attribute__((target("avx2"))) inline bool HexBlocks(const char* p, std::size_t blocks, uint8_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  for (std::size_t b = 0; b < blocks; ++b, p += 32, out += 16) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i d = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
    const __m256i l = _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i ok = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_subs_epu8(d, _mm256_set1_epi8(9)), zero),
                                       _mm256_cmpeq_epi8(_mm256_subs_epu8(l, _mm256_set1_epi8(5)), zero));
    if (_mm256_movemask_epi8(ok) != -1) return false;
    const __m256i v = _mm256_min_epu8(d, _mm256_add_epi8(l, _mm256_set1_epi8(10)));
    const __m256i pairs = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(v, 4), _mm256_set1_epi16(0xF0)),
                                          _mm256_srli_epi16(v, 8));
    // The pack works within each half: the first 8 bytes of each half are the ones wanted.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(pairs, pairs), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  }
  return true;
}
#endif

// The data field: count bytes from the 2 * count digits at s[at], checked and converted in one
// pass; false when the field is cut short or holds a character that is no digit.
inline bool DataBytes(std::string_view s, std::size_t at, Record& r) {
  const auto n = static_cast<std::size_t>(r.count);
  if (n > kMaxBytes || at > s.size() || s.size() - at < 2 * n) return false;
  const char* p = s.data() + at;
  std::size_t i = 0;
#if defined(R40_AVX2_RUNS)
  if (useAvx2 && n >= 16) {
    if (!HexBlocks(p, n / 16, r.bytes.data())) return false;
    i = n / 16 * 16;
  }
#endif
#if defined(__SSE2__)
  // Eight bytes at a time: the loader spends most of a load here.
  for (; i + 8 <= n; i += 8)
    if (!Hex16(p + 2 * i, r.bytes.data() + i)) return false;
#endif
  for (; i < n; ++i) {
    const int hi = Value(p[2 * i]), lo = Value(p[2 * i + 1]);
    if ((hi | lo) < 0) return false;
    r.bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

// The checksum of digits digits at s[at], compared with wanted; the verdict goes into r.
inline void CheckSum(std::string_view s, std::size_t at, std::size_t digits, uint32_t wanted, Record& r) {
  r.sumWanted = static_cast<uint16_t>(wanted);
  r.sumDigits = static_cast<uint8_t>(digits);
  r.sumFound = at < s.size() ? s.substr(at, digits) : std::string_view();
  uint32_t found = 0;
  r.sumRight = Number(s, at, digits, found) && found == wanted;
}

// Upper-case hex digits, as every written record has them.
inline void Put2(std::string& out, uint32_t v) {
  out += kDigits[(v >> 4) & 15];
  out += kDigits[v & 15];
}
inline void Put4(std::string& out, uint32_t v) {
  Put2(out, v >> 8);
  Put2(out, v);
}

inline uint32_t ByteSum(const uint8_t* p, std::size_t n) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}
// Sum of the values of the hex digits of a text (Tektronix checks nibbles, not bytes).
inline uint32_t DigitSum(std::string_view digits) {
  uint32_t sum = 0;
  for (char c : digits) sum += static_cast<uint32_t>(Value(c) < 0 ? 0 : Value(c));
  return sum;
}
// Motorola: the one's complement of the low byte of the sum.
inline uint8_t OnesComplement(uint32_t sum) { return static_cast<uint8_t>(~sum & 0xFF); }
// Intel: the two's complement of the low byte of the sum.
inline uint8_t TwosComplement(uint32_t sum) { return static_cast<uint8_t>(-sum & 0xFF); }

}  // namespace files::hexrecord
