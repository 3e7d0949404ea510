// The hex editor's search: what a typed search asks for, and where it lies in the cells.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace hexedit {

enum class PatternError : uint8_t {
  None,
  Empty,         // nothing typed
  BadHex,        // not hex digits (with 8-bit cells: not whole bytes), or a text without its end quote
  TextOnNibbles, // a quoted text for an image of 4-bit cells
};

struct Pattern {
  std::vector<uint8_t> cells;  // cell values to find, in order
  PatternError error = PatternError::None;
};

// typed: code page 437 as entered. With 8-bit cells "A5 5A" and "a55a" are bytes (each group
// between blanks whole bytes) and "\"text\"" the bytes of the text between the quotes; with
// 4-bit cells every hex digit is one cell and blanks are passed over.
Pattern ParsePattern(std::string_view typed, uint8_t width);

struct Hit {
  bool found = false;
  bool wrapped = false;  // found only past the end of the image, from its first cell on
  uint32_t address = 0;  // first cell of the match
};

// The first match starting at from or later; else the first starting before from. A match
// never runs past the last cell.
Hit FindPattern(std::span<const uint8_t> cells, std::span<const uint8_t> pattern, uint32_t from);

}  // namespace hexedit
