// libFuzzer target: a programmer command line as the environment gives it, split into arguments
// without a shell, and its {file} and {device} replaced. The input is the line, a NUL, the file
// name and, after a second NUL, the device name. A line that splits must split the same again
// once its arguments are quoted back; a replacement keeps the arguments apart, leaves an
// argument without a placeholder as it is, and puts a value in whole, never read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chip/command.h"

namespace {

// Each argument in '...', a ' in it as '\'' : what SplitCommand reads back as the argument.
std::string Quoted(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (const char c : a) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  auto take = [&rest] {
    const std::size_t end = rest.find('\0');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
  };
  const std::string_view line = take(), file = take(), device = take();

  const chip::Split split = chip::SplitCommand(line);
  if (!split.error.empty()) {
    if (!split.args.empty()) std::abort();
    return 0;
  }
  if (split.args.empty()) std::abort();
  const chip::Split again = chip::SplitCommand(Quoted(split.args));
  if (!again.error.empty() || again.args != split.args) std::abort();

  const std::vector<std::string> out = chip::Substitute(split.args, file, device);
  if (out.size() != split.args.size()) std::abort();
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::string& a = split.args[i];
    if (a.find('{') == std::string::npos && out[i] != a) std::abort();
    if (a == "{file}" && out[i] != file) std::abort();
    if (a == "{device}" && out[i] != device) std::abort();
    if (a == "{file}{device}" && out[i] != std::string(file) + std::string(device)) std::abort();
  }
  return 0;
}
