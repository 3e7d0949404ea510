// Batch runs: list, check, compare and convert PROM files from the command line, without the
// terminal. Each option runs the program's own loader, saver, coding and printout behind a host
// that shows nothing and answers every question with Esc.
#pragma once
#include <string>
#include <vector>

namespace program {

// True when the arguments (program name excluded) ask for a batch run, the usage or the
// version: the first one begins with "--" or is "-h".
bool IsBatchRun(const std::vector<std::string>& args);

// Runs it with the process's arguments (host names) and environment; returns the exit code:
// 0 done, 1 a file could not be used or written (--check: a fault; --diff: the files differ),
// 2 a wrong command line (--diff: a file could not be used).
int RunBatch(const std::vector<std::string>& args, char** envp);

// The usage text of --help (code page 437).
std::string BatchUsage();

}  // namespace program
