// Code page 437 texts: the conversion table, bounded text fields and a compile-time literal.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Unicode code point of every code page 437 byte (0x00 shown as a blank).
constexpr char32_t kCp437Table[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// The byte for a code point; control codes 0..31 map to themselves so literals can hold them.
constexpr std::optional<uint8_t> Cp437FromUnicode(char32_t cp) {
  if (cp < 0x20) return static_cast<uint8_t>(cp);
  if (cp < 0x7F) return static_cast<uint8_t>(cp);
  for (int i = 0x7F; i < 256; ++i)
    if (kCp437Table[i] == cp) return static_cast<uint8_t>(i);
  for (int i = 1; i < 0x20; ++i)
    if (kCp437Table[i] == cp) return static_cast<uint8_t>(i);
  return std::nullopt;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Invalid bytes yield U+FFFD.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  return cp;
}

template <std::size_t N>
struct Cp437Literal {
  char bytes[N]{};
  std::size_t length = 0;
  consteval Cp437Literal(const char (&utf8)[N]) {
    std::string_view s(utf8, N - 1);
    std::size_t i = 0;
    while (i < s.size()) {
      auto b = Cp437FromUnicode(DecodeUtf8(s, i));
      if (!b) throw "character has no code page 437 form";
      bytes[length++] = static_cast<char>(*b);
    }
  }
  constexpr std::string_view view() const { return {bytes, length}; }
};

// "Lämna"_cp: the code page 437 bytes of a UTF-8 source literal, made at compile time.
template <Cp437Literal L>
constexpr std::string_view operator""_cp() {
  return L.view();
}

std::string Cp437ToUtf8(std::string_view cp437);
// The UTF-8 form of one code page 437 byte, appended to out.
void AppendUtf8(std::string& out, uint8_t cp437);
// UTF-8 to code page 437; characters without a code page 437 form become '?'.
std::string Utf8ToCp437(std::string_view utf8);
// A host (UTF-8) name in code page 437, exactly: nothing when it holds invalid UTF-8, a control
// character or a character without a printable code page 437 form. Cp437ToUtf8 gives it back.
std::optional<std::string> HostToCp437(std::string_view utf8);
// Host text (UTF-8) fit to show on a terminal: control characters become their code page 437
// signs (ESC shows as "←"), C1 controls and bytes that are not UTF-8 become U+FFFD; the rest stays.
std::string VisibleHostText(std::string_view utf8);

// A text field with a maximum length: every assignment cuts a longer value to N, as the field
// is specified to; where a value must never be cut, check it before.
template <std::size_t N>
class CutText;

// The longest host path (PATH_MAX less its terminating zero). A field that may hold a host path
// (a setup folder, a name built on it, a start file given on the command line) keeps this much;
// DOS paths a user types or browses keep their 79 characters wherever they are checked.
inline constexpr std::size_t kMaxHostPath = 4095;
using PathText = CutText<kMaxHostPath>;

template <std::size_t N>
class CutText {
 public:
  CutText() = default;
  CutText(std::string_view v) : s_(v.substr(0, std::min(v.size(), N))) {}
  CutText(const std::string& v) : CutText(std::string_view(v)) {}
  CutText(const char* v) : CutText(std::string_view(v)) {}
  CutText& operator=(std::string_view v) {
    s_.assign(v.substr(0, std::min(v.size(), N)));
    return *this;
  }
  CutText& operator=(const std::string& v) { return *this = std::string_view(v); }
  CutText& operator=(const char* v) { return *this = std::string_view(v); }
  operator std::string_view() const { return s_; }
  const std::string& str() const { return s_; }
  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  char operator[](std::size_t i) const { return s_[i]; }
  static constexpr std::size_t capacity() { return N; }
  friend bool operator==(const CutText& a, std::string_view b) { return a.s_ == b; }
  friend std::string operator+(const CutText& a, std::string_view b) { return a.s_ + std::string(b); }
  friend std::string operator+(std::string_view a, const CutText& b) { return std::string(a) + b.s_; }

 private:
  std::string s_;
};

}  // namespace platform

using platform::operator""_cp;
