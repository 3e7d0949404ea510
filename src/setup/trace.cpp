#include <string>

#include "base/settings.h"
#include "files/errors.h"
#include "files/nameentry.h"
#include "platform/files.h"
#include "print/print.h"
#include "prom/prom.h"
#include "setup/setup.h"
#include "ui/state.h"

namespace setup {

namespace {

constexpr std::string_view kTraceFileName = "TRACE FILE";
constexpr std::string_view kTraceFileHeader = "TA:QNBTEST;";

using platform::IoCode;
using platform::kIoOk;

bool IsDevice(uint8_t dest) { return dest >= 1 && dest <= 5; }

// Closes whatever output is open; a device first gets a form feed unless the program is
// leaving. A port that stops draining or a printer command that does not end is given up after
// the device timeouts, never waited for without end, and the wait shows the print engine's
// window, where Esc gives it up at once.
void CloseOutput(bool formFeed = true) {
  Runtime& rt = runtime();
  if (rt.openDest == base::kNul) return;
  const uint8_t dest = rt.openDest;
  rt.openDest = base::kNul;
  if (!IsDevice(dest)) {
    (void)files::CloseTextFile(rt.traceOutput, kTraceFileName);  // a failure has been shown
    return;
  }
  if (const IoCode code = formFeed ? platform::WriteBytes(rt.traceOutput, "\x0C") : kIoOk; code != kIoOk) {
    // One window for a failing device, not a second one for its close: what still waits for
    // it is dropped, and a cancelled close gives 0.
    (void)platform::CloseDevice(rt.traceOutput, true);
    files::ReportFileError(code, base::kDestNames[dest]);
    return;
  }
  if (const IoCode code = print::CloseWithWait(rt.traceOutput, dest); code != kIoOk)
    files::ReportFileError(code, kTraceFileName);
}

// A device that cannot be opened is told and leaves nothing open.
bool OpenDeviceOutput(uint8_t dest) {
  Runtime& rt = runtime();
  if (const IoCode code = platform::OpenDevice(rt.traceOutput, base::kDestNames[dest]); code != kIoOk) {
    files::ReportFileError(code, base::kDestNames[dest]);
    return false;
  }
  rt.openDest = dest;
  return true;
}

// Asks for the trace file's name, guards an existing file and starts the file.
bool OpenTraceFile() {
  Runtime& rt = runtime();
  const files::FileName n = files::FileNameEntry(base::settings().TraceFolder, rt.TraceFileName, rt.TraceFileExtension);
  if (n.cancelled) return false;
  const std::string& path = n.path;
  if (!files::ConfirmOverwrite(path)) return false;
  // Written in place, so the lines written so far are in the file whatever happens later.
  if (files::OpenTextFile(files::kOpenWrite, rt.traceOutput, path) != kIoOk) return false;
  IoCode code = platform::WriteLine(rt.traceOutput, kTraceFileHeader);
  if (code == kIoOk) code = platform::FlushFile(rt.traceOutput);
  if (code != kIoOk) {
    files::AbortTextFile(rt.traceOutput);
    files::ReportFileError(code, path);
    return false;
  }
  rt.openDest = base::kFile;
  return true;
}

}  // namespace

Runtime& runtime() {
  static Runtime r;
  return r;
}

void ChooseTraceDest() {
  base::Settings& s = base::settings();
  const uint8_t old = s.TraceDest;
  uint8_t chosen = old;
  print::PickDestination(60, 8, chosen);
  if (chosen == old) return;
  CloseOutput();
  s.TraceDest = chosen;
  const bool opened = IsDevice(chosen) ? OpenDeviceOutput(chosen) : chosen == base::kFile ? OpenTraceFile() : true;
  if (!opened) {
    s.TraceDest = base::kNul;
    return;
  }
  prom::state().TraceLine = base::kDestNames[chosen];
  if (chosen != base::kNul) s.TraceOn = true;
}

void FollowTraceDest() {
  // The output open now is the one of the destination before the read; it is the one to close
  // when the destination read differs.
  base::Settings& s = base::settings();
  Runtime& rt = runtime();
  if (rt.openDest != base::kNul && rt.openDest != s.TraceDest) CloseOutput();
  // A file destination in a hand-written file has no file behind it.
  if (s.TraceDest == base::kFile && rt.openDest != base::kFile) s.TraceDest = base::kNul;
  if (IsDevice(s.TraceDest) && rt.openDest != s.TraceDest && !OpenDeviceOutput(s.TraceDest))
    s.TraceDest = base::kNul;
}

void StartTrace(uint8_t /*previous*/) {
  FollowTraceDest();
  if (base::settings().TraceDest != base::kNul) base::settings().TraceOn = true;
}

void StopTrace() {
  CloseOutput();
  base::settings().TraceDest = base::kNul;
  base::settings().TraceOn = false;
}

void CloseTraceOnLeaving() {
  // A trace file is closed by the shutdown; after Alt-X it is let go as it stands (every line
  // has been flushed).
  if (IsDevice(runtime().openDest)) CloseOutput(false);
}

void CloseTraceFile() {
  Runtime& rt = runtime();
  if (rt.openDest != 7) return;
  rt.openDest = 0;
  (void)files::CloseTextFile(rt.traceOutput, kTraceFileName);  // a failure has been shown
}

bool TraceWrite(std::string_view line) {
  const base::Settings& s = base::settings();
  Runtime& rt = runtime();
  const uint8_t dest = s.TraceDest < 8 ? s.TraceDest : 0;
  IoCode written = kIoOk;
  if ((IsDevice(dest) || dest == 7) && rt.openDest == dest) {
    written = platform::WriteLine(rt.traceOutput, line);
    // Line by line, so the file can be followed while it grows and a full disk shows at once.
    if (dest == 7 && written == kIoOk) written = platform::FlushFile(rt.traceOutput);
  }
  return files::CheckIo(written, base::kDestNames[dest]) == kIoOk;
}

}  // namespace setup
