// r40: personality PROM programming tool.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/version.h"
#include "platform/host.h"
#include "platform/terminal.h"
#include "program/batch.h"
#include "program/program.h"

extern char** environ;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // --help and the batch options never start the terminal.
  if (program::IsBatchRun(args)) return program::RunBatch(args, environ);
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("%.*s\n", static_cast<int>(core::kProgramVersion.size()), core::kProgramVersion.data());
    return 0;
  }
  if (!platform::StdioIsTerminal()) {
    std::fprintf(stderr, "r40: standard input and output must be a terminal\n");
    return 2;
  }
  const platform::StartProblems problems = platform::TakeProcessContext(args, environ);
  for (const auto& w : problems.warnings) std::fprintf(stderr, "r40: warning: %s\n", w.c_str());
  if (!problems.error.empty()) {
    std::fprintf(stderr, "r40: %s\n", problems.error.c_str());
    return 2;
  }
  platform::TerminalHost term;
  if (!term.ok()) {
    std::fprintf(stderr, "r40: %s\n", term.error().c_str());
    return 2;
  }
  platform::InstallSignalHandlers();
  platform::SetHost(&term);
  program::RunProgram(platform::state().args);
  term.restore();
  return 0;
}
