// Inside the prom module: raw cell access and the checked read and write that report whether
// they got through, so multi-cell operations can stop after the first reported failure.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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

// ReadValues; how many cells it read before the address limit.
std::size_t ReadSome(uint16_t address, std::span<uint8_t> out);
// WRITE_DEC; false when no cell or not every cell was written (each cause already reported).
bool WriteCells(uint16_t address, std::string_view text, int count);
// The hex digits that show values in cells of the current width.
std::string CellDigits(std::span<const uint8_t> values);
bool FillRange(uint16_t start, uint16_t end, uint8_t value);

}  // namespace prom::detail
