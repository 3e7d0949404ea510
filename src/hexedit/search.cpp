#include "hexedit/search.h"

#include <algorithm>
#include <functional>

namespace hexedit {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

Pattern Refused(PatternError e) {
  Pattern p;
  p.error = e;
  return p;
}

}  // namespace

Pattern ParsePattern(std::string_view typed, uint8_t width) {
  typed = Trim(typed);
  if (typed.empty()) return Refused(PatternError::Empty);
  Pattern p;
  if (typed.front() == '"') {
    if (width != 2) return Refused(PatternError::TextOnNibbles);
    if (typed.size() < 2 || typed.back() != '"') return Refused(PatternError::BadHex);
    const std::string_view inner = typed.substr(1, typed.size() - 2);
    if (inner.empty()) return Refused(PatternError::Empty);
    p.cells.assign(inner.begin(), inner.end());
    return p;
  }
  // Groups between blanks; with 8-bit cells a group of an odd length is half a byte.
  std::size_t at = 0;
  while (at < typed.size()) {
    if (typed[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = typed.find(' ', at);
    if (end == std::string_view::npos) end = typed.size();
    const std::string_view group = typed.substr(at, end - at);
    if (width == 2 && group.size() % 2 != 0) return Refused(PatternError::BadHex);
    for (std::size_t i = 0; i < group.size(); i += width) {
      const int hi = width == 2 ? HexValue(group[i]) : 0;
      const int lo = HexValue(group[i + width - 1]);
      if (hi < 0 || lo < 0) return Refused(PatternError::BadHex);
      p.cells.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    at = end;
  }
  return p;
}

Hit FindPattern(std::span<const uint8_t> cells, std::span<const uint8_t> pattern, uint32_t from) {
  Hit hit;
  if (pattern.empty() || pattern.size() > cells.size()) return hit;
  from = std::min<uint32_t>(from, static_cast<uint32_t>(cells.size()));
  const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
  auto after = std::search(cells.begin() + from, cells.end(), searcher);
  if (after != cells.end()) {
    hit.found = true;
    hit.address = static_cast<uint32_t>(after - cells.begin());
    return hit;
  }
  // Matches that start before from: the run up to from plus what such a match can reach.
  const std::size_t reach = std::min(cells.size(), std::size_t{from} + pattern.size() - 1);
  const auto stop = cells.begin() + static_cast<std::ptrdiff_t>(reach);
  auto before = std::search(cells.begin(), stop, searcher);
  if (before != stop) {
    hit.found = hit.wrapped = true;
    hit.address = static_cast<uint32_t>(before - cells.begin());
  }
  return hit;
}

}  // namespace hexedit
