// Start-up, the main menu and shutdown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace program {

struct State {
  uint8_t MainMenuChoice = 1;
  platform::PathText StartFile;  // a host path on the command line keeps its length
};

State& state();

// The modules' start-up in their fixed order.
void InitModules();
// Applies the command line; may end in the "Too many parameters" report.
void EvaluateCommandLine(const std::vector<std::string>& args);
// Returns when the user leaves with "Avsluta" or Alt-X.
void MainMenu();
// The trace file closed, the file history stored.
void Shutdown();
// Start-up, main menu, shutdown; returns the exit code, with the screen as the program found it.
int RunProgram(const std::vector<std::string>& args);
// Gives the batch options the program's start-up and the channel plan printout.
void InstallBatchServices();

}  // namespace program
