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
  setup::settings().HexPrintEnd = s.PromEndText.str();
  ForgetChecksum();
  s.LastPage = static_cast<uint8_t>(HTOD(s.PromEndText.str().substr(0, 2)));
  if (error != 0) {
    observer().Fatal("MAKE_PROM", "Minnet räcker ej till! Size = "_cp + s.PromEndText, static_cast<uint16_t>(error));
    return false;
  }
  s.ImageExists = true;
  return taken;
}

bool detail::ReadCells(uint16_t address, int count, std::string& text) {
  State& s = state();
  const int width = s.CellWidth;
  if (count % 2 != 0 && width == 2) observer().Fatal("READ_DEC", "ODD", static_cast<uint16_t>(count));
  // Cells at positions 1, 1 + width, ... up to count; always at least one.
  const int cells = count < 1 ? 1 : (count - 1) / width + 1;
  text.resize(std::min<std::size_t>(static_cast<std::size_t>(cells) * width, kMaxDigits));
  char* out = text.data();
  std::size_t length = 0;
  for (int i = 0; i < cells; ++i, ++address) {
    const uint8_t* cell = Cell(s, address);
    if (!cell) {
      text.resize(length);
      AddressWarning(address, text, "READ");
      return false;
    }
    // Past 72 digits the cells are still visited, so the address limit is checked as before.
    if (length < kMaxDigits) {
      if (width == 2) out[length++] = kHexDigits[*cell >> 4];
      out[length++] = kHexDigits[*cell & 15];
    }
  }
  text.resize(length);
  return true;
}

std::string READ_DEC(uint16_t address, int count) {
  std::string text;
  ReadCells(address, count, text);
  return text;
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
  const bool nibbles = state().CellWidth == 1;
  const uint32_t width = nibbles ? 1 : 2, perRead = kMaxDigits / width;
  std::string values;
  values.reserve(count);
  for (uint32_t at = first; at < first + count; at += perRead) {
    const uint32_t n = std::min(perRead, first + count - at);
    const std::string digits = READ_DEC(static_cast<uint16_t>(at), static_cast<int>(n * width));
    if (nibbles)
      for (char c : digits) values += static_cast<char>(DigitValue(c));
    else
      for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        values += static_cast<char>(DigitValue(digits[i]) << 4 | DigitValue(digits[i + 1]));
  }
  return values;
}

bool detail::WriteCells(uint16_t address, std::string_view text, int count) {
  State& s = state();
  const uint8_t width = s.CellWidth;
  text = text.substr(0, std::min(text.size(), kMaxDigits));
  if (setup::settings().TraceOn) {
    s.TraceLine = setup::settings().TracePrefix + "A=" + base::Hex4(address) + ",D=" +
                  TraceData(text, count, width) + ";";
    observer().Traced();
    if (s.TraceOutput && !s.TraceOutput(s.TraceLine.str())) return false;
  }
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
  bool wrote = false;
  const char* digits = text.data();
  for (int position = 0; position < count; position += width) {
    // The digits are converted here; HTOD only for a text that is no hex, to report it.
    const int hi = width == 2 ? DigitValue(digits[position]) : 0;
    const int lo = DigitValue(digits[position + width - 1]);
    const auto value = static_cast<uint8_t>(
        (hi | lo) >= 0 ? hi << 4 | lo : HTOD(text.substr(static_cast<std::size_t>(position), width)));
    uint8_t* cell = Cell(s, address);
    if (!cell) {
      // The cells already written stay; the image has changed all the same.
      if (wrote) MarkChanged(s);
      AddressWarning(address, text, "WRITE");
      return false;
    }
    *cell = value;
    wrote = true;
    ++address;
  }
  MarkChanged(s);
  return true;
}

void WRITE_DEC(uint16_t address, std::string_view text, int count) { WriteCells(address, text, count); }

std::string ReadAt(std::string_view base, uint16_t offset, int count) {
  return READ_DEC(static_cast<uint16_t>(HTOD(base) + offset), count);
}

void WriteAt(std::string_view base, uint16_t offset, std::string_view text, int count) {
  WRITE_DEC(static_cast<uint16_t>(HTOD(base) + offset), text, count);
}

void CopyCells(uint16_t source, uint16_t destination, uint16_t count) {
  const int width = state().CellWidth;
  std::string cell;
  auto copy = [&](uint16_t i) {
    return ReadCells(static_cast<uint16_t>(source + i), width, cell) &&
           WriteCells(static_cast<uint16_t>(destination + i), cell, width);
  };
  if (source < destination) {
    for (uint32_t i = count; i-- > 0;)
      if (!copy(static_cast<uint16_t>(i))) return;
  } else {
    for (uint32_t i = 0; i < count; ++i)
      if (!copy(static_cast<uint16_t>(i))) return;
  }
}

std::string detail::CellText(uint8_t value) {
  if (state().CellWidth == 2) return base::Hex2(value);
  return std::string(1, kHexDigits[value & 15]);
}

bool detail::FillRange(uint16_t start, uint16_t end, std::string_view value) {
  observer().FillBegins();
  if (end < start) return true;
  // One cell per address whatever the width; a one-digit value such as "F" means 0F.
  const std::string cell = CellText(static_cast<uint8_t>(HTOD(value)));
  State& s = state();
  const int width = s.CellWidth;
  if (!setup::settings().TraceOn && InImage(s, end)) {
    // Nothing to trace and no cell beyond the image: what a write per cell comes to, at once.
    const auto byte = static_cast<uint8_t>(width == 2 ? DigitValue(cell[0]) << 4 | DigitValue(cell[1])
                                                      : DigitValue(cell[0]));
    for (uint32_t a = start; a <= end; ++a) *Cell(s, static_cast<uint16_t>(a)) = byte;
    MarkChanged(s);
    return true;
  }
  for (uint32_t a = start; a <= end; ++a)
    if (!WriteCells(static_cast<uint16_t>(a), cell, width)) return false;
  return true;
}

void FillCells(std::string_view start, std::string_view end, std::string_view value) {
  FillRange(HTOD(start), HTOD(end), value);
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
  const uint8_t width = state().CellWidth;
  const std::string digits = READ_DEC(address, count * width);
  std::string chars;
  for (std::size_t at = 0; at + width <= digits.size(); at += width) {
    const auto v = static_cast<uint8_t>(HTOD(std::string_view(digits).substr(at, width)));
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
