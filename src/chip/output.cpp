#include "chip/output.h"

#include <algorithm>

namespace chip {

namespace {

// One character cell: a UTF-8 sequence, or one byte that starts none.
std::size_t CellLength(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const std::size_t n = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (n == 1 || i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// The end of the escape sequence that starts at s[i] (ESC): CSI, OSC and string sequences, or
// ESC with intermediates and a final byte. An unfinished one runs to the end.
std::size_t EscapeEnd(std::string_view s, std::size_t i, char& final, std::string_view& params) {
  final = 0;
  params = {};
  std::size_t j = i + 1;
  if (j >= s.size()) return s.size();
  const char kind = s[j];
  if (kind == '[') {
    const std::size_t p = ++j;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x3F) ++j;
    params = s.substr(p, j - p);
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x2F) ++j;
    if (j >= s.size()) return s.size();
    final = s[j];
    return j + 1;
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    // Ends with BEL or ESC \.
    for (++j; j < s.size(); ++j) {
      if (s[j] == '\a') return j + 1;
      if (s[j] == '\x1B' && j + 1 < s.size() && s[j + 1] == '\\') return j + 2;
    }
    return s.size();
  }
  while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x2F) ++j;
  return std::min(j + 1, s.size());
}

struct Line {
  std::vector<std::string> cells;
  std::size_t col = 0;
  void put(std::string cell, std::size_t max) {
    if (col >= max) return;
    if (cells.size() < col) cells.resize(col, " ");
    if (col < cells.size())
      cells[col] = std::move(cell);
    else
      cells.push_back(std::move(cell));
    ++col;
  }
  std::string text() const {
    std::string t;
    for (const std::string& c : cells) t += c;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
};

}  // namespace

std::vector<std::string> TerminalLines(std::string_view s, std::size_t maxColumns) {
  std::vector<std::string> lines;
  Line line;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\n') {
      lines.push_back(line.text());
      line = {};
      ++i;
    } else if (c == '\r') {
      line.col = 0;
      ++i;
    } else if (c == '\b') {
      if (line.col > 0) --line.col;
      ++i;
    } else if (c == '\t') {
      // To the next stop, at most the last column, as a terminal's right margin holds it.
      line.col = std::min((line.col / 8 + 1) * 8, maxColumns > 0 ? maxColumns - 1 : 0);
      ++i;
    } else if (c == '\x1B') {
      char final = 0;
      std::string_view params;
      const std::size_t end = EscapeEnd(s, i, final, params);
      if (final == 'K') {
        const std::size_t at = std::min(line.col, line.cells.size());
        if (params.empty() || params == "0") {
          line.cells.resize(at);
        } else if (params == "1") {
          std::fill(line.cells.begin(), line.cells.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, line.cells.size())), " ");
        } else if (params == "2") {
          std::fill(line.cells.begin(), line.cells.end(), " ");
        }
      }
      i = end;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      ++i;  // other control characters show nothing
    } else {
      const std::size_t n = CellLength(s, i);
      line.put(std::string(s.substr(i, n)), maxColumns);
      i += n;
    }
  }
  if (!line.cells.empty()) lines.push_back(line.text());
  return lines;
}

}  // namespace chip
