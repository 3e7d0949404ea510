// Text, number and date formatting. Texts are code page 437; results are new strings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

std::string Hex2(uint8_t v);
std::string Hex4(uint16_t v);
std::string Hex8(uint16_t high, uint16_t low);
std::string Bin8(uint8_t v);
// Lays value into a picture mask of '#' and '@' digit positions and at most one '.'.
std::string FormatNumber(std::string_view mask, double value);
std::string RepeatChar(char c, int count);
std::string PadRight(std::string_view text, int width);
std::string PadLeft(std::string_view text, int width);
std::string TrimText(std::string_view text);
// The number a typed or read text of decimal digits gives, blanks around it ignored; a value
// above cap gives cap. False for an empty text or one with any other character.
bool DecimalValue(std::string_view text, uint32_t cap, uint32_t& value);
std::string CenterText(std::string_view text, int width);
std::string EnsureBackslash(std::string_view path);
// The folder part of a DOS or host path, its separator (or the drive's colon) included; empty
// when it has none.
std::string FolderPart(std::string_view path);
uint8_t UpperChar(uint8_t c);
std::string UpperText(std::string_view text);
// The forms of today's date.
enum class DateForm : uint8_t {
  Long,  // "05 Maj 2016": the configuration file's header
  Iso,   // "2016-05-05": every date stamp
  Year,  // "2016"
};
std::string DateText(DateForm form);
std::string FitText(std::string_view text, int width);

}  // namespace base
