// Inside the prom module: raw cell access and the checked read and write that report whether
// they got through, so multi-cell operations can stop after the first reported failure.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "prom/prom.h"

namespace prom::detail {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Value of an upper-case hex digit, -1 for any other character.
inline constexpr std::array<int8_t, 256> kDigitValue = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<int8_t>(c);
  for (int c = 0; c < 6; ++c) t['A' + c] = static_cast<int8_t>(10 + c);
  return t;
}();

inline int DigitValue(char c) { return kDigitValue[static_cast<uint8_t>(c)]; }

// The cell at address, or nullptr when it lies beyond the image.
inline uint8_t* Cell(State& s, uint16_t address) {
  if (address > s.PromEnd || address >= s.cells.size()) return nullptr;
  return s.cells.data() + address;
}

// True when every address from 0 to last has its cell (Cell gives none of them nullptr).
inline bool InImage(const State& s, uint16_t last) {
  return last <= s.PromEnd && last < s.cells.size();
}

// READ_DEC into text; false when it stopped at the address limit (after the warning).
bool ReadCells(uint16_t address, int count, std::string& text);
// WRITE_DEC; false when no cell or not every cell was written (each cause already reported).
bool WriteCells(uint16_t address, std::string_view text, int count);
// The cell text that stores value in one cell of the current width.
std::string CellText(uint8_t value);
bool FillRange(uint16_t start, uint16_t end, std::string_view value);

}  // namespace prom::detail
