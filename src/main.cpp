// r40: personality PROM programming tool.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "terminal/terminal.h"
#include "platform/text.h"
#include "batch/batch.h"
#include "program/program.h"

extern char** environ;

int main(int argc, char** argv) {
  platform::KeepStandardStreamsOpen();
  std::vector<std::string> args(argv + 1, argv + argc);
  // --help, --version and the batch options never start the terminal.
  if (batch::IsBatchRun(args)) {
    program::InstallBatchServices();
    return batch::RunBatch(args, environ);
  }
  if (!terminal::StdioIsTerminal()) {
    std::fprintf(stderr, "r40: standard input and output must be a terminal\n");
    return 2;
  }
  const platform::StartProblems problems = platform::TakeProcessContext(args, environ);
  // The messages quote host names: their control bytes are shown, not sent.
  for (const auto& w : problems.warnings)
    std::fprintf(stderr, "r40: warning: %s\n", platform::VisibleHostText(w).c_str());
  if (!problems.error.empty()) {
    std::fprintf(stderr, "r40: %s\n", platform::VisibleHostText(problems.error).c_str());
    return 2;
  }
  terminal::TerminalHost term;
  if (!term.ok()) {
    std::fprintf(stderr, "r40: %s\n", term.error().c_str());
    return 2;
  }
  platform::InstallSignalHandlers();
  platform::SetHost(&term);
  const int code = program::RunProgram(platform::state().args);
  // A trace file still open after Alt-X is closed as the terminal host's stop closes it.
  platform::AbortOpenFiles();
  term.restore();
  return code;
}
