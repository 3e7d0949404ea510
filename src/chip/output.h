// A command's output as a terminal would show it: progress drawn with carriage returns and
// erased with ESC [ K stands as its last state, not as the bytes that drew it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace chip {

// The lines of output (host text) as they would stand on a terminal: a line feed starts a new
// line, a carriage return goes back to its start, backspace one character back, a tab to the
// next multiple of 8 (at most the last column), ESC [ K erases to the end of the line (1 K to
// its start, 2 K all of it); other escape sequences and control characters are dropped.
// Trailing blanks are cut. A line holds at most maxColumns characters (more are dropped, as
// on a terminal that does not wrap).
std::vector<std::string> TerminalLines(std::string_view output, std::size_t maxColumns = 200);

}  // namespace chip
