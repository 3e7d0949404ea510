// File error reporting: the "FELMEDDELANDE" window, the open/check/close wrappers that show it,
// the existence test and the overwrite confirmation.
//
// Usage for a written file:
//   platform::File f;
//   if (!OpenTextFile(kOpenReplace, f, path)) return false;      // window already shown
//   for (...) {
//     platform::WriteLine(f, line);
//     if (CheckIo(path)) { AbortTextFile(f); return false; }     // failure or Esc: window shown
//   }
//   if (!CloseTextFile(f, path)) return false;                   // old file kept on failure
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace files {

// LastIoError: 0 none, 255 the user pressed Esc, else a code of the file error table.
constexpr uint8_t kIoEsc = 255;

struct IoState {
  uint8_t LastIoError = 0;
};
IoState& ioState();

// Cause text shown for a code: the table's text, or the code right-aligned in 3 positions.
std::string IoErrorText(int code);

// Shows the error window for LastIoError naming path; returns on Enter or Esc.
void ReportFileError(std::string_view path);

// Takes the last file operation's code and, when the first waiting key is Esc, that key (it
// gives 255; any other key stays waiting for the screen that reads it); true when either is an
// error, after the window has been shown.
bool CheckIo(std::string_view path);
// CheckIo without the keyboard: for a write that must not be cancelled any more.
bool CheckResult(std::string_view path);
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

// True when the file is open; otherwise LastIoError is set and the window has been shown.
bool OpenTextFile(int mode, platform::File& file, std::string_view path);
// True when the file was closed without error (for kOpenReplace: the new file is in place).
bool CloseTextFile(platform::File& file, std::string_view path);
// Drops a file after a failure or Esc without a window: a kOpenReplace file leaves the old file
// as it was; a file opened in place keeps what was written.
void AbortTextFile(platform::File& file);

// True when the file can be opened for reading (it is closed again at once).
bool FileExists(std::string_view path);

// True when the file does not exist or the user agrees (Enter) to replace it; Esc gives false.
bool ConfirmOverwrite(std::string_view path);

}  // namespace files
