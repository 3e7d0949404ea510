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

bool IsDevice(uint8_t dest) { return dest >= 1 && dest <= 5; }

void Report(int code, std::string_view name) {
  files::ioState().LastIoError = static_cast<uint8_t>(code);
  files::ReportFileError(name);
}

// Closes whatever output is open; a device first gets a form feed. A port that stops draining
// or a printer command that does not end is given up after the device timeouts, never waited
// for without end.
void CloseOutput() {
  Runtime& rt = runtime();
  if (rt.openDest == 0) return;
  const uint8_t dest = rt.openDest;
  rt.openDest = 0;
  if (!IsDevice(dest)) {
    files::CloseTextFile(rt.traceOutput, kTraceFileName);
    return;
  }
  if (int code = platform::WriteBytes(rt.traceOutput, "\x0C")) {
    // One window for a failing device, not a second one for its close: what still waits for
    // it is dropped.
    platform::CloseDevice(rt.traceOutput, true);
    platform::IoResult();
    Report(code, kDestNames[dest]);
    return;
  }
  const int code = platform::CloseDevice(rt.traceOutput, false);
  platform::IoResult();
  if (code) Report(code, kTraceFileName);
}

// A device that cannot be opened is told and leaves nothing open.
bool OpenDeviceOutput(uint8_t dest) {
  Runtime& rt = runtime();
  const int code = platform::OpenDevice(rt.traceOutput, kDestNames[dest]);
  platform::IoResult();
  if (code != 0) {
    Report(code, kDestNames[dest]);
    return false;
  }
  rt.openDest = dest;
  return true;
}

// Asks for the trace file's name, guards an existing file and starts the file.
bool OpenTraceFile() {
  Runtime& rt = runtime();
  const std::string path =
      files::FileNameEntry(settings().TraceFolder, rt.TraceFileName, rt.TraceFileExtension);
  if (ui::state().LastKey == ui::KeyEsc) return false;
  if (!files::ConfirmOverwrite(path)) return false;
  // Written in place, so the lines written so far are in the file whatever happens later.
  if (!files::OpenTextFile(files::kOpenWrite, rt.traceOutput, path)) return false;
  int code = platform::WriteLine(rt.traceOutput, kTraceFileHeader);
  if (!code) code = platform::FlushFile(rt.traceOutput);
  platform::IoResult();
  if (code) {
    files::AbortTextFile(rt.traceOutput);
    Report(code, path);
    return false;
  }
  rt.openDest = 7;
  return true;
}

}  // namespace

Runtime& runtime() {
  static Runtime r;
  return r;
}

void ChooseTraceDest() {
  Settings& s = settings();
  const uint8_t old = s.TraceDest;
  uint8_t chosen = old;
  print::PickDestination(60, 8, chosen);
  if (chosen == old) return;
  CloseOutput();
  s.TraceDest = chosen;
  const bool opened = IsDevice(chosen) ? OpenDeviceOutput(chosen) : chosen == 7 ? OpenTraceFile() : true;
  if (!opened) {
    s.TraceDest = 0;
    return;
  }
  prom::state().TraceLine = kDestNames[chosen];
  if (chosen != 0) s.TraceOn = true;
}

void FollowTraceDest() {
  // The output open now is the one of the destination before the read; it is the one to close
  // when the destination read differs.
  Settings& s = settings();
  Runtime& rt = runtime();
  if (rt.openDest != 0 && rt.openDest != s.TraceDest) CloseOutput();
  // A file destination in a hand-written file has no file behind it.
  if (s.TraceDest == 7 && rt.openDest != 7) s.TraceDest = 0;
  if (IsDevice(s.TraceDest) && rt.openDest != s.TraceDest && !OpenDeviceOutput(s.TraceDest))
    s.TraceDest = 0;
}

void StartTrace(uint8_t /*previous*/) {
  FollowTraceDest();
  if (settings().TraceDest != 0) settings().TraceOn = true;
}

void StopTrace() {
  CloseOutput();
  settings().TraceDest = 0;
  settings().TraceOn = false;
}

void CloseTraceFile() {
  Runtime& rt = runtime();
  if (rt.openDest != 7) return;
  rt.openDest = 0;
  files::CloseTextFile(rt.traceOutput, kTraceFileName);
}

bool TraceWrite(std::string_view line) {
  const Settings& s = settings();
  Runtime& rt = runtime();
  const uint8_t dest = s.TraceDest < 8 ? s.TraceDest : 0;
  if ((IsDevice(dest) || dest == 7) && rt.openDest == dest) {
    platform::WriteLine(rt.traceOutput, line);
    // Line by line, so the file can be followed while it grows and a full disk shows at once.
    if (dest == 7) platform::FlushFile(rt.traceOutput);
  }
  return !files::CheckIo(kDestNames[dest]);
}

}  // namespace setup
