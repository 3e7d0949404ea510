#include "terminal/screen.h"

#include <algorithm>

#include "platform/host.h"
#include "platform/text.h"

namespace terminal {

namespace {
bool Inside(int x, int y) { return x >= 1 && x <= kColumns && y >= 1 && y <= screen().rows; }
Cell* At(int x, int y) { return Inside(x, y) ? &screen().cells[y - 1][x - 1] : nullptr; }
}  // namespace

Screen& screen() {
  static Screen s;
  return s;
}

// Without a host (a batch run) nothing is shown.
void Flush() {
  if (platform::state().host) platform::host().flush(screen());
}

std::optional<platform::Key> ReadKey(int timeoutMs) {
  Flush();
  return platform::host().readKey(timeoutMs);
}

void Delay(int ms) {
  Flush();
  if (platform::state().host) platform::host().delay(ms);
}

void WriteText(int x, int y, std::string_view text, uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (Cell* c = At(x + static_cast<int>(i), y)) *c = {static_cast<uint8_t>(text[i]), attr};
}

void ChangeAttr(int x, int y, int count, uint8_t attr) {
  for (int i = 0; i < count; ++i)
    if (Cell* c = At(x + i, y)) c->attr = attr;
}

std::vector<uint8_t> ReadAttrs(int x, int y, int count) {
  std::vector<uint8_t> out(std::max(count, 0), 0x07);
  for (int i = 0; i < count; ++i)
    if (Cell* c = At(x + i, y)) out[i] = c->attr;
  return out;
}

void WriteAttrs(int x, int y, const std::vector<uint8_t>& attrs) {
  for (std::size_t i = 0; i < attrs.size(); ++i)
    if (Cell* c = At(x + static_cast<int>(i), y)) c->attr = attrs[i];
}

uint8_t AttrAt(int x, int y) {
  Cell* c = At(x, y);
  return c ? c->attr : 0;
}

uint8_t CharAt(int x, int y) {
  Cell* c = At(x, y);
  return c ? c->ch : ' ';
}

void FillCells(int x, int y, uint8_t ch, uint8_t attr, int count) {
  // The cells run on from row to row, so the fill is one run clipped to the screen, filled a row
  // piece at a time (a desktop is 2,000 cells).
  Screen& s = screen();
  const long long first = (static_cast<long long>(y) - 1) * kColumns + (x - 1);
  const long long end = std::min(first + std::max(count, 0), static_cast<long long>(s.rows) * kColumns);
  for (long long at = std::max(first, 0LL); at < end;) {
    Cell* row = s.cells[at / kColumns];
    const long long stop = std::min(end, (at / kColumns + 1) * kColumns);
    std::fill(row + at % kColumns, row + (stop - (at / kColumns) * kColumns), Cell{ch, attr});
    at = stop;
  }
}

ScreenBuffer SaveRect(int left, int top, int right, int bottom) {
  ScreenBuffer b;
  b.left = std::max(left, 1);
  b.top = std::max(top, 1);
  b.right = std::min(right, kColumns);
  b.bottom = std::min(bottom, screen().rows);
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) b.cells.push_back(*At(x, y));
  return b;
}

void RestoreRect(const ScreenBuffer& b) {
  std::size_t i = 0;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x, ++i)
      if (Cell* c = At(x, y); c && i < b.cells.size()) *c = b.cells[i];
}

void SetTextWindow(int left, int top, int right, int bottom) {
  Screen& s = screen();
  s.winLeft = std::clamp(left, 1, kColumns);
  s.winTop = std::clamp(top, 1, s.rows);
  s.winRight = std::clamp(right, s.winLeft, kColumns);
  s.winBottom = std::clamp(bottom, s.winTop, s.rows);
}

void ClearWindow() {
  Screen& s = screen();
  for (int y = s.winTop; y <= s.winBottom; ++y)
    for (int x = s.winLeft; x <= s.winRight; ++x) *At(x, y) = {' ', s.textAttr};
  s.cursorX = s.winLeft;
  s.cursorY = s.winTop;
}

void SetTextAttr(uint8_t attr) { screen().textAttr = attr; }
uint8_t TextAttr() { return screen().textAttr; }
void SetCursorShape(CursorShape shape) { screen().cursor = shape; }

void GotoXY(int x, int y) {
  screen().cursorX = std::clamp(x, 1, kColumns);
  screen().cursorY = std::clamp(y, 1, screen().rows);
}

void Frame(int left, int top, int right, int bottom, uint8_t attr) {
  const auto h = static_cast<uint8_t>(0xC4), v = static_cast<uint8_t>(0xB3);
  for (int x = left + 1; x < right; ++x) {
    WriteText(x, top, std::string(1, static_cast<char>(h)), attr);
    WriteText(x, bottom, std::string(1, static_cast<char>(h)), attr);
  }
  for (int y = top + 1; y < bottom; ++y) {
    WriteText(left, y, std::string(1, static_cast<char>(v)), attr);
    WriteText(right, y, std::string(1, static_cast<char>(v)), attr);
  }
  WriteText(left, top, "\xDA", attr);
  WriteText(right, top, "\xBF", attr);
  WriteText(left, bottom, "\xC0", attr);
  WriteText(right, bottom, "\xD9", attr);
}

void SetSmallFont(bool on) {
  Screen& s = screen();
  int rows = on ? platform::host().smallFontRows() : kRows;
  if (rows == s.rows) return;
  s.rows = rows;
  for (int y = 0; y < kMaxRows; ++y)
    for (auto& c : s.cells[y]) c = {' ', s.textAttr};
  SetTextWindow(1, 1, kColumns, rows);
}

std::string RowUtf8(const Screen& s, int y) {
  std::string raw;
  for (int x = 0; x < kColumns; ++x) raw += static_cast<char>(s.cells[y - 1][x].ch);
  return platform::Cp437ToUtf8(raw);
}

std::string RowAttrs(const Screen& s, int y) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (int x = 0; x < kColumns; ++x) {
    uint8_t a = s.cells[y - 1][x].attr;
    out += hex[a >> 4];
    out += hex[a & 15];
  }
  return out;
}

std::string Dump(const Screen& s, bool attrs) {
  std::string out;
  for (int y = 1; y <= s.rows; ++y) {
    out += RowUtf8(s, y) + "\n";
    if (attrs) out += RowAttrs(s, y) + "\n";
  }
  return out;
}

}  // namespace terminal
