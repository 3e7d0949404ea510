#include "batch/batch.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/current.h"
#include "base/format.h"
#include "base/settings.h"
#include "batch/progoptions.h"
#include "chip/chip.h"
#include "base/version.h"
#include "batch/planoptions.h"
#include "codec/codec.h"
#include "codec/promio.h"
#include "plan/plan.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/text.h"
#include "prom/prom.h"
#include "radio/radio.h"

namespace batch {

namespace {

constexpr int kDone = 0, kFailed = 1, kUsage = 2;

// A stop asked for by a signal ends the run here, between files and after each write: the files
// of a batch run are written whole in moments, so no temporary is ever left by a signal.
[[noreturn]] void Stop(int sig) {
  platform::AbortOpenFiles();
  std::fflush(stdout);
  std::_Exit(128 + sig);
}

void StopIfAsked() {
  if (const int sig = platform::StopSignal()) Stop(sig);
}

// ---- what the image tells: nothing is shown; an internal error report ends the run ----

class Observer : public prom::Observer {
 public:
  [[noreturn]] void Fatal(std::string_view, std::string_view, uint16_t) override {
    platform::AbortOpenFiles();
    std::fflush(stdout);
    std::fputs("r40: stopped by an internal error report\n", stderr);
    std::_Exit(1);
  }
};

// ---- output ----

struct Output {
  bool failed = false;  // standard output refused a write
  bool closed = false;  // because its reader has gone (EPIPE): the run ends quietly
};
Output& output() {
  static Output o;
  return o;
}

// Code page 437 text in the terminal's UTF-8. Line ends become LF; tabs and form feeds stay; any
// other control code shows as its code page 437 sign, so no byte of a file acts on the terminal.
std::string ToTerminal(std::string_view text) {
  std::string s;
  s.reserve(text.size() + text.size() / 2);
  for (const char& c : text) {
    if (c == '\r') continue;
    // Printable ASCII is the same in both.
    if ((c >= ' ' && c < '\x7F') || c == '\n' || c == '\t' || c == '\f')
      s += c;
    else
      s += platform::Cp437ToUtf8(std::string_view(&c, 1));
  }
  return s;
}

// Notes the end of standard output after a failed write or flush.
void OutputFailed() {
  output().failed = true;
  if (errno == EPIPE) output().closed = true;
  StopIfAsked();  // a write blocked on a full pipe gives way to a signal
}

// A failure is kept in output() too, which the end of the run reads.
platform::IoCode WriteOut(std::string_view text) {
  StopIfAsked();  // a long printout gives way to a signal between its lines
  if (output().failed) return platform::kDiskWriteError;
  const std::string s = ToTerminal(text);
  if (std::fwrite(s.data(), 1, s.size(), stdout) == s.size()) return platform::kIoOk;
  OutputFailed();
  return platform::kDiskWriteError;
}

void Say(std::string_view line) { (void)WriteOut(std::string(line) + "\n"); }

// The exit code of a run whose standard output has been flushed. A reader that has gone (head, a
// pager left early) wanted no more: what was found so far counts. Any other failure (a closed
// or full output) is reported.
int Finished(int code) {
  if (output().closed) return code;
  if (output().failed) {
    std::fputs("r40: standard output: write error\n", stderr);
    return kFailed;
  }
  return code;
}

// Host text for standard error: no byte of a name acts on the terminal.
void ComplainHost(const std::string& what) {
  const std::string s = "r40: " + platform::VisibleHostText(what) + "\n";
  std::fwrite(s.data(), 1, s.size(), stderr);
}

void Complain(std::string_view what) {
  const std::string s = ToTerminal("r40: " + std::string(what) + "\n");
  std::fwrite(s.data(), 1, s.size(), stderr);
}

// ---- texts ----

std::string Count(long n, std::string_view thing) {
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

std::string Trimmed(std::string_view mask, double value) { return base::TrimText(base::FormatNumber(mask, value)); }

std::string Frequency(double mhz) { return Trimmed("###.####", mhz); }

std::string SpacingText(uint8_t code) {
  if (code < 1 || code > 5) return "none";
  return Trimmed("###.#", radio::kSpacingTable[code].Spacing) + " kHz";
}

const radio::RadioType& TypeRow(uint8_t row) {
  const auto& t = radio::state().RadioTypeTable;
  return t[row >= 1 && row <= radio::kNoRadioType ? row : radio::kNoRadioType];
}

std::string TypeName(uint8_t row) {
  const radio::RadioType& t = TypeRow(row);
  return t.Family + "  " + t.Model;
}

std::string BandText(uint8_t row) {
  const radio::RadioType& t = TypeRow(row);
  return Trimmed("###.#", t.BandLow) + " - " + Trimmed("###.#", t.BandHigh) + " MHz";
}

// A comment entry as the comment editor lists it.
std::string EntryText(const base::CommentEntry& e) { return e.Date + " " + e.Name.str() + ", " + e.Comment.str(); }

// "1-3, 7, 101-105"
std::string NumberRanges(const std::vector<int>& numbers) {
  std::string s;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!s.empty()) s += ", ";
    s += std::to_string(numbers[i]);
    if (j > i) s += "-" + std::to_string(numbers[j]);
    i = j + 1;
  }
  return s;
}

// ---- the modules ----

// The modules' state after start-up, given back before each file: every file of a run is read
// over the start-up image, as the only file of an interactive run would be.
struct Fresh {
  prom::State prom;
  base::CurrentFile file;
  radio::State radio;
  bool pristine = false;  // the modules are as start-up left them, and the state above not taken yet
};
Fresh& fresh() {
  static Fresh f;
  return f;
}

// readsFirst: the command reads a file before it makes anything of the start image.
void StartModules(bool readsFirst) {
  if (services().startUp) {
    services().startUp(readsFirst);
  } else {
    base::ResetToNoname();
    radio::InitRadioTypes();
  }
  // No trace: a batch run writes nothing but the files it is told to.
  base::settings().TraceOn = false;
  static Observer observer;
  prom::SetObserver(&observer);
  fresh().pristine = true;
}

// Back to the state start-up left. The first time it is that state still, which is kept then for
// the files after it: a command that reads one file copies it once.
void Renew() {
  Fresh& f = fresh();
  if (std::exchange(f.pristine, false)) {
    f.prom = prom::state();
    f.file = base::currentFile();
    f.radio = radio::state();
    return;
  }
  prom::state() = f.prom;
  base::currentFile() = f.file;
  radio::state() = f.radio;
}

// A file named on the command line: as typed (for messages) and where to find it. A relative host
// name is taken from the current folder; a DOS path keeps its drive.
struct Arg {
  std::string shown, path;
};

Arg MakeArg(const std::string& name) {
  Arg a{name, name};
  const bool dos = name.size() >= 2 && name[1] == ':';
  if (!dos && !name.empty() && name[0] != '/' && name[0] != '\\')
    if (auto dir = platform::ProcessFolder()) a.path = *dir + name;
  return a;
}

// ---- loading ----

std::string WarningText(const codec::Warning& w, const codec::Image& image) {
  const std::string at = "line " + std::to_string(w.line) + ": ";
  switch (w.kind) {
    case codec::Warning::Unreadable:
      return at + "unreadable record skipped";
    case codec::Warning::TooLong:
      return at + "longer than " + std::to_string(codec::kMaxLine) + " characters, skipped";
    case codec::Warning::HeadCut:
      return at + "longer than " + std::to_string(codec::kMaxHeadLine) + " characters, the rest skipped";
    case codec::Warning::Outside:
      break;
  }
  return at + "data beyond the last address " + image.PromEndText + " skipped";
}

struct Load {
  bool usable = false;             // the file is the current file now
  std::vector<std::string> notes;  // what was skipped; for a file not usable, why last
  codec::Loaded loaded;
};

// Reads a file as the current one over the start-up image, then the radio type and spacing back
// from it as the main menu does after a load.
Load LoadFile(const Arg& a) {
  StopIfAsked();
  Renew();
  codec::FileRead r = codec::ReadPromFile(a.path);
  Load l;
  if (r.io != platform::kIoOk) {
    l.notes.push_back(platform::CauseText(r.io));
    return l;
  }
  const codec::Loaded& d = r.loaded;
  if (d.refusal == codec::Refusal::BadHeader) {
    l.notes.push_back("line " + std::to_string(d.refusedAt) + ": Wrong file format: " +
                      std::string(codec::RefusalText(d.refusal)));
    return l;
  }
  for (const codec::Warning& w : d.warnings) l.notes.push_back(WarningText(w, d.image));
  if (d.warnings.size() >= codec::Loaded::kMaxWarnings)
    l.notes.push_back("in all " + Count(d.unreadable, "unreadable record") + " and " +
                      Count(d.outside, "byte") + " beyond the PROM skipped");
  if (d.refusal == codec::Refusal::NoData) {
    l.notes.push_back("Wrong file format: " + std::string(codec::RefusalText(d.refusal)));
    return l;
  }
  radio::ReadTypeAndSpacing();
  l.usable = true;
  l.loaded = std::move(r.loaded);
  return l;
}

// Loads a file that a command works on; false (its notes told) when it cannot be used.
bool LoadOrComplain(const Arg& a) {
  const Load l = LoadFile(a);
  for (const std::string& note : l.notes) Complain(a.shown + ": " + note);
  return l.usable;
}

// ---- what an image holds ----

struct Channel {
  int number = 0;        // 1..99 in bank 0, 101..199 in bank 1
  bool inImage = false;  // both records lie inside the image
  bool used = false;     // either record holds more than erased cells
  bool rxSet = false, txSet = false;  // that record does
  std::array<uint8_t, 16> bytes{};  // the RX record's 8 bytes, then the TX record's
  double rx = 0, tx = 0;
  uint8_t rxCode = radio::kNoSpacing, txCode = radio::kNoSpacing;
};

// decode false leaves the frequencies and spacings out, for a caller that wants only which
// channels are in use.
std::vector<Channel> Channels(bool decode = true) {
  const prom::State& p = prom::state();
  radio::State& r = radio::state();
  const uint8_t bank = r.CurrentBank;
  // A record is blank when all its digits are F or all the erased value's (its low digit with
  // 4-bit cells).
  const uint8_t digit = p.ErasedByte & 15;
  const uint8_t erased = p.CellWidth == 2 ? p.ErasedByte : static_cast<uint8_t>(digit << 4 | digit);
  auto blank = [&](const uint8_t* record) {
    const auto all = [&](uint8_t v) { return std::all_of(record, record + 8, [v](uint8_t b) { return b == v; }); };
    return all(0xFF) || all(erased);
  };
  std::vector<Channel> out;
  out.reserve(2 * radio::kChannelsPerBank);
  for (uint8_t b = 0; b < 2; ++b) {
    r.CurrentBank = b;
    for (int ch = 1; ch <= radio::kChannelsPerBank; ++ch) {
      Channel c;
      c.number = b * 100 + ch;
      c.inImage = uint32_t{radio::ChannelAddress(ch, radio::TX)} + 16u / p.CellWidth - 1 <= p.PromEnd;
      if (c.inImage) {
        (void)prom::ReadBytes(radio::ChannelAddress(ch, radio::RX), std::span(c.bytes).first(8));
        (void)prom::ReadBytes(radio::ChannelAddress(ch, radio::TX), std::span(c.bytes).last(8));
        c.rxSet = !blank(c.bytes.data());
        c.txSet = !blank(c.bytes.data() + 8);
        c.used = c.rxSet || c.txSet;
        if (c.used && decode) {
          c.rx = radio::Decode(ch, radio::RX);
          c.tx = radio::Decode(ch, radio::TX);
          c.rxCode = radio::ChannelSpacingCode(ch, radio::RX);
          c.txCode = radio::ChannelSpacingCode(ch, radio::TX);
        }
      }
      out.push_back(c);
    }
  }
  r.CurrentBank = bank;
  return out;
}

// Text of the identification block from address on: a character per two hex digits, as it was
// written, up to the first erased character or the end of the image; trailing blanks dropped.
std::string IdText(uint16_t address, int chars) {
  const prom::State& p = prom::state();
  if (address > p.PromEnd) return "";
  const uint32_t room = (uint32_t{p.PromEnd} - address + 1) * p.CellWidth / 2;
  chars = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(chars), room));
  std::string text(static_cast<std::size_t>(chars), '\xFF');
  (void)prom::ReadBytes(address, {reinterpret_cast<uint8_t*>(text.data()), text.size()});
  text.resize(std::min(text.size(), text.find('\xFF')));
  return base::TrimText(text);
}

uint16_t IdRow(int k) { return static_cast<uint16_t>(prom::state().IdBlockAddress + 16 * (k - 1)); }

// The block's fixed labels in rows 7 and 13 tell that the program wrote it.
bool HasIdBlock() {
  if (!prom::AreaFits(prom::state().IdBlockAddress)) return false;
  return IdText(IdRow(7), 8) == "Program:" && IdText(IdRow(13), 8) == "Prepared";
}

std::string IdSummary() {
  if (!HasIdBlock()) return "none";
  std::string s;
  for (const std::string& part :
       {IdText(IdRow(1), 16), IdText(IdRow(3), 36), IdText(IdRow(8), 16), IdText(IdRow(14), 16), IdText(IdRow(16), 16)})
    if (!part.empty()) s += (s.empty() ? "" : " | ") + part;
  return s;
}

std::string ChecksumNow() {
  prom::Checksum(true);
  return prom::state().ChecksumText.str();
}

std::string TargetText() { return base::Hex4(prom::state().ChecksumTarget); }

// ---- --info ----

void Field(std::string_view label, std::string_view value) {
  Say("  " + base::PadRight(label.empty() ? std::string() : std::string(label) + ":", 16) + std::string(value));
}

void Info(const Arg& a, const Load& l) {
  const base::CurrentFile& f = base::currentFile();
  const prom::State& p = prom::state();
  const radio::State& r = radio::state();
  const codec::FileInfo& in = l.loaded.info;
  Say(a.shown);
  Field("PROM", p.PromEndText + " (" + std::to_string(uint32_t{p.PromEnd} + 1) + " cells of " +
                    (p.CellWidth == 1 ? "4" : "8") + " bits), erased " + p.ErasedText);
  Field("PROM revision", std::string(1, f.PromRevision));
  Field("File revision", std::to_string(f.FileRevision));
  Field("Language", base::kLanguageNames[in.PrintLanguage == 1 ? 1 : 0]);
  for (int k = 1; k <= in.CommentCount; ++k)
    Field(k == 1 ? "Comment" : "Change note", EntryText(in.CommentTable[static_cast<std::size_t>(k)]));
  if (!in.ExtraText4.empty()) Field("#4", in.ExtraText4);
  if (!in.ExtraText5.empty()) Field("#5", in.ExtraText5);
  Field("Radio type", r.CurrentRadioType == radio::kNoRadioType
                          ? std::string("none")
                          : TypeName(r.CurrentRadioType) + ", " + BandText(r.CurrentRadioType));
  Field("Spacing", SpacingText(r.DefaultSpacing));
  std::vector<int> used;
  for (const Channel& c : Channels(false))
    if (c.used) used.push_back(c.number);
  Field("Channels", used.empty() ? std::string("none in use")
                                 : std::to_string(used.size()) + " in use: " + NumberRanges(used));
  const std::string sum = ChecksumNow(), target = TargetText();
  Field("Checksum", sum + (sum == target ? ", reaches the target " : ", does not reach the target ") + target);
  if (const auto& wrong = l.loaded.sumFaults; !wrong.empty())
    Say("  Record checksums: " + std::to_string(wrong.size()) + " wrong (first on line " +
        std::to_string(wrong.front().line) + ")");
  Field("Identification", IdSummary());
  for (std::size_t i = 0; i < l.notes.size(); ++i) Field(i == 0 ? "Skipped" : "", l.notes[i]);
}

int RunInfo(const std::vector<Arg>& files) {
  int code = kDone;
  bool first = true;
  for (const Arg& a : files) {
    StopIfAsked();
    if (output().failed) break;
    const Load l = LoadFile(a);
    if (!l.usable) {
      for (const std::string& note : l.notes) Complain(a.shown + ": " + note);
      code = kFailed;
      continue;
    }
    if (!first) Say("");
    first = false;
    Info(a, l);
  }
  return code;
}

// ---- --check ----

// One line per fault; the number of faults.
int CheckFile(const Arg& a) {
  int faults = 0;
  auto fault = [&](const std::string& what) {
    Say(a.shown + ": " + what);
    ++faults;
  };
  const Load l = LoadFile(a);
  for (const std::string& note : l.notes) fault(note);
  if (!l.usable) return faults;
  for (const codec::SumFault& s : l.loaded.sumFaults)
    fault("line " + std::to_string(s.line) + ": " + codec::SumFaultText(s));
  if (!HasIdBlock()) fault("no identification block at " + base::Hex4(prom::state().IdBlockAddress));
  const std::string sum = ChecksumNow(), target = TargetText();
  if (sum != target) fault("checksum " + sum + " does not reach the target " + target);
  const uint8_t type = radio::state().CurrentRadioType;
  const std::vector<Channel> channels = Channels();
  if (type == radio::kNoRadioType) {
    // No band at all: one fault, not one per channel.
    const auto n = std::count_if(channels.begin(), channels.end(), [](const Channel& c) { return c.used; });
    if (n > 0) fault(Count(static_cast<long>(n), "channel") + " in use, but no radio type is set");
    return faults;
  }
  for (const Channel& c : channels) {
    if (!c.used) continue;
    for (const auto& [dir, set, mhz] : {std::tuple{"TX", c.txSet, c.tx}, std::tuple{"RX", c.rxSet, c.rx}}) {
      const std::string head = "channel " + std::to_string(c.number) + ": " + dir;
      if (!set)
        fault(head + " frequency not set");
      else if (!radio::InBand(mhz))
        fault(head + " " + Frequency(mhz) + " MHz is outside the band of " + TypeRow(type).Model.str() + ", " +
              BandText(type));
    }
  }
  return faults;
}

int RunCheck(const std::vector<Arg>& files) {
  int faults = 0;
  for (const Arg& a : files) {
    StopIfAsked();
    if (output().failed) break;
    faults += CheckFile(a);
  }
  return faults == 0 ? kDone : kFailed;
}

// ---- --diff ----

struct Snapshot {
  codec::Image image;
  codec::FileInfo info;
  uint8_t type = radio::kNoRadioType, spacing = radio::kNoSpacing;
  std::vector<Channel> channels;
};

// The image as the load made it: the cells a load reads are handed over to the program's image.
Snapshot Take(Load& l) {
  return {prom::state(), l.loaded.info, radio::state().CurrentRadioType, radio::state().DefaultSpacing,
          Channels()};
}

struct Area {
  uint32_t first, last;
  std::string_view name;
};

// Cells outside the channel banks that the program gives a meaning.
std::vector<Area> NamedAreas() {
  const prom::State& p = prom::state();
  const uint32_t comp = prom::CompensationArea();
  return {{radio::kDefaultSpacingCell, radio::kDefaultSpacingCell, "default spacing"},
          {radio::kRadioTypeCell, radio::kRadioTypeCell, "radio type"},
          {comp, comp + 255, "compensation area"},
          {p.IdBlockAddress, p.IdBlockAddress + 255u, "identification block"}};
}

bool InChannelBank(uint32_t address) {
  for (uint16_t base : radio::kBankBase)
    if (address >= base && address < base + 16u * radio::kChannelsPerBank) return true;
  return false;
}

std::string RangeLine(uint32_t first, uint32_t last, std::string_view what) {
  std::string s = first == last ? "cell " + base::Hex4(static_cast<uint16_t>(first))
                                : "cells " + base::Hex4(static_cast<uint16_t>(first)) + "-" +
                                      base::Hex4(static_cast<uint16_t>(last));
  std::string names(what);
  if (names.empty())
    for (const Area& area : NamedAreas())
      if (area.first <= last && first <= area.last) names += (names.empty() ? "" : ", ") + std::string(area.name);
  return names.empty() ? s : s + ": " + names;
}

std::string ChannelSide(const Channel& c, bool Channel::*set, double Channel::*mhz) {
  if (!c.used) return "unused";
  return c.*set ? Frequency(c.*mhz) + " MHz" : std::string("not set");
}

std::string SpacingSide(const Channel& c) {
  if (!c.used) return "unused";
  const std::string tx = SpacingText(c.txCode);
  return c.rxCode == c.txCode ? tx : "TX " + tx + ", RX " + SpacingText(c.rxCode);
}

std::vector<std::string> Differences(const Snapshot& a, const Snapshot& b) {
  std::vector<std::string> out;
  auto pair = [&](std::string_view what, const std::string& x, const std::string& y) {
    if (x != y) out.push_back(std::string(what) + ": " + x + " -> " + y);
  };
  auto orNone = [](std::string_view s) { return s.empty() ? std::string("(none)") : std::string(s); };
  pair("PROM end", a.image.PromEndText.str(), b.image.PromEndText.str());
  pair("erased value", a.image.ErasedText.str(), b.image.ErasedText.str());
  pair("cell width", a.image.CellWidth == 1 ? "4 bits" : "8 bits", b.image.CellWidth == 1 ? "4 bits" : "8 bits");
  pair("PROM revision", std::string(1, a.info.PromRevision), std::string(1, b.info.PromRevision));
  pair("file revision", std::to_string(a.info.FileRevision), std::to_string(b.info.FileRevision));
  pair("language", base::kLanguageNames[a.info.PrintLanguage == 1 ? 1 : 0],
       base::kLanguageNames[b.info.PrintLanguage == 1 ? 1 : 0]);
  pair("#4", orNone(a.info.ExtraText4), orNone(b.info.ExtraText4));
  pair("#5", orNone(a.info.ExtraText5), orNone(b.info.ExtraText5));
  const int comments = std::max(a.info.CommentCount, b.info.CommentCount);
  for (int k = 1; k <= comments; ++k) {
    auto entry = [k](const Snapshot& s) {
      return k <= s.info.CommentCount ? EntryText(s.info.CommentTable[static_cast<std::size_t>(k)])
                                      : std::string("(none)");
    };
    pair("comment " + std::to_string(k), entry(a), entry(b));
  }
  pair("radio type", TypeName(a.type), TypeName(b.type));
  pair("default spacing", SpacingText(a.spacing), SpacingText(b.spacing));
  for (std::size_t i = 0; i < a.channels.size() && i < b.channels.size(); ++i) {
    const Channel &x = a.channels[i], &y = b.channels[i];
    if (!x.inImage || !y.inImage || x.bytes == y.bytes) continue;
    out.push_back("channel " + std::to_string(x.number) + ": TX " + ChannelSide(x, &Channel::txSet, &Channel::tx) +
                  " -> " + ChannelSide(y, &Channel::txSet, &Channel::tx) + ", RX " +
                  ChannelSide(x, &Channel::rxSet, &Channel::rx) + " -> " +
                  ChannelSide(y, &Channel::rxSet, &Channel::rx) + ", spacing " + SpacingSide(x) + " -> " +
                  SpacingSide(y));
  }
  // Cells outside the channel banks, as runs of differing cells.
  const std::vector<uint8_t>&ca = a.image.cells, &cb = b.image.cells;
  const uint32_t common = static_cast<uint32_t>(std::min(ca.size(), cb.size()));
  for (uint32_t at = 0; at < common;) {
    if (InChannelBank(at) || ca[at] == cb[at]) {
      ++at;
      continue;
    }
    uint32_t end = at;
    while (end + 1 < common && !InChannelBank(end + 1) && ca[end + 1] != cb[end + 1]) ++end;
    out.push_back(RangeLine(at, end, ""));
    at = end + 1;
  }
  if (ca.size() != cb.size())
    out.push_back(RangeLine(common, static_cast<uint32_t>(std::max(ca.size(), cb.size())) - 1,
                            ca.size() > cb.size() ? "only in the first file" : "only in the second file"));
  return out;
}

int RunDiff(const Arg& a, const Arg& b) {
  Load la = LoadFile(a);
  for (const std::string& note : la.notes) Complain(a.shown + ": " + note);
  if (!la.usable) return kUsage;
  const Snapshot first = Take(la);
  Load lb = LoadFile(b);
  for (const std::string& note : lb.notes) Complain(b.shown + ": " + note);
  if (!lb.usable) return kUsage;
  const Snapshot second = Take(lb);
  const std::vector<std::string> lines = Differences(first, second);
  for (const std::string& line : lines) Say(line);
  return lines.empty() ? kDone : kFailed;
}

// ---- --plan ----

int RunPlan(const std::vector<Arg>& files) {
  if (!services().printPlan) {
    Complain("--plan: this build has no printouts");
    return kUsage;
  }
  int code = kDone;
  for (const Arg& a : files) {
    StopIfAsked();
    if (!LoadOrComplain(a)) {
      code = kFailed;
      continue;
    }
    services().printPlan(WriteOut);
    if (output().failed) break;
  }
  return code;
}

// ---- exports and import ----

// Writes OUT with write and tells how that went. A replace gives OUT a new inode: other hard
// links of the old one keep its contents, which is said on standard error.
int WriteOutput(const Arg& out, const std::function<platform::IoCode()>& write) {
  const int links = platform::OtherLinks(out.path);
  const platform::IoCode code = write();
  StopIfAsked();
  if (code != platform::kIoOk) {
    Complain(out.shown + ": " + platform::CauseText(code));
    return kFailed;
  }
  if (links > 0)
    Complain(out.shown + ": had " + Count(links, "other hard link") + (links == 1 ? "; it keeps" : "; they keep") +
             " the old content");
  return kDone;
}

// An OUT that is the file read (by another name, a link or another drive letter) would be
// replaced by the conversion of itself: refused before anything is read or written.
bool SameAsInput(const Arg& in, const Arg& out) {
  if (!platform::SameFile(in.path, out.path)) return false;
  Complain(out.shown + ": is the same file as " + in.shown + ", nothing written");
  return true;
}

int RunExportSRecords(const Arg& in, const Arg& out) {
  if (SameAsInput(in, out) || !LoadOrComplain(in)) return kFailed;
  // The S-record export of the file menu: every cell, no header, no compression.
  return WriteOutput(out, [&] { return codec::WritePromFile(out.path, 0, prom::state().PromEnd, false, false); });
}

int RunExportBinary(const Arg& in, const Arg& out) {
  if (SameAsInput(in, out) || !LoadOrComplain(in)) return kFailed;
  if (prom::state().CellWidth != 2) {
    Complain(in.shown + ": a 4-bit PROM has no binary export");
    return kFailed;
  }
  return WriteOutput(out, [&] { return codec::WriteBinaryFile(out.path).io; });
}

// Saved as the program saves: the identification block and the checksum compensation, then
// the file with its header. The caller has set the revision and comments.
int SaveAsProgram(const Arg& what, const Arg& out) {
  prom::State& p = prom::state();
  prom::WriteIdBlock(p.IdBlockAddress);
  if (p.CompensationOn && !prom::CompensateChecksum())
    Complain(what.shown + ": the checksum cannot be brought to the target " + TargetText());
  return WriteOutput(out, [&] { return codec::WritePromFile(out.path, 0, p.PromEnd, true, base::settings().CompressFiles); });
}

int RunImportBinary(const Arg& bin, const Arg& out, std::optional<batchplan::PromSize> size) {
  StopIfAsked();
  if (SameAsInput(bin, out)) return kFailed;
  Renew();
  if (!size) {
    // 8 KB when the binary fits, else the smallest size that holds it.
    platform::DirEntry info;
    const bool sized = platform::GetFileInfo(bin.path, info) == platform::kIoOk;
    size = batchplan::SizeForBytes(sized ? static_cast<uint64_t>(info.size) : 0);
  }
  prom::MAKE_PROM(size->end, size->width, "FF", true);
  uint32_t stored = 0;
  uint64_t leftOut = 0;
  if (const platform::IoCode code = codec::ReadBinaryFile(bin.path, stored, leftOut); code != platform::kIoOk) {
    Complain(bin.shown + ": " + platform::CauseText(code));
    return kFailed;
  }
  if (leftOut > 0) Complain(bin.shown + ": longer than the PROM, " + codec::HexCount(leftOut) + "h bytes left out");
  // Saved as the program saves an imported image under its new name: revision 1, the file
  // comment entry (left empty, as Enter at its prompt leaves it).
  batchplan::StampNewFile();
  return SaveAsProgram(bin, out);
}

// A stop by a signal ends the command's group at once; the run then ends as stopped.
int RunChip(const Arg& in, bool write) {
  if (!LoadOrComplain(in)) return kFailed;
  const int code = batchprog::RunOnImage(write, Say, Complain);
  StopIfAsked();
  return code;
}

// The chip kept as it is: every cell as read, under the header and change note of a new file.
// No identification block and no checksum compensation go over the cells, so the file holds the
// chip a technician meant to keep.
int RunReadChip(const Arg& out, std::optional<batchplan::PromSize> size) {
  Renew();
  const std::optional<chip::Size> as =
      size ? std::optional<chip::Size>(chip::Size{std::string(size->end), size->width}) : std::nullopt;
  if (!batchprog::ReadIntoImage(Complain, as ? &*as : nullptr)) return kFailed;
  StopIfAsked();
  batchplan::StampNewFile();
  const prom::State& p = prom::state();
  return WriteOutput(out, [&] { return codec::WritePromFile(out.path, 0, p.PromEnd, true, base::settings().CompressFiles); });
}

// ---- channel plans and new files ----

int RunExportPlan(const Arg& in) {
  if (!LoadOrComplain(in)) return kFailed;
  if (const std::string why = plan::Unfit(); !why.empty()) {
    Complain(in.shown + ": " + why);
    return kFailed;
  }
  // UTF-8 with CR LF as the file the program writes, byte for byte.
  const std::string csv = plan::Write();
  if (!output().failed && std::fwrite(csv.data(), 1, csv.size(), stdout) != csv.size()) OutputFailed();
  return kDone;
}

// A plan read whole for the current image; false (every bad row told) when it cannot be applied.
bool ReadPlanFile(const Arg& csv, plan::Plan& out) {
  platform::File in;
  platform::IoCode code = platform::OpenFile(in, csv.path, platform::Mode::Read);
  plan::Reader reader(radio::state().CurrentRadioType, radio::state().DefaultSpacing, plan::Holdings());
  if (code == platform::kIoOk) {
    std::string buf(4096, '\0');
    while (!reader.stopped()) {
      std::size_t got = 0;
      if ((code = platform::ReadBytes(in, buf.data(), buf.size(), got)) != platform::kIoOk) break;
      reader.Feed(std::string_view(buf.data(), got));
      if (got < buf.size()) break;
    }
    if (code == platform::kIoOk)
      code = platform::CloseFile(in);
    else
      platform::AbortFile(in);
  }
  if (code != platform::kIoOk) {
    Complain(csv.shown + ": " + platform::CauseText(code));
    return false;
  }
  reader.Finish();
  out = std::move(reader.result());
  // A refused plan codes nothing: its notes would tell of rows coded.
  if (out.bad.empty())
    for (const plan::Problem& p : out.notes) Complain(csv.shown + ": " + plan::ProblemText(p));
  for (const plan::Problem& p : out.bad) Complain(csv.shown + ": " + plan::ProblemText(p));
  if (!out.bad.empty()) Complain(csv.shown + ": " + Count(static_cast<long>(out.bad.size()), "bad row") + ", nothing written");
  // A plan of nothing would code nothing, and with --replace-csv erase every channel.
  if (out.empty()) Complain(csv.shown + ": no channels in the plan, nothing written");
  return out.ok();
}

int RunApplyPlan(const Arg& in, const Arg& csv, const Arg& out, bool erase) {
  if (SameAsInput(in, out) || SameAsInput(csv, out) || !LoadOrComplain(in)) return kFailed;
  if (const std::string why = plan::Unfit(); !why.empty()) {
    Complain(in.shown + ": " + why);
    return kFailed;
  }
  plan::Plan p;
  if (!ReadPlanFile(csv, p)) return kFailed;
  const plan::Applied a = plan::Apply(p, erase);
  // Saved under OUT's name, as the program saves under a new name.
  base::currentFile().CurrentName = platform::DosUpper(codec::NamePart(out.path));
  batchplan::StampChange("Kanalplan " + platform::DosUpper(codec::NamePart(csv.path)) + ".CSV");
  // Told only once OUT holds them.
  const int code = SaveAsProgram(in, out);
  if (code == kDone)
    Say(Count(a.coded, "channel") + " coded" +
        (p.otherSpacing > 0 ? " (" + std::to_string(p.otherSpacing) + " at a spacing other than the default)" : "") +
        (erase ? ", " + Count(a.erased, "channel") + " erased" : std::string()));
  return code;
}

int RunNewFile(uint8_t type, uint8_t spacing, const batchplan::PromSize& size, const Arg& out) {
  StopIfAsked();
  Renew();
  base::ClearFileInfo();
  prom::MAKE_PROM(size.end, size.width, "FF", true);
  base::currentFile().CurrentName = platform::DosUpper(codec::NamePart(out.path));
  prom::WriteBytes(radio::kRadioTypeCell, {&type, 1});
  prom::WriteBytes(radio::kDefaultSpacingCell, {&spacing, 1});
  radio::ReadTypeAndSpacing();
  batchplan::StampNewFile();
  return SaveAsProgram(out, out);
}

int RunExportHex(const Arg& in, const Arg& out) {
  if (SameAsInput(in, out) || !LoadOrComplain(in)) return kFailed;
  return WriteOutput(out, [&] { return codec::WriteIntelHexFile(out.path); });
}

// ---- the command line ----

// What a command is given: its operands, and the names among them that were checked before
// anything was read.
struct Call {
  std::vector<Arg> operands;
  std::optional<uint8_t> type, spacing;
  std::optional<batchplan::PromSize> size;
};

// A command's checks of its host arguments (the option first) before anything is read; false
// after it has said what is wrong.
using Check = bool (*)(const std::vector<std::string>& args, Call& call);

// --new: the radio type, the spacing and the size, each told when it is unknown.
bool CheckNew(const std::vector<std::string>& args, Call& call) {
  call.type = batchplan::RadioTypeByName(args[1]);
  call.spacing = batchplan::SpacingByName(args[2]);
  call.size = batchplan::SizeByName(args[3]);
  if (!call.type) ComplainHost("unknown radio type " + args[1] + " (r40 --help lists them)");
  if (!call.spacing) ComplainHost("no spacing of " + args[2] + " kHz (25, 15, 12.5, 10 or 5)");
  if (!call.size) ComplainHost("no PROM size " + args[3] + " in the size table (r40 --help lists them)");
  // A smaller PROM ends before the identification block and the compensation area.
  if (call.size && (call.size->width != 2 || call.size->end < std::string_view("1FFF"))) {
    ComplainHost(args[3] + " is too small for the channel layout and identification block: at least 1FFF");
    call.size.reset();
  }
  return call.type && call.spacing && call.size;
}

// A SIZE given as the last of `withSize` arguments.
bool CheckSize(const std::vector<std::string>& args, std::size_t withSize, Call& call) {
  if (args.size() != withSize) return true;
  call.size = batchplan::SizeByName(args.back());
  if (!call.size) ComplainHost("no PROM size " + args.back() + " in the size table (r40 --help lists them)");
  return call.size.has_value();
}

// The environment names the programmer's commands.
bool CheckProgrammer(const std::vector<std::string>& args, Call&) {
  const std::string why = batchprog::UsageProblem(args[0]);
  if (!why.empty()) ComplainHost(why);
  return why.empty();
}

struct Command {
  std::string_view option, operands, help;
  std::size_t count;  // operands needed
  std::size_t most;   // operands taken at most
  bool readsFirst;    // reads a PROM file before it makes anything of the start image
  int (*run)(const Call& call);
  Check check = nullptr;
};

constexpr std::size_t kAny = SIZE_MAX;

// The batch's commands: the usage lists them in this order, and each names what runs it.
constexpr Command kCommands[] = {
    {"--plan", "FILE...", "the channel plan printout on standard output", 1, kAny, true,
     [](const Call& c) { return RunPlan(c.operands); }},
    {"--info", "FILE...", "header, comments, radio type, channels, checksum", 1, kAny, true,
     [](const Call& c) { return RunInfo(c.operands); }},
    {"--check", "FILE...", "one line per fault; exit code 0 when there is none", 1, kAny, true,
     [](const Call& c) { return RunCheck(c.operands); }},
    {"--diff", "A B", "what differs between two PROM files", 2, 2, true,
     [](const Call& c) { return RunDiff(c.operands[0], c.operands[1]); }},
    {"--export-srec", "FILE OUT", "every cell of FILE as S1 records without a header", 2, 2, true,
     [](const Call& c) { return RunExportSRecords(c.operands[0], c.operands[1]); }},
    {"--export-bin", "FILE OUT", "FILE as a binary file, one byte per cell", 2, 2, true,
     [](const Call& c) { return RunExportBinary(c.operands[0], c.operands[1]); }},
    {"--export-hex", "FILE OUT", "every cell of FILE as Intel HEX", 2, 2, true,
     [](const Call& c) { return RunExportHex(c.operands[0], c.operands[1]); }},
    {"--import-bin", "BIN OUT [SIZE]", "the binary file BIN as the new PROM file OUT", 2, 3, false,
     [](const Call& c) { return RunImportBinary(c.operands[0], c.operands[1], c.size); },
     [](const std::vector<std::string>& args, Call& call) { return CheckSize(args, 4, call); }},
    {"--export-csv", "FILE", "the channel plan of FILE as CSV on standard output", 1, 1, true,
     [](const Call& c) { return RunExportPlan(c.operands[0]); }},
    {"--apply-csv", "FILE CSV OUT", "FILE with the CSV plan coded into it, saved as OUT", 3, 3, true,
     [](const Call& c) { return RunApplyPlan(c.operands[0], c.operands[1], c.operands[2], false); }},
    {"--replace-csv", "FILE CSV OUT", "the same, the channels CSV does not name erased", 3, 3, true,
     [](const Call& c) { return RunApplyPlan(c.operands[0], c.operands[1], c.operands[2], true); }},
    {"--new", "TYPE KHZ SIZE OUT", "a new PROM file: radio type, default spacing, size", 4, 4, false,
     [](const Call& c) { return RunNewFile(*c.type, *c.spacing, *c.size, c.operands[3]); }, CheckNew},
    {"--program", "FILE", "FILE written to the chip, read back and compared", 1, 1, true,
     [](const Call& c) { return RunChip(c.operands[0], true); }, CheckProgrammer},
    {"--verify", "FILE", "the chip read and compared with FILE", 1, 1, true,
     [](const Call& c) { return RunChip(c.operands[0], false); }, CheckProgrammer},
    {"--read-chip", "OUT [SIZE]", "the chip kept cell for cell as the new file OUT", 1, 2, false,
     [](const Call& c) { return RunReadChip(c.operands[0], c.size); },
     [](const std::vector<std::string>& args, Call& call) {
       return CheckSize(args, 3, call) && CheckProgrammer(args, call);
     }},
};

const Command* FindCommand(std::string_view option) {
  for (const Command& c : kCommands)
    if (c.option == option) return &c;
  return nullptr;
}

}  // namespace

Services& services() {
  static Services s;
  return s;
}

namespace {

constexpr std::size_t kUsageWidth = 80;  // the columns of a terminal
constexpr std::size_t kHelpColumn = 30;  // where an option's text begins

// Text filled into lines of at most kUsageWidth columns, broken at blanks.
std::string Filled(std::string_view text) {
  std::string out, line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    if (!line.empty() && line.size() + 1 + word.size() > kUsageWidth) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    at = end + 1;
  }
  return line.empty() ? out : out + line + "\n";
}

// "  r40 OPTION OPERANDS" and the option's text from kHelpColumn; an option too long to leave a
// blank before its text has the text on the next line.
std::string UsageLine(std::string_view option, std::string_view operands, std::string_view help) {
  std::string head = "  r40 " + std::string(option);
  if (!operands.empty()) head += " " + std::string(operands);
  if (head.size() + 2 <= kHelpColumn) return base::PadRight(head, kHelpColumn) + std::string(help) + "\n";
  return head + "\n" + std::string(kHelpColumn, ' ') + std::string(help) + "\n";
}

}  // namespace

std::string BatchUsage() {
  std::string s =
      "usage: r40 [FILE | EXT]\n"
      "  FILE  PROM file to load at start\n"
      "  EXT   three-letter extension used for PROM files instead of R40\n"
      "Keys: arrows and Enter choose, Esc leaves, F1 help, F4 screen settings,\n"
      "Ctrl-T trace on/off, Alt-X quits.\n"
      "\n"
      "Batch use, without the terminal:\n";
  for (const Command& c : kCommands) s += UsageLine(c.option, c.operands, c.help);
  s += UsageLine("--help", "", "show this text");
  s += UsageLine("--version", "", "show the version");
  std::string eight, four;  // every size of the table, by cell width
  for (const std::string& name : batchplan::SizeNames()) {
    std::string& list = name.find(':') == std::string::npos ? eight : four;
    list += (list.empty() ? "" : ", ") + name;
  }
  s += "\n";
  s += Filled("TYPE is a model name (VR412-08A ... VR412-40F), KHZ one of 25, 15, 12.5, 10, 5. SIZE is a "
              "last address of the PROM size table: " +
              eight + " (8-bit cells); " + four +
              " (4-bit cells). --new takes 1FFF or larger; --import-bin without SIZE takes 8 KB when BIN "
              "fits, else the smallest size that holds it. Files written are never an input.");
  s += Filled("--program, --verify and --read-chip run the device programmer's commands from the "
              "environment: VELK_PROG_WRITE, VELK_PROG_READ, VELK_PROG_BLANK (with {file} and {device}), "
              "VELK_PROG_TIMEOUT (seconds, 120), VELK_PROG_DEVICE; exit code 0 when done and verified, 1 on "
              "a failure or a difference (the addresses on standard error).");
  s += Filled("Exit codes: 0 done; 1 a file could not be used or written, --check found a fault, --diff "
              "found a difference; 2 a wrong command line, or --diff could not read a file.");
  return s;
}

bool IsBatchRun(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string& a = args[0];
  return a == "-h" || a.rfind("--", 0) == 0;
}

int RunBatch(const std::vector<std::string>& args, char** envp) {
  // The same handling as the program's: a stop is noted and acted on between steps, a closed
  // standard output or a file size limit fails the write.
  platform::InstallSignalHandlers();
  const std::string option = args.empty() ? std::string() : args[0];
  const std::size_t n = args.empty() ? 0 : args.size() - 1;
  // Before the arguments are taken over they are host text, shown with their control bytes
  // made visible.
  if (option == "--help" || option == "-h" || option == "--version") {
    if (n != 0) {
      ComplainHost("usage: r40 " + option);
      return kUsage;
    }
    (void)WriteOut(option == "--version" ? std::string(base::kProgramVersion) + "\n" : BatchUsage());
    if (std::fflush(stdout) != 0) OutputFailed();
    return Finished(kDone);
  }
  const Command* c = FindCommand(option);
  if (!c) {
    ComplainHost("unknown option " + option + " (r40 --help lists them)");
    return kUsage;
  }
  if (n < c->count || n > c->most) {
    ComplainHost("usage: r40 " + std::string(c->option) + " " + std::string(c->operands));
    return kUsage;
  }
  const platform::StartProblems problems = platform::TakeProcessContext(args, envp);
  for (const auto& w : problems.warnings) ComplainHost("warning: " + w);
  if (!problems.error.empty()) {
    ComplainHost(problems.error);
    return kUsage;
  }
  // A batch run makes no folders and lasts moments: each folder of its paths is looked up once.
  platform::fileState().keepFolders = true;
  // The command's own checks (names of radio types, spacings and sizes, the programmer's
  // environment) come before anything is read.
  Call call;
  if (c->check && !c->check(args, call)) return kUsage;
  for (std::size_t i = 1; i < platform::state().args.size(); ++i)
    call.operands.push_back(MakeArg(platform::state().args[i]));

  // Folders a programmer command was given by a run that could not remove them.
  platform::RemoveStaleFolders();
  StartModules(c->readsFirst);
  const int code = c->run(call);
  if (!output().failed && std::fflush(stdout) != 0) OutputFailed();
  return Finished(code);
}

}  // namespace batch
