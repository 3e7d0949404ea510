// libFuzzer target: any bytes as a binary file, imported into a PROM of one of the sizes the
// program offers (chosen by the first byte). Every byte is stored or counted as left out, a cell
// never holds more than its width, and no file stays open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/importexport.h"
#include "platform/files.h"
#include "platform/host.h"
#include "terminal/headless.h"
#include "prom/prom.h"
#include "scratch.h"
#include "support/reset.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static terminal::HeadlessHost host;
  static const struct {
    const char* end;
    uint8_t width;
  } sizes[] = {{"00FF", 1}, {"07FF", 1}, {"00FF", 2}, {"1FFF", 2}, {"FFFF", 2}};
  platform::SetHost(&host);
  testing_support::ResetAll();
  const auto& z = sizes[size ? data[0] % 5 : 3];
  prom::MAKE_PROM(z.end, z.width, "FF", true);
  const std::string path = fuzz::ScratchFolder() + "/IN.BIN";
  fuzz::WriteFile(path, data, size);
  uint32_t stored = 0;
  uint64_t leftOut = 0;
  platform::IoCode code = platform::kIoOk;
  try {
    code = codec::ReadBinaryFile(path, stored, leftOut);
  } catch (const terminal::HarnessStop&) {
    std::abort();
  }
  if (platform::OpenFileCount() != 0) std::abort();
  if (code != platform::kIoOk) return 0;
  const uint32_t cells = prom::state().PromEnd + 1u;
  if (stored > cells || stored + leftOut != size) std::abort();
  const int width = prom::state().CellWidth;
  for (uint32_t a = 0; a < stored; a += 97) {
    const std::string digits = prom::READ_DEC(static_cast<uint16_t>(a), width);
    if (digits.size() != static_cast<std::size_t>(width)) std::abort();
  }
  return 0;
}
