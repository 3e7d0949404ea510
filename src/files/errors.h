// File error reporting: the "FELMEDDELANDE" window, the open/check/close wrappers that show it,
// the existence test and the overwrite confirmation.
//
// Usage for a written file:
//   platform::File f;
//   if (OpenTextFile(kOpenReplace, f, path) != kIoOk) return false;       // window already shown
//   for (...) {
//     if (CheckIo(platform::WriteLine(f, line), path) != kIoOk) {         // failure or Esc: shown
//       AbortTextFile(f);
//       return false;
//     }
//   }
//   if (CloseTextFile(f, path) != kIoOk) return false;                    // old file kept on failure
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace files {

using platform::IoCode;
using platform::kIoOk;

// Shows the error window for code (its cause text, platform::CauseText) naming path; returns on
// Enter or Esc.
void ReportFileError(IoCode code, std::string_view path);

// The result of a file operation, or kEscPressed when the first waiting key is Esc (that key is
// taken; any other key stays waiting for the screen that reads it). When that is a failure, the
// window has been shown.
IoCode CheckIo(IoCode result, std::string_view path);
// CheckIo without the keyboard: for a write that must not be cancelled any more.
IoCode CheckResult(IoCode result, std::string_view path);
// True, and the key taken, when the first waiting key is Esc; other keys stay waiting.
bool TakeWaitingEsc();

// Modes of OpenTextFile.
enum OpenMode : int {
  kOpenRead = 0,     // existing file, read line by line
  kOpenWrite = 1,    // create or empty the file in place
  kOpenAppend = 2,   // a missing file is created first
  kOpenReplace = 3,  // new contents written beside the file; CloseTextFile swaps them in,
                     // AbortTextFile (or a failed close) leaves the old file untouched
};

// kIoOk when the file is open; otherwise the window for the code has been shown.
IoCode OpenTextFile(int mode, platform::File& file, std::string_view path,
                    platform::Naming naming = platform::Naming::Dos);
// kIoOk when the file was closed without error (for kOpenReplace: the new file is in place, and
// when the file it replaced had other hard links, which keep the old contents, a message window
// has said so); otherwise the window for the code has been shown.
IoCode CloseTextFile(platform::File& file, std::string_view path);
// Drops a file after a failure or Esc without a window: a kOpenReplace file leaves the old file
// as it was; a file opened in place keeps what was written.
void AbortTextFile(platform::File& file);

// True when the file can be opened for reading (it is closed again at once).
bool FileExists(std::string_view path);

// True when the file does not exist or the user agrees (Enter) to replace it; Esc gives false.
bool ConfirmOverwrite(std::string_view path);

}  // namespace files
