#include "chip/chip.h"

#include <cerrno>
#include <charconv>

#include "base/format.h"
#include "base/settings.h"
#include "chip/command.h"
#include "chip/output.h"
#include "codec/hexrecord.h"
#include "codec/promio.h"
#include "base/current.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/text.h"
#include "prom/prom.h"

namespace chip {

namespace {

// The largest chip of the size table.
constexpr std::size_t kMaxChip = 0x10000;

struct Row {
  const char* end;
  uint8_t width;
};
constexpr Row kSizes[] = {{"00FF", 1}, {"01FF", 1}, {"03FF", 1}, {"07FF", 1}, {"00FF", 2},
                          {"01FF", 2}, {"03FF", 2}, {"07FF", 2}, {"0FFF", 2}, {"1FFF", 2},
                          {"3FFF", 2}, {"7FFF", 2}, {"FFFF", 2}};

std::string Env(const char* name) { return platform::GetEnv(name).value_or(""); }

// The last lines of a command's output as they stand on a terminal, blank ones left out.
std::vector<std::string> LastLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string& line : TerminalLines(text))
    if (!line.empty()) lines.push_back(platform::Utf8ToCp437(platform::VisibleHostText(line)));
  if (lines.size() > kOutputLines) lines.erase(lines.begin(), lines.end() - kOutputLines);
  return lines;
}

}  // namespace

Commands FromEnvironment() {
  Commands c;
  c.write = Env("VELK_PROG_WRITE");
  c.read = Env("VELK_PROG_READ");
  c.blank = Env("VELK_PROG_BLANK");
  const std::string t = base::TrimText(Env("VELK_PROG_TIMEOUT"));
  if (!t.empty()) {
    uint32_t n = 0;
    if (t.size() <= 5 && base::DecimalValue(t, 100000, n) && n > 0)
      c.timeoutS = n;
    else
      c.timeoutProblem = "VELK_PROG_TIMEOUT=" + t + " is not a number of seconds, 120 taken";
  }
  return c;
}

int DeviceSource() {
  if (!Env("VELK_PROG_DEVICE").empty()) return 0;
  return base::settings().ProgDevice.empty() ? 2 : 1;
}

std::string DeviceName() {
  switch (DeviceSource()) {
    case 0:
      return platform::Utf8ToCp437(platform::VisibleHostText(Env("VELK_PROG_DEVICE")));
    case 1:
      return base::settings().ProgDevice.str();
    default:
      return base::settings().PromType.str();
  }
}

namespace {

// The device as the command gets it: host text.
std::string DeviceArgument() {
  if (DeviceSource() == 0) return Env("VELK_PROG_DEVICE");
  return platform::Cp437ToUtf8(DeviceName());
}

}  // namespace

std::string ImageBytes() {
  return prom::CellValues(0, static_cast<uint32_t>(prom::state().PromEnd) + 1);
}

Comparison Compare(std::string_view expected, std::string_view read, bool fourBit, uint8_t erased) {
  Comparison c;
  const uint8_t mask = fourBit ? 0x0F : 0xFF;
  for (std::size_t a = 0; a < read.size(); ++a) {
    const uint8_t got = static_cast<uint8_t>(read[a]);
    const bool inside = a < expected.size();
    const uint8_t want = inside ? static_cast<uint8_t>(expected[a]) : erased;
    if ((got & mask) == (want & mask)) continue;
    const Difference d{static_cast<uint32_t>(a), static_cast<uint8_t>(want & mask), static_cast<uint8_t>(got & mask)};
    auto& count = inside ? c.differing : c.beyondNotErased;
    auto& first = inside ? c.first : c.firstBeyond;
    ++count;
    if (first.size() < kShownDifferences) first.push_back(d);
  }
  return c;
}

std::optional<Size> SizeForRead(std::size_t n, uint8_t currentWidth) {
  for (const uint8_t width : {currentWidth, uint8_t{2}})
    for (const Row& r : kSizes)
      if (uint32_t last = 0; r.width == width && codec::hexrecord::Number(r.end, 0, 4, last) && last + 1 == n)
        return Size{r.end, width};
  return std::nullopt;
}

uint32_t CellsOf(const Size& size) {
  // The end is a last address of the size table, four hex digits.
  uint32_t end = 0;
  std::from_chars(size.end.data(), size.end.data() + size.end.size(), end, 16);
  return end + 1;
}

bool MayBePartlyProgrammed(const Report& r) {
  return r.step == Step::Write && (r.outcome == Outcome::Cancelled || r.outcome == Outcome::TimedOut ||
                                   r.outcome == Outcome::OutputFlood || r.outcome == Outcome::Signalled);
}

void TakeIntoImage(std::string_view bytes, const Size& size) {
  prom::MAKE_PROM(size.end, size.width, "FF", true);
  base::ClearFileInfo();
  base::currentFile().CurrentName = "NONAME";
  codec::StoreBinary(0, bytes);  // as a binary import stores them: a 4-bit cell takes the low digit
  prom::state().Saved = false;
  base::UpdateFileId();
}

std::string HistoryText() {
  prom::Checksum(false);
  return "PROM " + DeviceName() + " programmerad, checksumma " + prom::state().ChecksumText.str();
}

Report Run(Action action, const Progress& progress, const Size* readAs) {
  Report r;
  r.action = action;
  const Commands c = FromEnvironment();
  r.timeoutS = c.timeoutS;
  const prom::State& p = prom::state();
  r.cells = static_cast<uint32_t>(p.PromEnd) + 1;
  const std::string device = DeviceArgument();

  auto fail = [&r](Step s, Outcome o) {
    r.step = s;
    r.outcome = o;
    return r;
  };
  if (action == Action::Program && c.write.empty()) return fail(Step::Write, Outcome::NoCommand);
  if (action != Action::Program && c.read.empty()) return fail(Step::Read, Outcome::NoCommand);

  platform::PrivateFolder folder;
  if (!folder.ok()) return fail(action == Action::Program ? Step::Write : Step::Read, Outcome::NoTempFile);

  // One command; false when it did not end with status 0 (the report then says why).
  auto step = [&](Step s, const std::string& line, const std::string& file) {
    r.step = s;
    const Split split = SplitCommand(line);
    if (!split.error.empty() || (s != Step::Blank && !Mentions(split.args, "{file}"))) {
      r.outcome = Outcome::BadCommand;
      r.problem = split.error.empty() ? "no {file} in the command" : split.error;
      return false;
    }
    const std::vector<std::string> args = Substitute(split.args, file, device);
    r.program = platform::Utf8ToCp437(platform::VisibleHostText(args[0]));
    platform::RunLimits limits;
    limits.timeoutMs = c.timeoutS * 1000;
    const platform::RunResult run =
        platform::RunProgram(args, limits, [&](int64_t ms) { return progress && progress(s, ms); });
    r.elapsedMs += run.elapsedMs;
    r.output = LastLines(run.output);
    r.status = run.status;
    switch (run.end) {
      case platform::RunEnd::Exited:
        if (run.status == 0) return true;
        r.outcome = Outcome::ExitStatus;
        return false;
      case platform::RunEnd::Signalled:
        r.outcome = Outcome::Signalled;
        return false;
      case platform::RunEnd::NotStarted:
        r.outcome = Outcome::NotStarted;
        r.startFault = platform::WhyNotStarted(args[0], run.status);
        return false;
      case platform::RunEnd::TimedOut:
        r.outcome = Outcome::TimedOut;
        return false;
      case platform::RunEnd::Cancelled:
        r.outcome = Outcome::Cancelled;
        return false;
      case platform::RunEnd::OutputFlood:
        r.outcome = Outcome::OutputFlood;
        return false;
    }
    return false;
  };

  std::string expected;
  if (action != Action::Read) expected = ImageBytes();
  if (action == Action::Program) {
    const std::string image = folder.file("image.bin");
    if (!folder.write("image.bin", expected)) return fail(Step::Write, Outcome::NoTempFile);
    if (!c.blank.empty() && !step(Step::Blank, c.blank, image)) return r;
    if (!step(Step::Write, c.write, image)) return r;
    r.written = true;
    if (c.read.empty()) return fail(Step::Write, Outcome::NotVerified);
  }
  if (!step(Step::Read, c.read, folder.file("chip.bin"))) return r;
  const std::optional<std::string> bytes = folder.read("chip.bin", kMaxChip);
  if (!bytes) return fail(Step::Read, Outcome::NoReadBack);
  r.bytesRead = static_cast<uint32_t>(bytes->size());
  if (action == Action::Read) {
    if (readAs) {
      // A size asked for is the chip's: a read of another length would not be the chip.
      r.cells = CellsOf(*readAs);
      if (bytes->size() != r.cells) return fail(Step::Read, Outcome::WrongSize);
      TakeIntoImage(*bytes, *readAs);
      return fail(Step::Read, Outcome::Done);
    }
    const std::optional<Size> size = bytes->size() <= kMaxChip ? SizeForRead(bytes->size(), p.CellWidth) : std::nullopt;
    if (!size) return fail(Step::Read, Outcome::BadSize);
    TakeIntoImage(*bytes, *size);
    return fail(Step::Read, Outcome::Done);
  }
  if (bytes->size() < expected.size()) return fail(Step::Read, Outcome::ShortRead);
  r.comparison = Compare(expected, *bytes, p.CellWidth == 1, p.ErasedByte);
  const bool same = r.comparison.differing == 0 && r.comparison.beyondNotErased == 0;
  return fail(Step::Read, same ? Outcome::Done : Outcome::Mismatch);
}

}  // namespace chip
