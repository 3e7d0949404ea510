// Unsaved work kept when a hang-up, a lost terminal or SIGTERM ends the program: the image goes
// to a recovery file (the current name with extension SAV) and the next start tells where it is.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace program {

// Where the unsaved image may go, in order: NAME.SAV beside the current file (in the current
// folder for a file never saved), then NAME.SAV in the setup folder. NAME is the file's own name
// part in its case and length; the places are meant by exact name (Naming::Exact).
std::vector<std::string> RecoveryPlaces();

// Writes the image, when it holds unsaved changes, as a complete PROM file (as a save writes it,
// without windows) to the first place that takes it and is not the current file itself, and
// notes the place in the setup folder for the next start. The path written, or empty.
std::string KeepUnsavedImage();

// The stop hook of the program: keeps the unsaved image on SIGHUP (also a terminal that went
// away), SIGTERM and SIGINT.
void KeepOnStop(int sig);

// After start-up: a window that names the recovery file an earlier run left, when there is one.
// The file is not loaded; the note is shown once. Without a note (it could not be written), a
// recovery file beside lastFile, the most recent file of the history as start-up read it, is
// pointed out while it is newer than that file and than the configuration.
void ShowRecoveryNote(std::string_view lastFile = {});

// The note's file in the setup folder (R40.REC), one line: the recovery file's path.
std::string RecoveryNotePath();

}  // namespace program
