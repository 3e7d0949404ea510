// The hex editor's search text and the search over the cells, apart from the screen.
#include "hexedit/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace {

using hexedit::FindPattern;
using hexedit::ParsePattern;
using hexedit::PatternError;

TEST(SearchPattern, TypedSearches) {
  struct Case {
    const char* typed;  // UTF-8, as the field holds it in code page 437
    uint8_t width;
    std::vector<uint8_t> cells;
    PatternError error;
  } cases[] = {
      {"A5 5A", 2, {0xA5, 0x5A}, PatternError::None},
      {"a55a", 2, {0xA5, 0x5A}, PatternError::None},
      {"  a5   5A  ", 2, {0xA5, 0x5A}, PatternError::None},
      {"A 55A", 2, {}, PatternError::BadHex},  // half a byte
      {"A5G0", 2, {}, PatternError::BadHex},
      {"\"Hej\"", 2, {'H', 'e', 'j'}, PatternError::None},
      {"\"hej\"", 2, {'h', 'e', 'j'}, PatternError::None},      // case counts
      {"\"Åå ö\"", 2, {0x8F, 0x86, ' ', 0x94}, PatternError::None},  // as the cells hold them
      {"\"A5 5A\"", 2, {'A', '5', ' ', '5', 'A'}, PatternError::None},
      {"\"Hej", 2, {}, PatternError::BadHex},  // no end quote
      {"\"\"", 2, {}, PatternError::Empty},
      {"   ", 2, {}, PatternError::Empty},
      {"A 5 0f", 1, {0xA, 0x5, 0x0, 0xF}, PatternError::None},  // one digit per 4-bit cell
      {"A5X", 1, {}, PatternError::BadHex},
      {"\"Hej\"", 1, {}, PatternError::TextOnNibbles},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto p = ParsePattern(platform::Utf8ToCp437(c.typed), c.width);
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(p.cells, c.cells);
  }
}

TEST(SearchPattern, ForwardFromTheCellAfterTheCursorThenFromTheStart) {
  // Matches of 1 2 at 3 and 9; 1 2 is cut off at the end.
  const std::vector<uint8_t> cells = {0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 2, 0, 1};
  const std::vector<uint8_t> pattern = {1, 2};
  struct Case {
    uint32_t from;
    bool found, wrapped;
    uint32_t address;
  } cases[] = {
      {0, true, false, 3},
      {3, true, false, 3},
      {4, true, false, 9},
      {10, true, true, 3},  // past the last match: from the first cell on
      {13, true, true, 3},  // from beyond the last cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const auto hit = FindPattern(cells, pattern, c.from);
    EXPECT_EQ(hit.found, c.found);
    EXPECT_EQ(hit.wrapped, c.wrapped);
    EXPECT_EQ(hit.address, c.address);
  }

  // The only match under the cursor is found again after going round.
  const std::vector<uint8_t> one = {7, 1, 2, 7};
  auto hit = FindPattern(one, pattern, 2);
  EXPECT_TRUE(hit.found && hit.wrapped);
  EXPECT_EQ(hit.address, 1u);

  EXPECT_FALSE(FindPattern(cells, std::vector<uint8_t>{2, 1}, 0).found);
  EXPECT_FALSE(FindPattern(one, std::vector<uint8_t>{7, 1, 2, 7, 7}, 0).found);  // longer than the image
  EXPECT_FALSE(FindPattern(one, std::vector<uint8_t>{}, 0).found);
}

}  // namespace
