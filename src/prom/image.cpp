#include <algorithm>
#include <cstring>
#include <new>

#include "base/settings.h"
#include "prom/cells.h"
#include "prom/prom.h"
#include "base/format.h"

namespace prom {

using namespace detail;

namespace {

constexpr std::size_t kMaxDigits = 72;

void MarkChanged(State& s) {
  s.Saved = false;
  ForgetChecksum();
}

// With 8-bit cells the trace shows the written bytes apart: A1B2C3 becomes A1 B2 C3.
std::string TraceData(std::string_view text, int count, uint8_t width) {
  std::string t(text);
  if (width == 2 && count > 2)
    for (int k = 1; k <= count / 2 - 1; ++k) {
      const std::size_t at = static_cast<std::size_t>(3 * k - 1);
      t.insert(std::min(at, t.size()), 1, ' ');
    }
  return t;
}

}  // namespace

namespace {

// The value of up to 4 hex digits of either case; a text that is no hex gives 0 from there on.
uint16_t LayoutNumber(std::string_view digits) {
  uint16_t v = 0;
  for (char c : digits.substr(0, std::min<std::size_t>(digits.size(), 4))) {
    const char u = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    const int d = DigitValue(u);
    if (d < 0) return 0;
    v = static_cast<uint16_t>(v * 16 + d);
  }
  return v;
}

}  // namespace

int Image::Allocate(std::string_view end, uint8_t width, std::string_view erased, std::size_t count, uint8_t fill,
                    std::vector<uint8_t>* take) {
  PromEndText = end;
  PromEnd = LayoutNumber(end);
  // Any width but 1 is taken as 8-bit cells: a width of 0 would never advance a read.
  CellWidth = width == 1 ? 1 : 2;
  ErasedText = erased;
  ErasedByte = static_cast<uint8_t>(LayoutNumber(ErasedText));
  if (take && take->size() == count) {
    cells.swap(*take);
    return 0;
  }
  cells = {};
  try {
    cells.assign(count, fill);
  } catch (const std::bad_alloc&) {
    cells = {};
    return kNoMemory;
  }
  return 0;
}

Image Image::Make(std::string_view end, uint8_t width, std::string_view erased) {
  Image im;
  im.Allocate(end, width, erased, std::size_t{LayoutNumber(end)} + 1, static_cast<uint8_t>(LayoutNumber(erased)));
  return im;
}

State& state() {
  static State s;
  return s;
}

namespace {
Observer g_silent;
Observer* g_observer = &g_silent;
}  // namespace

void Observer::AddressOutside(uint16_t, std::string_view, std::string_view) {}
void Observer::Fatal(std::string_view, std::string_view, uint16_t) {}
void Observer::FillBegins() {}
void Observer::ChecksumBegins() {}
void Observer::ChecksumDone() {}
void Observer::Traced() {}
void Observer::CannotCompensate(uint16_t, std::string_view) {}

void SetObserver(Observer* o) { g_observer = o ? o : &g_silent; }
Observer& observer() { return *g_observer; }

bool MAKE_PROM(std::string_view end, uint8_t width, std::string_view erased, bool fill, std::vector<uint8_t>* take) {
  State& s = state();
  // Every access goes through Cell(), which checks the address against the cells.
  const uint16_t last = HTOD(end);
  const uint8_t erasedByte = static_cast<uint8_t>(HTOD(CutText<2>(erased)));
  s.ImageExists = false;
  const bool taken = take && take->size() == std::size_t{last} + 1;
  const int error = s.Allocate(end, width, erased, std::size_t{last} + 1, fill ? erasedByte : 0, taken ? take : nullptr);
  s.PromEnd = last;
  s.ErasedByte = erasedByte;
  base::settings().HexPrintEnd = s.PromEndText.str();
  ForgetChecksum();
  s.LastPage = static_cast<uint8_t>(HTOD(s.PromEndText.str().substr(0, 2)));
  if (error != 0) {
    observer().Fatal("MAKE_PROM", "Minnet räcker ej till! Size = "_cp + s.PromEndText, static_cast<uint16_t>(error));
    return false;
  }
  s.ImageExists = true;
  return taken;
}

namespace {

uint8_t Shown(const State& s, uint8_t stored) { return s.CellWidth == 2 ? stored : stored & 15; }

// The trace line of a write of text (count digits) at address, handed to the trace output while
// tracing is on; false when the output refused it.
bool Trace(uint16_t address, std::string_view text, int count) {
  if (!base::settings().TraceOn) return true;
  State& s = state();
  s.TraceLine = base::settings().TracePrefix + "A=" + base::Hex4(address) + ",D=" +
                TraceData(text, count, s.CellWidth) + ";";
  observer().Traced();
  return !s.TraceOutput || s.TraceOutput(s.TraceLine.str());
}

// Stores values from address on; once one is stored the image has changed. False at the first
// cell beyond the image, after the warning that names text.
bool Store(uint16_t address, std::span<const uint8_t> values, std::string_view text) {
  State& s = state();
  const uint8_t mask = s.CellWidth == 2 ? 0xFF : 0x0F;
  bool wrote = false;
  for (const uint8_t v : values) {
    uint8_t* cell = Cell(s, address);
    if (!cell) {
      // The cells already written stay; the image has changed all the same.
      if (wrote) MarkChanged(s);
      AddressWarning(address, text, "WRITE");
      return false;
    }
    *cell = v & mask;
    wrote = true;
    ++address;
  }
  if (wrote) MarkChanged(s);
  return true;
}

}  // namespace

// ReadValues; how many cells it read.
std::size_t detail::ReadSome(uint16_t address, std::span<uint8_t> out) {
  State& s = state();
  for (std::size_t i = 0; i < out.size(); ++i, ++address) {
    const uint8_t* cell = Cell(s, address);
    if (!cell) {
      AddressWarning(address, CellDigits(out.first(i)).substr(0, kMaxDigits), "READ");
      return i;
    }
    out[i] = Shown(s, *cell);
  }
  return out.size();
}

bool ReadValues(uint16_t address, std::span<uint8_t> out) { return ReadSome(address, out) == out.size(); }

uint8_t ReadValue(uint16_t address) {
  uint8_t v = 0;
  return ReadValues(address, {&v, 1}) ? v : 0;
}

bool WriteValues(uint16_t address, std::span<const uint8_t> values) {
  // A line of the trace per 72 digits, as WRITE_DEC takes them.
  const std::size_t perLine = kMaxDigits / state().CellWidth;
  for (std::size_t at = 0; at < values.size(); at += perLine) {
    const std::span<const uint8_t> part = values.subspan(at, std::min(perLine, values.size() - at));
    const std::string digits = CellDigits(part);
    const auto where = static_cast<uint16_t>(address + at);
    if (!Trace(where, digits, static_cast<int>(digits.size())) || !Store(where, part, digits)) return false;
  }
  return true;
}

bool WriteValue(uint16_t address, uint8_t value) { return WriteValues(address, {&value, 1}); }

uint32_t CellsOfBytes(uint32_t bytes) { return state().CellWidth == 2 ? bytes : 2 * bytes; }

bool ReadBytes(uint16_t address, std::span<uint8_t> out) {
  if (state().CellWidth == 2) return ReadValues(address, out);
  // Digits a run cut short does not reach keep what out held.
  std::vector<uint8_t> digits;
  digits.reserve(2 * out.size());
  for (const uint8_t b : out) {
    digits.push_back(b >> 4);
    digits.push_back(b & 15);
  }
  const bool ok = ReadValues(address, digits);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(digits[2 * i] << 4 | digits[2 * i + 1]);
  return ok;
}

bool WriteBytes(uint16_t address, std::span<const uint8_t> bytes) {
  if (state().CellWidth == 2) return WriteValues(address, bytes);
  std::vector<uint8_t> digits;
  digits.reserve(2 * bytes.size());
  for (const uint8_t b : bytes) {
    digits.push_back(b >> 4);
    digits.push_back(b & 15);
  }
  return WriteValues(address, digits);
}

void WriteRecordBytes(uint16_t address, std::span<const uint8_t> bytes) {
  State& s = state();
  if (s.CellWidth == 2) {
    WriteValues(address, bytes);
    return;
  }
  // 4-bit image: every data byte is stored whole, one per cell, without a trace.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto at = static_cast<uint16_t>(address + i);
    uint8_t* cell = Cell(s, at);
    if (!cell) {
      std::string data;
      for (const uint8_t b : bytes) data += base::Hex2(b);
      AddressWarning(at, data.substr(0, kMaxDigits), "WRI S-REC");
      continue;
    }
    *cell = bytes[i];
  }
  ForgetChecksum();
}

uint16_t CompensationArea() { return HTOD(state().CompensationAreaText); }

std::string detail::CellDigits(std::span<const uint8_t> values) {
  const bool wide = state().CellWidth == 2;
  std::string digits;
  digits.reserve(values.size() * (wide ? 2 : 1));
  for (const uint8_t v : values) {
    if (wide) digits += kHexDigits[v >> 4];
    digits += kHexDigits[v & 15];
  }
  return digits;
}

std::string READ_DEC(uint16_t address, int count) {
  const int width = state().CellWidth;
  if (count % 2 != 0 && width == 2) observer().Fatal("READ_DEC", "ODD", static_cast<uint16_t>(count));
  // Cells at positions 1, 1 + width, ... up to count; always at least one. Past 72 digits the
  // cells are still read, so the address limit is checked as before.
  std::vector<uint8_t> values(count < 1 ? 1 : static_cast<std::size_t>((count - 1) / width + 1));
  const std::size_t got = ReadSome(address, values);
  return CellDigits(std::span<const uint8_t>(values).first(got)).substr(0, kMaxDigits);
}

std::optional<std::string_view> HeldValues(uint32_t first, uint32_t count) {
  const State& s = state();
  // 8-bit cells held in memory are the values themselves.
  if (s.CellWidth == 1 || count == 0 || first + count - 1 > s.PromEnd || first + count > s.cells.size())
    return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(s.cells.data()) + first, count);
}

std::string CellValues(uint32_t first, uint32_t count) {
  if (const auto held = HeldValues(first, count)) return std::string(*held);
  std::string values(count, '\0');
  (void)ReadValues(static_cast<uint16_t>(first), {reinterpret_cast<uint8_t*>(values.data()), count});
  return values;
}

// WRITE_DEC: the text traced as it was given, then checked, then its cells stored.
bool detail::WriteCells(uint16_t address, std::string_view text, int count) {
  State& s = state();
  const int width = s.CellWidth;
  text = text.substr(0, std::min(text.size(), kMaxDigits));
  if (!Trace(address, text, count)) return false;
  if (count == 0) return true;
  if (count != static_cast<int>(text.size())) {
    observer().Fatal("WRITE_DEC", "A=" + base::Hex4(address) + " D=" + std::string(text),
                     static_cast<uint16_t>(count));
    return false;
  }
  if (count % 2 != 0 && width == 2) {
    observer().Fatal("WRITE_DEC", "ODD", static_cast<uint16_t>(count));
    return false;
  }
  // Each cell's digits are read before its address is checked: the cells inside the image and
  // the first beyond it (HTOD only for a text that is no hex, to report it).
  std::vector<uint8_t> values;
  const char* digits = text.data();
  for (int position = 0, at = address; position < count; position += width, ++at) {
    const int hi = width == 2 ? DigitValue(digits[position]) : 0;
    const int lo = DigitValue(digits[position + width - 1]);
    values.push_back(static_cast<uint8_t>(
        (hi | lo) >= 0 ? hi << 4 | lo : HTOD(text.substr(static_cast<std::size_t>(position), width))));
    if (!Cell(s, static_cast<uint16_t>(at))) break;
  }
  return Store(address, values, text);
}

void WRITE_DEC(uint16_t address, std::string_view text, int count) { WriteCells(address, text, count); }

std::string ReadAt(std::string_view base, uint16_t offset, int count) {
  return READ_DEC(static_cast<uint16_t>(HTOD(base) + offset), count);
}

void WriteAt(std::string_view base, uint16_t offset, std::string_view text, int count) {
  WRITE_DEC(static_cast<uint16_t>(HTOD(base) + offset), text, count);
}

void CopyCells(uint16_t source, uint16_t destination, uint16_t count) {
  // A cell at a time, read and written through the one write path, so each is traced.
  auto copy = [&](uint16_t i) {
    uint8_t v = 0;
    return ReadValues(static_cast<uint16_t>(source + i), {&v, 1}) && WriteValue(static_cast<uint16_t>(destination + i), v);
  };
  if (source < destination) {
    for (uint32_t i = count; i-- > 0;)
      if (!copy(static_cast<uint16_t>(i))) return;
  } else {
    for (uint32_t i = 0; i < count; ++i)
      if (!copy(static_cast<uint16_t>(i))) return;
  }
}

bool detail::FillRange(uint16_t start, uint16_t end, uint8_t value) {
  observer().FillBegins();
  if (end < start) return true;
  State& s = state();
  // One cell per address whatever the width; a 4-bit cell takes the low digit.
  const uint8_t v = Shown(s, value);
  if (!base::settings().TraceOn && InImage(s, end)) {
    // Nothing to trace and no cell beyond the image: what a write per cell comes to, at once.
    std::fill(s.cells.begin() + start, s.cells.begin() + end + 1, v);
    MarkChanged(s);
    return true;
  }
  for (uint32_t a = start; a <= end; ++a)
    if (!WriteValue(static_cast<uint16_t>(a), v)) return false;
  return true;
}

void FillCells(std::string_view start, std::string_view end, std::string_view value) {
  FillRange(HTOD(start), HTOD(end), static_cast<uint8_t>(HTOD(value)));
}

uint8_t HexDigit(char c) {
  const int v = DigitValue(c);
  if (v >= 0) return static_cast<uint8_t>(v);
  observer().Fatal("HTOD", "Ej hextecken " + std::string(1, c), static_cast<uint8_t>(c));
  return 0;
}

uint16_t HTOD(std::string_view text) {
  text = text.substr(0, std::min<std::size_t>(text.size(), 4));
  uint16_t result = 0;
  for (char c : text) result = static_cast<uint16_t>(result * 16 + HexDigit(c));
  return result;
}

std::string HexRow(std::string_view address) {
  const uint8_t width = state().CellWidth;
  const std::string digits = READ_DEC(HTOD(address), 16 * width);
  std::string row;
  row.reserve(48);
  for (std::size_t at = 0; at + width <= digits.size() && row.size() < 48; at += width) {
    row.append(width == 2 ? 1 : 2, ' ');
    row.append(digits, at, width);
  }
  // A read cut short at the address limit still gives a full row.
  row.resize(48, ' ');
  return row;
}

std::string CellChars(uint16_t address, int count, bool translate) {
  count = std::clamp(count, 0, 16);
  if (count == 0) return {};
  uint8_t values[16];
  const std::span<uint8_t> run(values, static_cast<std::size_t>(count));
  // A read cut short at the address limit gives the characters before it.
  std::string chars;
  for (const uint8_t v : run.first(ReadSome(address, run))) {
    switch (v) {
      // Printers and the screen would act on these.
      case 7: case 8: case 10: case 12: case 13: case 27:
        chars += '.';
        break;
      case 255:
        chars += ' ';
        break;
      default:
        chars += static_cast<char>(v);
    }
  }
  return translate ? NationalSwap(chars, true) : chars;
}

std::string NationalSwap(std::string_view text, bool toSwedish) {
  static constexpr std::string_view kSwedish = "åäöÅÄÖ"_cp;
  static constexpr std::string_view kSevenBit = "}{|][\\";
  const std::string_view from = toSwedish ? kSevenBit : kSwedish;
  const std::string_view to = toSwedish ? kSwedish : kSevenBit;
  std::string out(text.substr(0, std::min<std::size_t>(text.size(), 16)));
  for (char& c : out)
    if (const auto k = from.find(c); k != std::string_view::npos) c = to[k];
  return out;
}

void AddressWarning(uint16_t address, std::string_view data, std::string_view operation) {
  observer().AddressOutside(address, data, operation);
  observer().Fatal("HEXPROM:VARNING", "Attempt to " + std::string(operation) + " outside prom address limits!", address);
}

}  // namespace prom
