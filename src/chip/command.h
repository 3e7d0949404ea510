// Programmer command lines as the environment gives them: split into arguments here, never by
// a shell, with {file} and {device} replaced inside the arguments that hold them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chip {

struct [[nodiscard]] Split {
  std::vector<std::string> args;
  std::string error;  // empty when the line was split
};

// Blanks and tabs separate arguments; '...' keeps everything as it stands, "..." keeps all but
// \" and \\, a backslash outside quotes keeps the next character. An unclosed quote is an error.
Split SplitCommand(std::string_view line);

// Each {file} and {device} replaced by the value, which stays inside its one argument whatever
// it holds (blanks, quotes, ";", "$(...)").
std::vector<std::string> Substitute(const std::vector<std::string>& args, std::string_view file,
                                    std::string_view device);

// True when some argument holds the placeholder.
bool Mentions(const std::vector<std::string>& args, std::string_view placeholder);

}  // namespace chip
