// libFuzzer target: any bytes as a DOS name, wildcard mask and path (split at the first two line
// ends). Names and masks are matched as DOS does; a path on a drive never leads out of the
// drive's folder, whatever its "..", separators or drive letter.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/host.h"
#include "scratch.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

std::string_view Field(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  std::string_view f = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Drive C: is a folder with one subfolder, D: a folder of its own; other letters have none.
  static const std::string drive = [] {
    const std::string c = fuzz::ScratchFolder() + "/c";
    mkdir(c.c_str(), 0755);
    mkdir((c + "/PROM").c_str(), 0755);
    mkdir((fuzz::ScratchFolder() + "/d").c_str(), 0755);
    return c;
  }();
  auto& env = platform::state().env;
  env["VELK_C"] = drive;
  env["VELK_D"] = fuzz::ScratchFolder() + "/d";
  platform::fileState() = {};

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view name = Field(rest);
  const std::string_view mask = Field(rest);
  const std::string_view path = rest;
  std::string_view trimmed = path;  // blanks around a path do not count
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);

  const std::string upper = platform::DosUpper(name);
  if (platform::DosUpper(upper) != upper) std::abort();
  if (platform::Fits83(name)) {
    if (name.size() > 12) std::abort();
    if (!platform::MatchesMask(name, "*.*")) std::abort();
    if (!platform::MatchesMask(name, upper)) std::abort();
  }
  platform::MatchesMask(name, mask);

  std::string host;
  if (platform::MapPath(path, host) == platform::kIoOk && !trimmed.empty() && trimmed[0] != '/') {
    const bool onD = trimmed.size() >= 2 && trimmed[1] == ':' && platform::DosUpper(trimmed[0]) == 'D';
    const std::string root = onD ? env["VELK_D"] : drive;
    if (host.compare(0, root.size(), root) != 0 || (host.size() > root.size() && host[root.size()] != '/'))
      std::abort();
  }
  (void)platform::SetCurrentFolder(path);  // a path that is no folder changes nothing
  if (platform::MapPath("X", host) == platform::kIoOk) {
    const std::string root = platform::CurrentDrive() == 'D' ? env["VELK_D"] : drive;
    if (host.compare(0, root.size(), root) != 0) std::abort();
  }
  return 0;
}
