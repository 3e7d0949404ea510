#include "plan/plan.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "base/format.h"
#include "platform/text.h"
#include "prom/prom.h"
#include "radio/radio.h"

namespace plan {

namespace {

constexpr int64_t kNano = 1'000'000'000;  // decimals kept of a number
constexpr int kMaxChannel = 199;

// ---- texts ----

// A text in both languages: English, and Swedish in code page 437.
struct Told {
  std::string en, sv;
};
Told operator+(Told a, const Told& b) {
  a.en += b.en;
  a.sv += b.sv;
  return a;
}
Told Both(std::string s) { return {s, s}; }
std::string S(std::string_view s) { return std::string(s); }
Told Say(std::string en, std::string_view sv) { return {std::move(en), std::string(sv)}; }

// MHz with six decimals from millihertz; finer digits are shown when there are any.
std::string MhzText(int64_t mhz1000) {
  const bool negative = mhz1000 < 0;
  const uint64_t v = negative ? 0 - static_cast<uint64_t>(mhz1000) : static_cast<uint64_t>(mhz1000);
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
  std::snprintf(buf, sizeof buf, "%.2f", radio::kSpacingTable[code].Spacing);
  return buf;
}

// "12.5 kHz", "25 kHz".
std::string SpacingName(uint8_t code) {
  std::string s = base::TrimText(base::FormatNumber("##.#", radio::kSpacingTable[code].Spacing));
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s + " kHz";
}

// A field of the file as a message shows it: cut, so a huge field cannot make a huge message,
// and in code page 437 as every text of the program.
Told Quoted(std::string_view s) {
  std::string t = platform::Utf8ToCp437(s.substr(0, 24));
  if (s.size() > 24) t += "...";
  return Both("\"" + t + "\"");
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

// The separator of a header line: ';' when it has more of them than commas outside quotes, as a
// spreadsheet with Swedish settings saves a plan; else ','.
char Separator(std::string_view line) {
  int commas = 0, semicolons = 0;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (!quoted) commas += c == ',', semicolons += c == ';';
  }
  return semicolons > commas ? ';' : ',';
}

// Fields split by separator; a field in double quotes may hold separators and doubled quotes.
// False when a quote is not closed on the line.
bool SplitFields(std::string_view line, char separator, std::vector<std::string>& out) {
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
    } else if (c == separator) {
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

// A decimal number in billionths; at most 6 digits before the point, 9 after. A leading '-' only
// where signed; a decimal comma as well as a point where comma.
bool Decimal(std::string_view s, int64_t& value, bool comma, bool sign = false) {
  s = Trim(s);
  const bool negative = sign && !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  const std::size_t point = s.find_first_of(comma ? ".," : ".");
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
  value = (v * kNano + f) * (negative ? -1 : 1);
  return true;
}

// A channel record's 8 bytes.
using Record = std::array<uint8_t, 8>;

Record Filled(uint8_t value) {
  Record r;
  r.fill(value);
  return r;
}

// What the record of channel holds; the caller has checked that the banks lie inside the image.
Record ReadRecord(int channel, radio::Direction direction) {
  Record r = Filled(0xFF);
  (void)prom::ReadBytes(radio::ChannelAddress(channel, direction), r);
  return r;
}

bool Blank(const Record& record, const Record& erased) { return record == Filled(0xFF) || record == erased; }

Record ErasedRecord() { return Filled(prom::state().ErasedByte); }

// ---- spacings ----

// The frequency (millihertz) lies on the grid of code.
bool OnGrid(int64_t f, uint8_t code) { return code >= 1 && code <= 5 && f % (radio::StepHertz(code) * 1000) == 0; }

// The spacing a record is coded with: TStep's when the frequency lies on its grid, else the
// file's default, else the coarsest of the radio whose grid holds it; 0 when none does.
uint8_t Pick(int64_t f, uint8_t step, uint8_t fallback) {
  if (OnGrid(f, step)) return step;
  if (OnGrid(f, fallback)) return fallback;
  // The table runs from 25 kHz down to 5 kHz.
  for (uint8_t c = 1; c <= 5; ++c)
    if (OnGrid(f, c)) return c;
  return 0;
}

int64_t Nearest(int64_t f, uint8_t code) {
  const int64_t grid = radio::StepHertz(code) * 1000;
  return (f + grid / 2) / grid * grid;
}

// The grid a frequency on none is told against: TStep's, else the default, else the one with
// the nearest point.
uint8_t ToldGrid(int64_t f, uint8_t step, uint8_t fallback) {
  if (step >= 1 && step <= 5) return step;
  if (fallback >= 1 && fallback <= 5) return fallback;
  uint8_t best = 1;
  for (uint8_t c = 2; c <= 5; ++c)
    if (std::llabs(Nearest(f, c) - f) < std::llabs(Nearest(f, best) - f)) best = c;
  return best;
}

}  // namespace

std::string ProblemText(const Problem& p, Language language) {
  const std::string& text = language == Swedish ? p.swedish : p.text;
  if (p.line <= 0) return text;
  return (language == Swedish ? "rad " : "line ") + std::to_string(p.line) + ": " + text;
}

std::string Unfit(Language language) {
  const prom::State& p = prom::state();
  const bool sv = language == Swedish;
  if (p.CellWidth != 2)
    return sv ? "ett PROM med 4-bitars celler har inga kanaler" : "a 4-bit PROM has no channel layout";
  const uint32_t last = radio::kBankBase[1] + 16u * radio::kChannelsPerBank - 1;
  if (p.PromEnd < last) {
    const std::string end = base::Hex4(static_cast<uint16_t>(last));
    return sv ? "PROM:et slutar vid " + p.PromEndText.str() + std::string(", före kanalbankernas slut vid "_cp) + end
              : "the PROM ends at " + p.PromEndText.str() + ", before the channel banks end at " + end;
  }
  return "";
}

// ---- writing ----

std::string Write() {
  radio::State& r = radio::state();
  const uint8_t bank = r.CurrentBank;
  const Record erased = ErasedRecord();
  std::string out(kHeader);
  out += "\r\n";
  for (uint8_t b = 0; b < 2; ++b) {
    r.CurrentBank = b;
    for (int ch = 1; ch <= radio::kChannelsPerBank; ++ch) {
      const Record rx = ReadRecord(ch, radio::RX);
      const Record tx = ReadRecord(ch, radio::TX);
      const uint8_t rxCode = radio::ChannelSpacingCode(ch, radio::RX), txCode = radio::ChannelSpacingCode(ch, radio::TX);
      // A record counts when it holds a spacing the radio knows; anything else cannot be coded back.
      const bool rxSet = !Blank(rx, erased) && rxCode != radio::kNoSpacing;
      const bool txSet = !Blank(tx, erased) && txCode != radio::kNoSpacing;
      if (Blank(rx, erased) && Blank(tx, erased)) continue;
      const int64_t rxHz = rxSet ? radio::ToHertz(radio::Decode(ch, radio::RX)) : 0;
      const int64_t txHz = txSet ? radio::ToHertz(radio::Decode(ch, radio::TX)) : 0;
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
      const uint8_t code = rxSet ? rxCode : txSet ? txCode : radio::kNoSpacing;
      // CHIRP refuses a row without a Power; 50W is the one it gives a new row.
      out += std::to_string(b * 100 + ch) + ",," + HertzText(frequency) + "," + duplex + "," + HertzText(offset) +
             ",,88.5,88.5,023,NN,023,Tone->Tone," + (code == 1 ? "FM" : "NFM") + "," +
             (code == radio::kNoSpacing ? "" : KhzText(code)) + ",,50W," + comment + ",,,,\r\n";
    }
  }
  r.CurrentBank = bank;
  return out;
}

std::vector<Held> Holdings() {
  radio::State& r = radio::state();
  const uint8_t bank = r.CurrentBank;
  const Record erased = ErasedRecord();
  std::vector<Held> held(kMaxChannel + 1);
  for (uint8_t b = 0; b < 2; ++b) {
    r.CurrentBank = b;
    for (int ch = 1; ch <= radio::kChannelsPerBank; ++ch) {
      bool set = true;
      for (radio::Direction d : {radio::RX, radio::TX})
        set = set && !Blank(ReadRecord(ch, d), erased) &&
              radio::ChannelSpacingCode(ch, d) != radio::kNoSpacing;
      if (set)
        held[static_cast<std::size_t>(b * 100 + ch)] = {true, radio::ToHertz(radio::Decode(ch, radio::TX)),
                                                        radio::ToHertz(radio::Decode(ch, radio::RX))};
    }
  }
  r.CurrentBank = bank;
  return held;
}

// ---- reading ----

Reader::Reader(uint8_t radioType, uint8_t defaultSpacing, std::vector<Held> held)
    : type_(radioType), spacing_(defaultSpacing), held_(std::move(held)), seen_(kMaxChannel + 1, 0) {
  if (type_ < 1 || type_ >= radio::kNoRadioType) {
    Refuse("the PROM has no radio type; choose one before a plan is read",
           "PROM:et har ingen radiotyp; välj en innan en plan läses in"_cp);
    stopped_ = true;
  }
}

void Reader::Refuse(std::string text, std::string_view swedish) {
  plan_.bad.push_back({line_, std::move(text), std::string(swedish)});
}

void Reader::Feed(std::string_view bytes) {
  while (!bytes.empty() && !stopped_) {
    // CR LF is one line end, also when the two come in different pieces.
    if (std::exchange(afterCr_, false) && bytes.front() == '\n') {
      bytes.remove_prefix(1);
      continue;
    }
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::string_view piece = bytes.substr(0, end);
    const std::size_t room = kMaxLine + 1 - pending_.size();
    if (piece.size() > room) pendingCut_ = true;
    pending_.append(piece.substr(0, std::min(piece.size(), room)));
    if (end == std::string_view::npos) return;
    afterCr_ = bytes[end] == '\r';
    Line(pending_, pendingCut_ || pending_.size() > kMaxLine);
    pending_.clear();
    pendingCut_ = false;
    bytes.remove_prefix(end + 1);
  }
}

void Reader::Finish() {
  if (!stopped_ && (!pending_.empty() || pendingCut_)) Line(pending_, pendingCut_ || pending_.size() > kMaxLine);
  pending_.clear();
  pendingCut_ = false;
  stopped_ = true;
}

void Reader::Line(std::string_view line, bool cut) {
  ++line_;
  if (first_) {
    first_ = false;
    // A byte-order mark, as spreadsheets write one.
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  }
  // A comment line, anywhere: CHIRP keeps them and writes them back where they stood.
  if (!line.empty() && line.front() == '#') return;
  if (!cut && Trim(line).empty()) return;
  if (header_ && ++dataRows_ > kMaxRows) {
    Refuse("more than " + std::to_string(kMaxRows) + " rows; the rest is not read",
           S("mer än "_cp) + std::to_string(kMaxRows) + S(" rader; resten läses inte"_cp));
    stopped_ = true;
    return;
  }
  if (cut) {
    Refuse("longer than " + std::to_string(kMaxLine) + " characters",
           S("längre än "_cp) + std::to_string(kMaxLine) + " tecken");
    if (!header_) stopped_ = true;
    return;
  }
  if (!ValidUtf8(line)) {
    Refuse("not UTF-8 text", "ingen UTF-8-text");
    if (!header_) stopped_ = true;
    return;
  }
  if (!header_) separator_ = Separator(line);
  std::vector<std::string> fields;
  if (!SplitFields(line, separator_, fields)) {
    Refuse("a quoted field is not closed on its line", "ett fält inom citattecken slutar inte på sin rad"_cp);
    if (!header_) stopped_ = true;
    return;
  }
  // CHIRP takes a quoted first field that begins with '#' for a comment too.
  if (!fields[0].empty() && fields[0][0] == '#') {
    if (header_) --dataRows_;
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
  if (location_ < 0 || frequency_ < 0) {
    const bool both = location_ < 0 && frequency_ < 0;
    const std::string missing = both ? "Location and Frequency" : location_ < 0 ? "Location" : "Frequency";
    const std::string saknas = both ? "Location och Frequency" : missing;
    Refuse("no " + missing + " column in the header line", "ingen kolumn " + saknas + " i rubrikraden");
    stopped_ = true;
  }
}

void Reader::Data(const std::vector<std::string>& fields) {
  const auto field = [&](int column) {
    return column >= 0 && static_cast<std::size_t>(column) < fields.size() ? Trim(fields[column]) : std::string_view();
  };
  const bool comma = separator_ == ';';
  std::vector<Told> why;
  // The channel number.
  int number = 0;
  const std::string_view location = field(location_);
  int64_t value = 0;
  const bool digits = !location.empty() && location.size() <= 6 &&
                      std::all_of(location.begin(), location.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (location.empty())
    why.push_back(Say("Location is empty", "Location är tom"_cp));
  else if (!digits || !Decimal(location, value, false))
    why.push_back(Both("Location ") + Quoted(location) + Say(" is not a channel number", " är inget kanalnummer"_cp));
  else if (const int64_t n = value / kNano; n < 1 || n > kMaxChannel || n % 100 == 0)
    why.push_back(Both("Location " + std::to_string(n)) +
                  Say(" is no channel (1-99, 101-199)", " är ingen kanal (1-99, 101-199)"_cp));
  else
    number = static_cast<int>(n);
  if (number > 0) {
    if (const long first = seen_[static_cast<std::size_t>(number)])
      why.push_back(Say("channel " + std::to_string(number) + " is also on line " + std::to_string(first),
                        "kanal " + std::to_string(number) + std::string(" finns redan på rad "_cp) + std::to_string(first)));
    else
      seen_[static_cast<std::size_t>(number)] = line_;
  }
  const auto refuse = [&] {
    Told text = why.front();
    for (std::size_t i = 1; i < why.size(); ++i) text = text + Both("; ") + why[i];
    Refuse(std::move(text.en), std::move(text.sv));
  };
  const std::string duplex = Lower(field(duplex_));
  if (duplex == "off") {
    if (!why.empty()) return refuse();
    plan_.listed.push_back(number);
    plan_.notes.push_back({line_, "channel " + std::to_string(number) + " skipped (Duplex off)",
                           "kanal " + std::to_string(number) + std::string(" hoppas över (Duplex off)"_cp)});
    return;
  }
  const bool plus = duplex == "+", minus = duplex == "-", split = duplex == "split";
  if (!duplex.empty() && !plus && !minus && !split)
    why.push_back(Both("Duplex ") + Quoted(field(duplex_)) +
                  Say(" is none of +, -, split, off or empty", " är inget av +, -, split, off eller tomt"_cp));
  // The frequencies, in billionths of a MHz (millihertz). A sign is read, so that whatever a
  // record decodes to comes back.
  int64_t tx = 0, rx = 0;
  bool haveTx = false, haveRx = false;
  const std::string_view frequency = field(frequency_);
  if (frequency.empty())
    why.push_back(Say("Frequency is empty", "Frequency är tom"_cp));
  else if (!(haveTx = Decimal(frequency, tx, comma, true)))
    why.push_back(Both("Frequency ") + Quoted(frequency) + Say(" is not a number", " är inget tal"_cp));
  if (plus || minus || split) {
    int64_t offset = 0;
    const std::string_view text = field(offset_);
    if (text.empty())
      why.push_back(Say("Offset is empty", "Offset är tom"_cp));
    else if (!Decimal(text, offset, comma, true))
      why.push_back(Both("Offset ") + Quoted(text) + Say(" is not a number", " är inget tal"_cp));
    else if (haveTx)
      rx = split ? offset : plus ? tx + offset : tx - offset, haveRx = true;
  } else {
    rx = tx, haveRx = haveTx;
  }
  // TStep, when it is a spacing of the radio; a tuning step of another radio (6.25) says nothing.
  uint8_t step = 0;
  if (const std::string_view text = field(tstep_); !text.empty()) {
    if (!Decimal(text, value, comma))
      why.push_back(Both("TStep ") + Quoted(text) + Say(" is not a number", " är inget tal"_cp));
    else
      for (uint8_t c = 1; c <= 5; ++c)
        if (value == radio::StepHertz(c) * 1'000'000) step = c;
  }
  // A row naming what its channel holds leaves both records as they are, whatever their spacings.
  const std::size_t at = static_cast<std::size_t>(number);
  const bool keep = number > 0 && haveTx && haveRx && at < held_.size() && held_[at].set && tx % 1000 == 0 &&
                    rx % 1000 == 0 && held_[at].tx == tx / 1000 && held_[at].rx == rx / 1000;
  // Band and grid, once the numbers are known.
  const radio::RadioTypeRow& t = radio::kRadioTypes[type_];
  const int64_t low = radio::ToHertz(t.BandLow) * 1000, high = radio::ToHertz(t.BandHigh) * 1000;
  const std::string band = base::TrimText(base::FormatNumber("###", t.BandLow)) + " - " +
                           base::TrimText(base::FormatNumber("###", t.BandHigh)) + " MHz ";
  uint8_t codes[2] = {0, 0};  // RX, TX
  for (const auto& [name, have, f, code] :
       {std::tuple{"TX", haveTx, tx, &codes[1]}, std::tuple{"RX", haveRx, rx, &codes[0]}}) {
    if (!have) continue;
    if (!keep) *code = Pick(f, step, spacing_);
    // A simplex row is told once.
    if (name[0] == 'R' && haveTx && rx == tx) continue;
    const Told which = Both(std::string(name) + " " + MhzText(f) + " MHz");
    if (f < low || f > high) {
      const Told outside = which + Say(" is outside the band " + band + "of " + std::string(t.Model),
                                       S(" ligger utanför bandet "_cp) + band + S("för "_cp) + std::string(t.Model));
      if (!keep) {
        why.push_back(outside);
      } else {
        const Told left = Say("channel " + std::to_string(number) + " left as it is: ",
                              "kanal " + std::to_string(number) + std::string(" lämnas som den är: "_cp)) + outside;
        plan_.notes.push_back({line_, left.en, left.sv});
      }
    } else if (!keep && *code == 0) {
      const uint8_t grid = ToldGrid(f, step, spacing_);
      const std::string nearest = " (nearest " + MhzText(Nearest(f, grid)) + ")";
      why.push_back(which + Say(" is not on the " + SpacingName(grid) + " grid" + nearest,
                                S(" ligger inte på "_cp) + SpacingName(grid) + S("-rastret (närmast "_cp) +
                                    MhzText(Nearest(f, grid)) + ")"));
    }
  }
  if (!why.empty()) return refuse();
  plan_.listed.push_back(number);
  plan_.rows.push_back({line_, number, tx / 1000, rx / 1000, codes[1], codes[0], keep});
  if (keep || (codes[0] == spacing_ && codes[1] == spacing_)) return;
  // Every other spacing is told, so that a plan never changes one unseen.
  ++plan_.otherSpacing;
  const std::string rxName = SpacingName(codes[0]), txName = SpacingName(codes[1]);
  Told note = Say("channel " + std::to_string(number) + " coded with ", "kanal " + std::to_string(number) + " kodad med ");
  note = note + (codes[0] == codes[1] ? Say(rxName + " spacing", rxName + std::string(" kanalavstånd"_cp))
                                      : Say("RX at " + rxName + " and TX at " + txName + " spacing",
                                            S("RX på "_cp) + rxName + S(" och TX på "_cp) + txName + S(" kanalavstånd"_cp)));
  note = note + (spacing_ >= 1 && spacing_ <= 5
                     ? Say("; the file's default is " + SpacingName(spacing_),
                           S("; filens standard är "_cp) + SpacingName(spacing_))
                     : Say("; the file has no default spacing", "; filen har inget standardavstånd"_cp));
  plan_.notes.push_back({line_, note.en, note.sv});
}

Plan Read(std::string_view text, uint8_t radioType, uint8_t defaultSpacing, std::vector<Held> held) {
  Reader r(radioType, defaultSpacing, std::move(held));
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
  radio::State& r = radio::state();
  const uint8_t bank = r.CurrentBank;
  std::vector<bool> named(kMaxChannel + 1, false);
  for (int n : plan.listed) named[static_cast<std::size_t>(n)] = true;
  const Record erased = ErasedRecord();
  for (uint8_t b = 0; b < 2; ++b) {
    r.CurrentBank = b;
    for (int ch = 1; ch <= radio::kChannelsPerBank; ++ch) {
      if (named[static_cast<std::size_t>(b * 100 + ch)]) continue;
      if (Blank(ReadRecord(ch, radio::RX), erased) && Blank(ReadRecord(ch, radio::TX), erased)) continue;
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
      std::array<uint8_t, 16> both;  // the RX record and the TX record after it
      both.fill(0xFF);
      prom::WriteBytes(radio::ChannelAddress(ch, radio::RX), both);
      ++a.erased;
    });
  radio::State& r = radio::state();
  const uint8_t bank = r.CurrentBank;
  for (const Row& row : plan.rows) {
    ++a.coded;
    if (row.keep) continue;
    r.CurrentBank = static_cast<uint8_t>(row.number / 100);
    const int ch = row.number % 100;
    radio::EncodeHertz(ch, radio::RX, row.rx, row.rxCode);
    radio::EncodeHertz(ch, radio::TX, row.tx, row.txCode);
  }
  r.CurrentBank = bank;
  return a;
}

}  // namespace plan
