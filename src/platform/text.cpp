#include "platform/text.h"

namespace platform {

void AppendUtf8(std::string& out, uint8_t cp437) {
  const char32_t cp = kCp437Table[cp437];
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (unsigned char b : cp437) AppendUtf8(out, b);
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = Cp437FromUnicode(DecodeUtf8(utf8, i));
    out += b ? static_cast<char>(*b) : '?';
  }
  return out;
}

std::optional<std::string> HostToCp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = DecodeUtf8(utf8, i);
    if (cp < 0x20 || cp == 0xFFFD) return std::nullopt;
    auto b = Cp437FromUnicode(cp);
    if (!b || *b < 0x20) return std::nullopt;
    out += static_cast<char>(*b);
  }
  // Overlong and other malformed sequences decode to something, but would not come back.
  if (Cp437ToUtf8(out) != utf8) return std::nullopt;
  return out;
}

std::string VisibleHostText(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const char32_t cp = DecodeUtf8(utf8, i);
    if (cp < 0x20 || cp == 0x7F)
      out += Cp437ToUtf8(std::string(1, static_cast<char>(cp)));
    else if (cp == 0xFFFD || (cp >= 0x80 && cp < 0xA0))
      out += "\xEF\xBF\xBD";
    else
      out.append(utf8, start, i - start);
  }
  return out;
}

}  // namespace platform
