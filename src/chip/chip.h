// The device programmer: the image written to a chip, a chip compared with the image, a chip
// read into the image, each through the programmer's own command-line tool. Only the
// environment names the commands (VELK_PROG_WRITE, VELK_PROG_READ, VELK_PROG_BLANK, with
// VELK_PROG_TIMEOUT and VELK_PROG_DEVICE); no file read can start a program.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace chip {

inline constexpr int64_t kDefaultTimeoutS = 120;

struct Commands {
  std::string write, read, blank;  // as they stand; empty: not set
  int64_t timeoutS = kDefaultTimeoutS;
  std::string timeoutProblem;      // a VELK_PROG_TIMEOUT that is not a number of seconds
};
Commands FromEnvironment();

// VELK_PROG_DEVICE, else the stored device name, else the PROM type of the PROM information.
std::string DeviceName();
// Where DeviceName comes from: 0 the environment, 1 the setting, 2 the PROM type.
int DeviceSource();

enum class Action { Program, Verify, Read };
enum class Step { Blank, Write, Read };

enum class Outcome {
  Done,         // written and verified, verified equal, or read into the image
  NotVerified,  // written; no read command to check it
  NoCommand,    // the command needed is not set
  BadCommand,   // it cannot be split, or lacks {file}
  NoTempFile,   // the private temporary file could not be made
  NotStarted,   // the program could not be started (status: errno, startFault: why)
  ExitStatus,   // ended with a status other than 0
  Signalled,    // ended by a signal (status)
  TimedOut,
  Cancelled,    // Esc, or a stop signal
  OutputFlood,  // output that did not end
  NoReadBack,   // the read command left no file
  ShortRead,    // fewer bytes than the image has cells
  BadSize,      // "Read": a size the size table does not hold
  WrongSize,    // "Read" of a given size: the read has another number of bytes
  Mismatch,
};

struct Difference {
  uint32_t address;
  uint8_t expected, read;
};

struct Comparison {
  uint32_t differing = 0;
  std::vector<Difference> first;          // the first few differences
  uint32_t beyondNotErased = 0;           // cells past the image's end that are not erased
  std::vector<Difference> firstBeyond;    // expected: the erased value
};
inline constexpr std::size_t kShownDifferences = 8;

struct Report {
  Action action = Action::Program;
  Outcome outcome = Outcome::Done;
  Step step = Step::Write;          // the step that ended it
  int status = 0;                   // exit status, signal or errno, as the outcome says
  platform::StartFault startFault = platform::StartFault::Other;  // NotStarted: why
  std::string problem;              // BadCommand: what is wrong
  std::string program;              // the program of the failing step
  std::vector<std::string> output;  // the last lines of that step's output, as a terminal shows them
  uint32_t bytesRead = 0;
  uint32_t cells = 0;               // the image's cells when it started; WrongSize: the cells asked for
  Comparison comparison;
  int64_t elapsedMs = 0;
  int64_t timeoutS = kDefaultTimeoutS;  // the time-out as set
  bool written = false;             // the write step ran to its end with status 0
};
// A write that was ended before its own end (Esc, the time-out, output without end, a signal):
// the chip may hold part of the image.
bool MayBePartlyProgrammed(const Report& r);
// Lines of output kept in a report.
inline constexpr std::size_t kOutputLines = 12;

// Called about every 100 ms while a step runs; true cancels it.
using Progress = std::function<bool(Step step, int64_t elapsedMs)>;

struct Size;
// Runs the action. The image changes only by Read, and only after a complete read whose size
// is a row of the size table (with readAs: whose number of bytes is that size's number of
// cells, read as that size); the temporary file is gone on every path.
Report Run(Action action, const Progress& progress, const Size* readAs = nullptr);

// ---- the pieces, for tests and the batch mode ----

// The image as a binary: one byte per cell, a 4-bit cell as its low digit.
std::string ImageBytes();
// The read bytes against the expected ones; 4-bit cells compare their low digit. A read-back
// longer than expected is compared over expected, the rest against the erased value.
Comparison Compare(std::string_view expected, std::string_view read, bool fourBit, uint8_t erased);
// The size table row for a read of n bytes: the last address and the cell width. A 4-bit
// image keeps 4-bit cells where a 4-bit row has that size.
struct Size {
  std::string end;
  uint8_t width;
};
std::optional<Size> SizeForRead(std::size_t n, uint8_t currentWidth);
// The number of cells of a size.
uint32_t CellsOf(const Size& size);
// Makes the image of that size from the bytes, as a binary import of them does (file
// information cleared, NONAME, unsaved).
void TakeIntoImage(std::string_view bytes, const Size& size);

// The history log's line after a successful programming: date, file, device, checksum.
std::string HistoryText();

}  // namespace chip
