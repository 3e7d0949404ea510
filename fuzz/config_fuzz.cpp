// libFuzzer target: any bytes as the configuration file, R40.CFG or (when the first byte is odd
// and no R40.CFG exists) the shared VELK.CFG, read as at start-up. The reader must come back
// without a crash and with no file left open, and what it took must survive being written and
// read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/settings.h"
#include "platform/files.h"
#include "platform/host.h"
#include "terminal/headless.h"
#include "scratch.h"
#include "setup/config.h"
#include "setup/setup.h"
#include "support/reset.h"
#include "ui/state.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static terminal::HeadlessHost host;
  platform::SetHost(&host);
  testing_support::ResetAll();
  const std::string& folder = fuzz::ScratchFolder();
  platform::state().env["VELK"] = folder;
  const bool common = size > 0 && (data[0] & 1);
  unlink((folder + "/R40.CFG").c_str());
  unlink((folder + "/VELK.CFG").c_str());
  fuzz::WriteFile(folder + (common ? "/VELK.CFG" : "/R40.CFG"), data, size);
  try {
    setup::ReadSettings(true);
  } catch (const terminal::HarnessStop&) {
    std::fprintf(stderr, "the reader stopped at a window waiting for a key\n");
    std::abort();
  }
  if (platform::OpenFileCount() != 0) std::abort();

  // Written and read back, the settings give the same lines again.
  for (bool shared : {false, true}) {
    const auto lines = setup::ConfigLines(base::settings(), shared, "R40", "2026-12-24");
    base::Settings again;
    // A trace to a file is left out on purpose (the next start traces nowhere): not a loss.
    if (base::settings().TraceDest == 7) again.TraceDest = 7;
    auto colours = ui::state().Colours;
    for (const std::string& line : lines) setup::ApplyConfigLine(line, true, again, colours);
    const auto back = setup::ConfigLines(again, shared, "R40", "2026-12-24");
    if (back != lines) {
      std::fprintf(stderr, "the settings read back differ from those written\n");
      for (std::size_t i = 0; i < lines.size() || i < back.size(); ++i) {
        const std::string a = i < lines.size() ? lines[i] : "", b = i < back.size() ? back[i] : "";
        if (a != b) std::fprintf(stderr, "written: [%s]\nread:    [%s]\n", a.c_str(), b.c_str());
      }
      std::abort();
    }
  }
  return 0;
}
