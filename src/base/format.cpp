#include "base/format.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/host.h"
#include "platform/text.h"

namespace base {

namespace {

// Texts are Pascal-sized: no padding ever grows a text past this.
constexpr int kMaxText = 255;

constexpr char kHexDigits[] = "0123456789ABCDEF";

int Bounded(int width) { return width < 0 ? 0 : width > kMaxText ? kMaxText : width; }

bool IsDigitPosition(char c) { return c == '#' || c == '@'; }

// Code page 437 upper-case table for 129..167; 0 means "unchanged".
constexpr std::array<uint8_t, 256> kUpper = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 'A');
  t[129] = 154;  // ü Ü
  t[130] = 144;  // é É
  t[131] = 'A';  // â
  t[132] = 142;  // ä Ä
  t[133] = 'A';  // à
  t[134] = 143;  // å Å
  t[135] = 128;  // ç Ç
  t[136] = t[137] = t[138] = 'E';  // ê ë è
  t[139] = t[140] = t[141] = 'I';  // ï î ì
  t[145] = 146;  // æ Æ
  t[147] = 'O';  // ô
  t[148] = 153;  // ö Ö
  t[149] = 'O';  // ò
  t[150] = t[151] = 'U';  // û ù
  t[152] = 'Y';  // ÿ
  t[160] = 'A';  // á
  t[161] = 'I';  // í
  t[162] = 'O';  // ó
  t[163] = 'U';  // ú
  t[164] = 165;  // ñ Ñ
  t[166] = 'A';  // ª
  t[167] = 'O';  // º
  return t;
}();

constexpr std::string_view kMonths[12] = {"Januari", "Februari", "Mars",      "April",
                                          "Maj",     "Juni",     "Juli",      "Augusti",
                                          "September", "Oktober", "November", "December"};

}  // namespace

std::string Hex2(uint8_t v) { return {kHexDigits[v >> 4], kHexDigits[v & 15]}; }

std::string Hex4(uint16_t v) { return Hex2(static_cast<uint8_t>(v >> 8)) + Hex2(static_cast<uint8_t>(v)); }

std::string Hex8(uint16_t high, uint16_t low) { return Hex4(high) + Hex4(low); }

std::string Bin8(uint8_t v) {
  std::string s(8, '0');
  for (int i = 0; i < 8; ++i)
    if (v & (0x80 >> i)) s[static_cast<std::size_t>(i)] = '1';
  return s;
}

std::string FormatNumber(std::string_view mask, double value) {
  std::string out(mask);
  const std::size_t point = mask.find('.');
  const std::size_t intEnd = point == std::string_view::npos ? mask.size() : point;
  int intPositions = 0, decimals = 0;
  bool zeroFill = false;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (!IsDigitPosition(mask[i])) continue;
    if (i < intEnd) {
      ++intPositions;
      zeroFill = zeroFill || mask[i] == '@';
    } else {
      ++decimals;
    }
  }
  auto overflow = [&] {
    for (char& c : out)
      if (IsDigitPosition(c)) c = '*';
    return out;
  };
  if (!std::isfinite(value) || decimals > 18) return overflow();

  uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // The nudge keeps decimal halves such as 0.125 or 160.01245 that binary cannot hold exactly
  // rounding away from zero.
  double scaled = std::fabs(value) * static_cast<double>(scale);
  double rounded = std::floor(scaled + 0.5 + scaled * 1e-12);
  if (rounded >= 1e19) return overflow();
  const uint64_t all = static_cast<uint64_t>(rounded);
  const uint64_t intPart = all / scale;
  uint64_t fracPart = all % scale;
  const bool negative = value < 0 && all != 0;  // no "-0.0"

  std::string intDigits = std::to_string(intPart);
  if (intPart == 0 && intPositions == 0) intDigits.clear();
  const int needed = static_cast<int>(intDigits.size()) + (negative ? 1 : 0);
  if (needed > intPositions) return overflow();

  // Integer positions from the right: digits, then the minus sign or fill.
  int k = static_cast<int>(intDigits.size());
  bool signDone = !negative;
  int remaining = intPositions;
  for (std::size_t i = intEnd; i-- > 0;) {
    if (!IsDigitPosition(mask[i])) continue;
    --remaining;
    if (k > 0) {
      out[i] = intDigits[static_cast<std::size_t>(--k)];
    } else if (!signDone && (!zeroFill || remaining == 0)) {
      // Blank fill puts the sign against the digits, zero fill in front of the zeros.
      out[i] = '-';
      signDone = true;
    } else {
      out[i] = mask[i] == '@' ? '0' : ' ';
    }
  }
  // Decimal positions from the right.
  for (std::size_t i = mask.size(); i-- > intEnd;) {
    if (!IsDigitPosition(mask[i])) continue;
    out[i] = static_cast<char>('0' + fracPart % 10);
    fracPart /= 10;
  }
  return out;
}

std::string RepeatChar(char c, int count) { return std::string(static_cast<std::size_t>(Bounded(count)), c); }

std::string PadRight(std::string_view text, int width) {
  std::string s(text);
  const auto w = static_cast<std::size_t>(Bounded(width));
  if (s.size() < w) s.append(w - s.size(), ' ');
  return s;
}

std::string PadLeft(std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(Bounded(width));
  if (text.size() >= w) return std::string(text);
  return std::string(w - text.size(), ' ') + std::string(text);
}

std::string TrimText(std::string_view text) {
  auto blank = [](char c) { return static_cast<uint8_t>(c) <= 32; };
  std::size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool DecimalValue(std::string_view text, uint32_t cap, uint32_t& value) {
  const std::string t = TrimText(text);
  if (t.empty()) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(c - '0'), cap);
  }
  value = static_cast<uint32_t>(v);
  return true;
}

std::string CenterText(std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(Bounded(width));
  if (text.size() >= w) return std::string(text);
  const std::size_t left = (w - text.size()) / 2;
  return PadRight(std::string(left, ' ') + std::string(text), static_cast<int>(w));
}

std::string FolderPart(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string EnsureBackslash(std::string_view path) {
  std::string s(path);
  if (!s.empty() && s.back() != '\\' && s.back() != ':') s += '\\';
  return s;
}

uint8_t UpperChar(uint8_t c) { return kUpper[c] ? kUpper[c] : c; }

std::string UpperText(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(UpperChar(static_cast<uint8_t>(c)));
  return s;
}

std::string DateText(DateForm form) {
  const platform::Date d = platform::Today();
  std::string s;
  switch (form) {
    case DateForm::Long: {
      const std::string_view month = d.month >= 1 && d.month <= 12 ? kMonths[d.month - 1] : "";
      s = FormatNumber("@@", d.day) + " " + std::string(month) + " " + FormatNumber("@@@@", d.year);
      break;
    }
    case DateForm::Iso:
      s = FormatNumber("@@@@", d.year) + "-" + FormatNumber("@@", d.month) + "-" + FormatNumber("@@", d.day);
      break;
    case DateForm::Year:
      s = FormatNumber("@@@@", d.year);
      break;
  }
  return s.substr(0, 18);
}

std::string FitText(std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(Bounded(width));
  return PadRight(text.substr(0, std::min(text.size(), w)), static_cast<int>(w));
}

}  // namespace base
