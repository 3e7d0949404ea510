// Settings: the settings menus, the signature prompt, the trace destinations and the
// configuration files R40.CFG and VELK.CFG in the SetupFolder.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text.h"

namespace setup {

struct Runtime {
  // The open trace output and the destination it belongs to (kNul: none open).
  platform::File traceOutput;
  uint8_t openDest = base::kNul;
  // The trace file's name and extension, kept between uses of the name entry.
  platform::CutText<8> TraceFileName = "TRACE";
  platform::CutText<3> TraceFileExtension = "TXT";
};
Runtime& runtime();

// The module's start-up: empties the file history, takes over the output side of the cell
// writes' trace, and registers the module.
void InitSetUp();

// ---- menus ----
// True when the image was replaced (a chip read into it).
bool SettingsMenu();
void FoldersMenu();
void PromInfoMenu();
void RefDocMenu(std::string_view title);
// Where LPT1..COM2 lead on this machine and how to change it.
void DeviceWindow();
// The device programmer: program, verify or read a chip, the device name, the commands, the
// device window. True when a chip was read into the image.
bool ProgrammerMenu();
// The programmer commands as the environment gives them, and how to set them.
void CommandsWindow();
// Asks until a signature of at least 3 characters is given, then writes the own file.
void SignaturePrompt();

// ---- trace ----
// The "Trace destination" item: pick a destination, close the old output, open the new one.
// A device or file that cannot be opened is reported and leaves the destination at NUL.
void ChooseTraceDest();
// After a configuration was read: previous is the destination in force before it. The output
// that is open is what gets closed when the destination read differs, so a read that stopped
// half-way cannot leave an output open behind another destination.
void StartTrace(uint8_t previous);
// Opens the output of the trace destination in Settings and closes any other; a device that
// cannot be opened is told and leaves NUL. Tracing is not switched on or off.
void FollowTraceDest();
void StopTrace();
// Shutdown: the trace file is closed, a failure reported under "TRACE FILE".
void CloseTraceFile();
// The program is leaving: a trace device closes without a form feed; a printer command that
// does not end is waited for with a window where Esc ends it.
void CloseTraceOnLeaving();
// The output side of a traced cell write: writes the line to a device or the trace file, then
// checks the output. False (after the file error window) drops the write.
bool TraceWrite(std::string_view line);

// ---- configuration files ----
// SetupFolder + ProgramName + ".CFG", or SetupFolder + "VELK.CFG".
std::string ConfigPath(bool common);
// Reads the own file, else the common one; neither there: nothing changes, nothing is said.
// readHistory false keeps the file history in memory.
void ReadConfig(bool readHistory);
// ReadConfig without starting the trace it names and without redrawing: the settings only (a
// batch run). True when a file was read to its end. Without tell, a read error is not shown.
bool ReadSettings(bool readHistory, bool tell = true);
// Writes the common file (true) or the own file. The old file is replaced only by a complete new
// one; false after a failure, which the file error window has shown.
bool WriteConfig(bool common);

}  // namespace setup
