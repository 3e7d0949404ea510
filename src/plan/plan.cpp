#include "plan/plan.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "base/format.h"
#include "prom/prom.h"
#include "radio/radio.h"

namespace plan {

namespace {

constexpr int64_t kNano = 1'000'000'000;  // decimals kept of a number
constexpr int kMaxChannel = 199;

// ---- texts ----

// MHz with six decimals from millihertz; finer digits are shown when there are any.
std::string MhzText(int64_t mhz1000) {
  const bool negative = mhz1000 < 0;
  const uint64_t v = static_cast<uint64_t>(negative ? -mhz1000 : mhz1000);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%09llu", negative ? "-" : "", static_cast<unsigned long long>(v / kNano),
                static_cast<unsigned long long>(v % kNano));
  std::string s = buf;
  while (s.size() > s.find('.') + 7 && s.back() == '0') s.pop_back();
  return s;
}

std::string HertzText(int64_t hz) { return MhzText(hz * 1000); }

std::string KhzText(uint8_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2f", core::kSpacingTable[code].Spacing);
  return buf;
}

std::string SpacingName(uint8_t code) {
  return base::TrimText(base::FormatNumber("##.#", core::kSpacingTable[code].Spacing)) + " kHz";
}

std::string Quoted(std::string_view s) {
  // Shown cut, so a huge field cannot make a huge message.
  std::string t(s.substr(0, 24));
  if (s.size() > 24) t += "...";
  return "\"" + t + "\"";
}

// ---- fields ----

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string t(s);
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t;
}

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    std::size_t n = 0;
    uint32_t cp = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (s.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// Comma-separated fields; a field in double quotes may hold commas and doubled quotes. False
// when a quote is not closed on the line.
bool SplitFields(std::string_view line, std::vector<std::string>& out) {
  out.clear();
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"')
        field += c;
      else if (i + 1 < line.size() && line[i + 1] == '"')
        field += '"', ++i;
      else
        quoted = false;
    } else if (c == '"' && !wasQuoted && Trim(field).empty()) {
      field.clear();
      quoted = wasQuoted = true;
    } else if (c == ',') {
      out.push_back(std::move(field));
      field.clear();
      wasQuoted = false;
    } else {
      field += c;
    }
  }
  out.push_back(std::move(field));
  return !quoted;
}

// A decimal number without sign, in billionths; at most 6 digits before the point, 9 after.
bool Decimal(std::string_view s, int64_t& value) {
  s = Trim(s);
  const std::size_t point = s.find('.');
  const std::string_view whole = s.substr(0, point);
  const std::string_view part = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  if ((whole.empty() && part.empty()) || whole.size() > 6 || part.size() > 9) return false;
  int64_t v = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  int64_t f = 0, scale = kNano;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    scale /= 10;
    f += (c - '0') * scale;
  }
  value = v * kNano + f;
  return true;
}

bool Blank(const std::string& record, const std::string& erased) {
  return record == std::string(16, 'F') || record == erased;
}

}  // namespace

std::string ProblemText(const Problem& p) {
  return p.line > 0 ? "line " + std::to_string(p.line) + ": " + p.text : p.text;
}

std::string Unfit() {
  const prom::State& p = prom::state();
  if (p.CellWidth != 2) return "a 4-bit PROM has no channel layout";
  const uint32_t last = core::kBankBase[1] + 16u * core::kChannelsPerBank - 1;
  if (p.PromEnd < last)
    return "the PROM ends at " + p.PromEndText.str() + ", before the channel banks end at " +
           base::Hex4(static_cast<uint16_t>(last));
  return "";
}

// ---- writing ----

std::string Write() {
  core::RadioState& r = core::radio();
  const uint8_t bank = r.CurrentBank;
  std::string erased;
  for (int k = 0; k < 8; ++k) erased += base::Hex2(prom::state().ErasedByte);
  std::string out(kHeader);
  out += "\r\n";
  for (uint8_t b = 0; b < 2; ++b) {
    r.CurrentBank = b;
    for (int ch = 1; ch <= core::kChannelsPerBank; ++ch) {
      const std::string rx = prom::READ_DEC(core::ChannelAddress(ch, core::RX), 16);
      const std::string tx = prom::READ_DEC(core::ChannelAddress(ch, core::TX), 16);
      const uint8_t rxCode = core::ChannelSpacingCode(ch, core::RX), txCode = core::ChannelSpacingCode(ch, core::TX);
      // A record counts when it holds a spacing the radio knows; anything else cannot be coded back.
      const bool rxSet = !Blank(rx, erased) && rxCode != core::kNoSpacing;
      const bool txSet = !Blank(tx, erased) && txCode != core::kNoSpacing;
      if (Blank(rx, erased) && Blank(tx, erased)) continue;
      const int64_t rxHz = rxSet ? core::ToHertz(core::Decode(ch, core::RX)) : 0;
      const int64_t txHz = txSet ? core::ToHertz(core::Decode(ch, core::TX)) : 0;
      std::string duplex, comment;
      int64_t frequency = txHz, offset = 0;
      if (rxSet && txSet) {
        if (rxHz != txHz) duplex = "split", offset = rxHz;
      } else {
        duplex = "off";
        if (!txSet) frequency = rxHz;
        comment = !rxSet && !txSet ? "RX and TX records hold no known spacing"
                  : !rxSet         ? (Blank(rx, erased) ? "RX record empty" : "RX record holds no known spacing")
                                   : (Blank(tx, erased) ? "TX record empty; Frequency is the RX frequency"
                                                        : "TX record holds no known spacing; Frequency is the RX frequency");
      }
      const uint8_t code = rxSet ? rxCode : txSet ? txCode : core::kNoSpacing;
      out += std::to_string(b * 100 + ch) + ",," + HertzText(frequency) + "," + duplex + "," + HertzText(offset) +
             ",,88.5,88.5,023,NN,023,Tone->Tone," + (code == 1 ? "FM" : "NFM") + "," +
             (code == core::kNoSpacing ? "" : KhzText(code)) + ",,," + comment + ",,,,\r\n";
    }
  }
  r.CurrentBank = bank;
  return out;
}

// ---- reading ----

Reader::Reader(uint8_t radioType, uint8_t defaultSpacing)
    : type_(radioType), spacing_(defaultSpacing), seen_(kMaxChannel + 1, 0) {
  if (type_ < 1 || type_ >= core::kNoRadioType) {
    Refuse("the PROM has no radio type; choose one before a plan is read");
    stopped_ = true;
  }
}

void Reader::Refuse(std::string text) { plan_.bad.push_back({line_, std::move(text)}); }

void Reader::Feed(std::string_view bytes) {
  while (!bytes.empty() && !stopped_) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    const std::size_t room = kMaxLine + 1 - pending_.size();
    if (piece.size() > room) pendingCut_ = true;
    pending_.append(piece.substr(0, std::min(piece.size(), room)));
    if (end == std::string_view::npos) return;
    std::string_view line = pending_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Line(line, pendingCut_ || line.size() > kMaxLine);
    pending_.clear();
    pendingCut_ = false;
    bytes.remove_prefix(end + 1);
  }
}

void Reader::Finish() {
  if (!stopped_ && (!pending_.empty() || pendingCut_)) {
    std::string_view line = pending_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Line(line, pendingCut_ || line.size() > kMaxLine);
  }
  pending_.clear();
  pendingCut_ = false;
  if (!stopped_ && !header_) {
    line_ = std::max(line_, 1L);
    Refuse("no header line naming the columns (Location, Frequency, ...)");
  }
  stopped_ = true;
}

void Reader::Line(std::string_view line, bool cut) {
  ++line_;
  if (first_) {
    first_ = false;
    // A byte-order mark, as spreadsheets write one.
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  }
  if (!cut && Trim(line).empty()) return;
  if (header_ && ++dataRows_ > kMaxRows) {
    Refuse("more than " + std::to_string(kMaxRows) + " rows; the rest is not read");
    stopped_ = true;
    return;
  }
  if (cut) {
    Refuse("longer than " + std::to_string(kMaxLine) + " characters");
    if (!header_) stopped_ = true;
    return;
  }
  if (!ValidUtf8(line)) {
    Refuse("not UTF-8 text");
    if (!header_) stopped_ = true;
    return;
  }
  std::vector<std::string> fields;
  if (!SplitFields(line, fields)) {
    Refuse("a quoted field is not closed on its line");
    if (!header_) stopped_ = true;
    return;
  }
  if (!header_)
    Header(fields);
  else
    Data(fields);
}

void Reader::Header(const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string name = Lower(Trim(fields[i]));
    int* column = name == "location"    ? &location_
                  : name == "frequency" ? &frequency_
                  : name == "duplex"    ? &duplex_
                  : name == "offset"    ? &offset_
                  : name == "tstep"     ? &tstep_
                                        : nullptr;
    if (column && *column < 0) *column = static_cast<int>(i);
  }
  header_ = true;
  std::string missing;
  if (location_ < 0) missing = "Location";
  if (frequency_ < 0) missing += missing.empty() ? "Frequency" : " and Frequency";
  if (!missing.empty()) {
    Refuse("no " + missing + " column in the header line");
    stopped_ = true;
  }
}

void Reader::Data(const std::vector<std::string>& fields) {
  const auto field = [&](int column) {
    return column >= 0 && static_cast<std::size_t>(column) < fields.size() ? Trim(fields[column]) : std::string_view();
  };
  std::vector<std::string> why;
  // The channel number.
  int number = 0;
  const std::string_view location = field(location_);
  int64_t value = 0;
  const bool digits = !location.empty() && location.size() <= 6 &&
                      std::all_of(location.begin(), location.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (location.empty())
    why.push_back("Location is empty");
  else if (!digits || !Decimal(location, value))
    why.push_back("Location " + Quoted(location) + " is not a channel number");
  else if (const int64_t n = value / kNano; n < 1 || n > kMaxChannel || n % 100 == 0)
    why.push_back("Location " + std::to_string(n) + " is no channel (1-99, 101-199)");
  else
    number = static_cast<int>(n);
  if (number > 0) {
    if (const long first = seen_[static_cast<std::size_t>(number)])
      why.push_back("channel " + std::to_string(number) + " is also on line " + std::to_string(first));
    else
      seen_[static_cast<std::size_t>(number)] = line_;
  }
  const auto refuse = [&] {
    std::string text = why.front();
    for (std::size_t i = 1; i < why.size(); ++i) text += "; " + why[i];
    Refuse(text);
  };
  const std::string duplex = Lower(field(duplex_));
  if (duplex == "off") {
    if (!why.empty()) return refuse();
    plan_.listed.push_back(number);
    plan_.notes.push_back({line_, "channel " + std::to_string(number) + " skipped (Duplex off)"});
    return;
  }
  const bool plus = duplex == "+", minus = duplex == "-", split = duplex == "split";
  if (!duplex.empty() && !plus && !minus && !split)
    why.push_back("Duplex " + Quoted(field(duplex_)) + " is none of +, -, split, off or empty");
  // The frequencies, in billionths of a MHz (millihertz).
  int64_t tx = 0, rx = 0;
  bool haveTx = false, haveRx = false;
  const std::string_view frequency = field(frequency_);
  if (frequency.empty())
    why.push_back("Frequency is empty");
  else if (!(haveTx = Decimal(frequency, tx)))
    why.push_back("Frequency " + Quoted(frequency) + " is not a number");
  if (plus || minus || split) {
    int64_t offset = 0;
    const std::string_view text = field(offset_);
    if (text.empty())
      why.push_back("Offset is empty");
    else if (!Decimal(text, offset))
      why.push_back("Offset " + Quoted(text) + " is not a number");
    else if (haveTx)
      rx = split ? offset : plus ? tx + offset : tx - offset, haveRx = true;
  } else {
    rx = tx, haveRx = haveTx;
  }
  // The spacing of both records.
  uint8_t code = 0;
  const std::string_view step = field(tstep_);
  if (step.empty()) {
    if (spacing_ >= 1 && spacing_ <= 5)
      code = spacing_;
    else
      why.push_back("TStep is empty and the file has no default spacing");
  } else if (!Decimal(step, value)) {
    why.push_back("TStep " + Quoted(step) + " is not a number");
  } else {
    for (uint8_t c = 1; c <= 5; ++c)
      if (value == core::StepHertz(c) * 1'000'000) code = c;
    if (code == 0)
      why.push_back("TStep " + Quoted(step) + " kHz is not a spacing of the radio (25, 15, 12.5, 10 or 5 kHz)");
  }
  // Band and grid, once the numbers are known.
  const core::RadioTypeRow& t = core::kRadioTypes[type_];
  const int64_t low = core::ToHertz(t.BandLow) * 1000, high = core::ToHertz(t.BandHigh) * 1000;
  const std::string band = base::TrimText(base::FormatNumber("###", t.BandLow)) + " - " +
                           base::TrimText(base::FormatNumber("###", t.BandHigh)) + " MHz of " + std::string(t.Model);
  for (const auto& [name, have, f] : {std::tuple{"TX", haveTx, tx}, std::tuple{"RX", haveRx, rx}}) {
    // A simplex row is told once.
    if (!have || (name[0] == 'R' && haveTx && rx == tx)) continue;
    if (f < low || f > high) {
      why.push_back(std::string(name) + " " + MhzText(f) + " MHz is outside the band " + band);
    } else if (code != 0) {
      const int64_t grid = core::StepHertz(code) * 1000;
      if (f % grid != 0) {
        const int64_t nearest = (f + grid / 2) / grid * grid;
        why.push_back(std::string(name) + " " + MhzText(f) + " MHz is not on the " + SpacingName(code) +
                      " grid; the nearest is " + MhzText(nearest) + " MHz");
      }
    }
  }
  if (!why.empty()) return refuse();
  plan_.listed.push_back(number);
  plan_.rows.push_back({line_, number, tx / 1000, rx / 1000, code});
}

Plan Read(std::string_view text, uint8_t radioType, uint8_t defaultSpacing) {
  Reader r(radioType, defaultSpacing);
  r.Feed(text);
  r.Finish();
  return std::move(r.result());
}

// ---- coding ----

namespace {

// Calls fn(channel) for every channel in use, of both banks, that the plan does not name, with
// the bank of the channel current.
template <typename Fn>
void ForUnnamed(const Plan& plan, Fn fn) {
  core::RadioState& r = core::radio();
  const uint8_t bank = r.CurrentBank;
  std::vector<bool> named(kMaxChannel + 1, false);
  for (int n : plan.listed) named[static_cast<std::size_t>(n)] = true;
  std::string erased;
  for (int k = 0; k < 8; ++k) erased += base::Hex2(prom::state().ErasedByte);
  for (uint8_t b = 0; b < 2; ++b) {
    r.CurrentBank = b;
    for (int ch = 1; ch <= core::kChannelsPerBank; ++ch) {
      if (named[static_cast<std::size_t>(b * 100 + ch)]) continue;
      if (Blank(prom::READ_DEC(core::ChannelAddress(ch, core::RX), 16), erased) &&
          Blank(prom::READ_DEC(core::ChannelAddress(ch, core::TX), 16), erased))
        continue;
      fn(ch);
    }
  }
  r.CurrentBank = bank;
}

}  // namespace

int Unnamed(const Plan& plan) {
  int n = 0;
  ForUnnamed(plan, [&](int) { ++n; });
  return n;
}

Applied Apply(const Plan& plan, bool eraseOthers) {
  Applied a;
  // Channels to erase are found before any is coded.
  if (eraseOthers)
    ForUnnamed(plan, [&](int ch) {
      // As Del in the channel list erases a channel.
      prom::WRITE_DEC(core::ChannelAddress(ch, core::RX), std::string(32, 'F'), 32);
      ++a.erased;
    });
  core::RadioState& r = core::radio();
  const uint8_t bank = r.CurrentBank;
  for (const Row& row : plan.rows) {
    r.CurrentBank = static_cast<uint8_t>(row.number / 100);
    const int ch = row.number % 100;
    core::EncodeHertz(ch, core::RX, row.rx, row.code);
    core::EncodeHertz(ch, core::TX, row.tx, row.code);
    ++a.coded;
  }
  r.CurrentBank = bank;
  return a;
}

}  // namespace plan
