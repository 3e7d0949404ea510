// Batch runs: list, check, compare and convert PROM files from the command line, without the
// terminal or any screen: each option works on the image, the codec and the file layer.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace batch {

// What a batch run takes from the program above it; the program fills it in before a run.
struct Services {
  // Start-up as the program's, with the user's settings read (signature, PROM information,
  // margins, compression). Unset: the image, the radio layout and the current file as they start.
  // readsFirst: the command reads a file before it makes anything of the start image.
  std::function<void(bool readsFirst)> startUp;
  // The channel plan of the current image as a text printout (no printer control, one copy),
  // handed to write piece by piece; write returns the code of the write, kIoOk when it went
  // through. Unset: --plan is refused.
  std::function<void(const std::function<platform::IoCode(std::string_view)>& write)> printPlan;
};
Services& services();

// True when the arguments (program name excluded) ask for a batch run, the usage or the
// version: the first one begins with "--" or is "-h".
bool IsBatchRun(const std::vector<std::string>& args);

// Runs it with the process's arguments (host names) and environment; returns the exit code:
// 0 done, 1 a file could not be used or written (--check: a fault; --diff: the files differ),
// 2 a wrong command line (--diff: a file could not be used).
int RunBatch(const std::vector<std::string>& args, char** envp);

// The usage text of --help (code page 437).
std::string BatchUsage();

}  // namespace batch
