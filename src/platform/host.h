// The host: where the screen is shown, keys come from, time passes and the process ends.
// The program talks to it only through the free functions below.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace terminal {
struct Screen;  // the text screen, drawn by the terminal layer above
}

namespace platform {

// A DOS-style key: ch != 0 is a character (code page 437), ch == 0 an extended key's scan code.
struct Key {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

struct Date {
  int year = 2000, month = 1, day = 1;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual void flush(const terminal::Screen& s) = 0;
  // Waits at most timeoutMs (< 0: without limit) for a key.
  virtual std::optional<Key> readKey(int timeoutMs) = 0;
  virtual bool keyAvailable() = 0;  // never consumes a key
  // The first waiting key, left waiting; nothing when none waits. A host without a keyboard
  // keeps this.
  virtual std::optional<Key> peekKey() { return std::nullopt; }
  virtual void delay(int ms) = 0;
  virtual int64_t nowMs() = 0;
  virtual int smallFontRows() { return 25; }  // the normal screen height
  // Restores the terminal and ends the run with the code. Never returns.
  [[noreturn]] virtual void terminate(int code) = 0;
};

struct State {
  Host* host = nullptr;
  std::vector<std::string> args;  // command-line arguments in code page 437, program name excluded
  // Environment seen by the program; tests fill it, the real program takes the process's
  // through TakeProcessContext (folder names then in code page 437).
  std::map<std::string, std::string> env;
  std::optional<Date> fixedDate;  // tests set the clock here
  void (*stopHook)(int sig) = nullptr;  // see SetStopHook
  // Runs the programs RunProgram is asked for instead of starting them, when set: the recording
  // or in-process fake of tests and fuzz targets (process.h).
  RunResult (*runProgram)(const std::vector<std::string>& argv, const RunLimits& limits,
                          const RunPoll& poll) = nullptr;
};

State& state();
Host& host();
void SetHost(Host* h);

// Never consume a key; false and nothing without a host.
bool KeyAvailable();
std::optional<Key> PeekKey();
[[noreturn]] void Terminate(int code);

// A variable the program reads: VELK and the names beginning VELK_, SOURCE_DATE_EPOCH, and HOME
// and XDG_CONFIG_HOME for the setup folder (the only ones taken over from the environment).
std::optional<std::string> GetEnv(const std::string& name);
// Today, from SOURCE_DATE_EPOCH when it holds a date, else the system clock (local time).
Date Today();
// The date (UTC) of a SOURCE_DATE_EPOCH value: decimal seconds, optionally negative, giving a
// year from 1 to 9999; nothing otherwise.
std::optional<Date> EpochDate(std::string_view value);

// What start-up found wrong in the command line and the environment, as one-line messages.
struct StartProblems {
  std::string error;                  // the program cannot start (exit code 2)
  std::vector<std::string> warnings;  // ignored values
};
// Takes over the command line (program name excluded) and the variables of the environment
// that the program reads (see GetEnv). Arguments and the
// values of VELK and VELK_A .. VELK_S are host (UTF-8) names and become code page 437; one that
// code page 437 cannot hold is an error. HOME and XDG_CONFIG_HOME become code page 437 too; when
// either cannot, both are dropped (the setup folder is then the current one), with a warning
// while VELK is unset. Device targets (VELK_LPT1 ..) stay host text: only the
// host reads them. A SOURCE_DATE_EPOCH that gives no date is dropped with a warning.
StartProblems TakeProcessContext(const std::vector<std::string>& args, char** envp);

// Puts a device on each of descriptors 0, 1 and 2 that the caller left closed, before any file
// is opened: otherwise the first file opened would become standard output and take what the
// program prints. A closed standard output gets /dev/full, so that printing to it still fails
// as a write error; the others get /dev/null.
void KeepStandardStreamsOpen();

// The signal that asked the program to stop (SIGINT, SIGTERM, SIGHUP, ...), 0 while none came.
// Waits and retry loops look at it; the terminal host then ends the run with 128 + the signal.
int StopSignal();
// Async-signal-safe: the signal handlers call it; 0 clears the request (tests).
void RequestStop(int sig);
// Installs handlers that only note the stop request (StopSignal) for SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM; the key loop acts on it. SIGPIPE and SIGXFSZ are
// ignored, so a closed printer pipe or a file size limit fails the write instead.
void InstallSignalHandlers();
// What the program does before a stop by a signal (or a lost terminal) ends it: the terminal
// host calls the hook once with the signal, after the open files were dropped and before the
// terminal is restored. It may write files, but shows nothing and reads no key.
void SetStopHook(void (*hook)(int sig));
// Calls the hook, if any, once: it is cleared first, so a stop within it ends the run.
void RunStopHook(int sig);

}  // namespace platform
