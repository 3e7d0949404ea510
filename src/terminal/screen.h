// The text screen: a grid of code page 437 cells with attribute bytes, and the services the
// toolkit draws with. Columns and rows count from 1; drawing is clipped to the screen.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace terminal {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kMaxRows = 50;  // small-font mode of the print preview

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { Hidden, Normal, Block };

struct Screen {
  Cell cells[kMaxRows][kColumns];
  int rows = kRows;
  int cursorX = 1, cursorY = 1;
  CursorShape cursor = CursorShape::Hidden;
  // Text window for clearing and window-relative output.
  int winLeft = 1, winTop = 1, winRight = kColumns, winBottom = kRows;
  uint8_t textAttr = 0x07;
  bool operator==(const Screen&) const = default;
};

// A saved rectangle of cells.
struct ScreenBuffer {
  int left = 0, top = 0, right = -1, bottom = -1;
  std::vector<Cell> cells;
};

Screen& screen();

// Shows the screen now (the toolkit calls this before every key wait).
void Flush();
// Flush, then the host's key or wait.
std::optional<platform::Key> ReadKey(int timeoutMs = -1);
void Delay(int ms);

void WriteText(int x, int y, std::string_view text, uint8_t attr);
void ChangeAttr(int x, int y, int count, uint8_t attr);
std::vector<uint8_t> ReadAttrs(int x, int y, int count);
void WriteAttrs(int x, int y, const std::vector<uint8_t>& attrs);
uint8_t AttrAt(int x, int y);
uint8_t CharAt(int x, int y);
// Fills count cells from (x, y) onwards, wrapping row by row.
void FillCells(int x, int y, uint8_t ch, uint8_t attr, int count);
ScreenBuffer SaveRect(int left, int top, int right, int bottom);
void RestoreRect(const ScreenBuffer& buf);
void SetTextWindow(int left, int top, int right, int bottom);
void ClearWindow();  // blanks the text window in the text attribute
void SetTextAttr(uint8_t attr);
uint8_t TextAttr();
void SetCursorShape(CursorShape shape);
void GotoXY(int x, int y);
void Frame(int left, int top, int right, int bottom, uint8_t attr);
void SetSmallFont(bool on);

// The text of one row, converted to UTF-8; and its attributes as hex pairs.
std::string RowUtf8(const Screen& s, int y);
std::string RowAttrs(const Screen& s, int y);
// All rows as UTF-8 lines, each followed by '\n'; with attrs, each text row is followed by its
// attribute row.
std::string Dump(const Screen& s, bool attrs = false);

}  // namespace terminal
