#include "batch/progoptions.h"

#include <cstdio>

#include "base/format.h"
#include "chip/chip.h"
#include "platform/host.h"
#include "prom/prom.h"

namespace batch::batchprog {

namespace {

// A cell as its digits, an address or a count as four (more when it needs them).
std::string Hex(uint32_t v, int digits) {
  if (digits == 1) return base::Hex2(static_cast<uint8_t>(v)).substr(1);
  if (digits == 2) return base::Hex2(static_cast<uint8_t>(v));
  return v > 0xFFFF ? base::Hex4(static_cast<uint16_t>(v >> 16)).substr(3) + base::Hex4(static_cast<uint16_t>(v))
                    : base::Hex4(static_cast<uint16_t>(v));
}

std::string StepName(chip::Step s) {
  return s == chip::Step::Blank ? "blank check" : s == chip::Step::Write ? "write" : "read";
}

std::string Variable(chip::Step s) {
  return s == chip::Step::Blank ? "VELK_PROG_BLANK" : s == chip::Step::Write ? "VELK_PROG_WRITE" : "VELK_PROG_READ";
}

void TellDifferences(const std::vector<chip::Difference>& list, const Tell& problem) {
  const int digits = prom::state().CellWidth;
  for (const chip::Difference& d : list)
    problem(Hex(d.address, 4) + ": expected " + Hex(d.expected, digits) + ", read " + Hex(d.read, digits));
}

// A batch run has no Esc: only a stop signal ends a command early.
chip::Report RunQuietly(chip::Action a, const chip::Size* size = nullptr) {
  return chip::Run(a, [](chip::Step, int64_t) { return false; }, size);
}

// Every outcome but a good one, told on standard error.
void TellFailure(const chip::Report& r, const Tell& problem) {
  using chip::Outcome;
  const std::string step = StepName(r.step);
  switch (r.outcome) {
    case Outcome::Done:
    case Outcome::NotVerified:
      return;
    case Outcome::NoCommand:
      problem(Variable(r.step) + " is not set");
      break;
    case Outcome::BadCommand:
      problem(Variable(r.step) + ": " + r.problem);
      break;
    case Outcome::NoTempFile:
      problem("the temporary file could not be made");
      break;
    case Outcome::NotStarted:
      switch (r.startFault) {
        case platform::StartFault::NotFound:
          problem(step + ": " + r.program + ": not found");
          break;
        case platform::StartFault::NotExecutable:
          problem(step + ": " + r.program + ": not executable");
          break;
        case platform::StartFault::NoInterpreterLine:
          problem(step + ": " + r.program + ": no interpreter line (#!)");
          break;
        case platform::StartFault::InterpreterNotFound:
          problem(step + ": " + r.program + ": the interpreter its #! line names is not found");
          break;
        case platform::StartFault::Other:
          problem(step + ": " + r.program + " could not be started (error " + std::to_string(r.status) + ")");
          break;
      }
      break;
    case Outcome::ExitStatus:
      problem(step + " failed: " + r.program + " ended with status " + std::to_string(r.status));
      break;
    case Outcome::Signalled:
      problem(step + " failed: " + r.program + " ended by signal " + std::to_string(r.status));
      break;
    case Outcome::TimedOut:
      problem(step + ": no end after " + std::to_string(r.timeoutS) + " s, command ended");
      break;
    case Outcome::Cancelled:
      problem(step + ": stopped");
      break;
    case Outcome::OutputFlood:
      problem(step + ": output without end, command ended");
      break;
    case Outcome::NoReadBack:
      problem("the read command left no file");
      break;
    case Outcome::ShortRead:
      problem("read " + Hex(r.bytesRead, 4) + "h bytes, the image has " + Hex(r.cells, 4) + "h cells");
      break;
    case Outcome::BadSize:
      problem("read " + Hex(r.bytesRead, 4) + "h bytes, no size of the size table");
      break;
    case Outcome::WrongSize:
      problem("read " + Hex(r.bytesRead, 4) + "h bytes, the size given has " + Hex(r.cells, 4) + "h cells");
      break;
    case Outcome::Mismatch: {
      const std::string cells =
          std::to_string(r.comparison.differing) + " cell" + (r.comparison.differing == 1 ? "" : "s");
      // After a write, what ran comes first: the write did, the read-back differs.
      if (r.comparison.differing > 0) {
        const std::string differ = cells + (r.comparison.differing == 1 ? " differs" : " differ");
        problem(r.written ? "written (status 0), read back: " + differ : differ);
        TellDifferences(r.comparison.first, problem);
      } else if (r.written) {
        problem("written (status 0)");
      }
      if (r.comparison.beyondNotErased > 0) {
        problem(std::to_string(r.comparison.beyondNotErased) + " cells beyond the image are not erased");
        TellDifferences(r.comparison.firstBeyond, problem);
      }
      break;
    }
  }
  if (chip::MayBePartlyProgrammed(r)) problem("the chip may be partly programmed");
  for (const std::string& line : r.output) problem("  " + line);
}

}  // namespace

std::string UsageProblem(std::string_view option) {
  const chip::Commands c = chip::FromEnvironment();
  if (option == "--program" && c.write.empty()) return "--program needs VELK_PROG_WRITE";
  if (option != "--program" && c.read.empty()) return std::string(option) + " needs VELK_PROG_READ";
  return "";
}

int RunOnImage(bool write, const Tell& said, const Tell& problem) {
  if (const std::string t = chip::FromEnvironment().timeoutProblem; !t.empty()) problem("warning: " + t);
  const chip::Report r = RunQuietly(write ? chip::Action::Program : chip::Action::Verify);
  TellFailure(r, problem);
  if (r.outcome == chip::Outcome::NotVerified) {
    problem("programmed, not verified (VELK_PROG_READ is not set)");
    return 0;
  }
  if (r.outcome != chip::Outcome::Done) return 1;
  said(write ? "programmed and verified: " + chip::DeviceName() : "verified: the chip equals the image");
  return 0;
}

bool ReadIntoImage(const Tell& problem, const chip::Size* size) {
  const chip::Report r = RunQuietly(chip::Action::Read, size);
  TellFailure(r, problem);
  return r.outcome == chip::Outcome::Done;
}

}  // namespace batch::batchprog
