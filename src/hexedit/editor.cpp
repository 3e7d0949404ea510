#include <algorithm>
#include <string>

#include "base/settings.h"
#include "hexedit/hexedit.h"
#include "platform/host.h"
#include "terminal/screen.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/window.h"

namespace hexedit {

namespace {

constexpr std::string_view kHeading =
    "│Adress│  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F │ ASCII            │"_cp;
constexpr std::string_view kStatusLine =
    "      :  ■ Hex =        ■ Bin =              ■ Dec =         ■ Ascii =       "_cp;
constexpr std::string_view kBlockKeys = " [Enter] = mark block, [Ins] = copy block, [Del] = delete block";
constexpr std::string_view kMarkingKeys = " [Enter] = end block  ";

constexpr int kFirstRow = 6;       // screen row of the page's first data row
constexpr int kAddressColumn = 5;
constexpr int kHexColumn = 11;
constexpr int kCharColumn = 62;
constexpr int kStatusRow = 23;
constexpr int kBlockRow = 24;

uint8_t Slot(int n) { return ui::state().Colours[static_cast<std::size_t>(n)]; }

int Width() { return prom::state().CellWidth; }

bool CharMode() { return !state().HexMode && Width() == 2; }

uint16_t PageBase() { return static_cast<uint16_t>(state().CurrentPage * 256); }

uint16_t CursorCell() { return static_cast<uint16_t>(PageBase() + 16 * state().Row + state().Col); }

// Screen column of the first digit of cell column c.
int DigitColumn(int c) { return 14 + 3 * c - Width(); }

// Cells of the row from address a that lie inside the image (an image need not end on a page).
int CellsFrom(uint16_t a) {
  const uint16_t end = prom::state().PromEnd;
  return a > end ? 0 : static_cast<int>(std::min<uint32_t>(16, uint32_t{end} - a + 1));
}

std::string RowDigits(uint16_t a, int cells) {
  if (cells == 16) return prom::HexRow(base::Hex4(a));
  const int width = Width();
  const std::string digits = cells > 0 ? prom::READ_DEC(a, cells * width) : std::string();
  std::string row;
  for (std::size_t at = 0; at + static_cast<std::size_t>(width) <= digits.size(); at += static_cast<std::size_t>(width))
    row.append(width == 2 ? 1 : 2, ' ').append(digits, at, static_cast<std::size_t>(width));
  row.resize(48, ' ');
  return row;
}

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void SetBlockTexts() {
  auto& s = setup::settings();
  s.HexPrintStart = base::Hex4(state().BlockStart);
  s.HexPrintEnd = base::Hex4(state().BlockEnd);
}

std::string BlockText(Range b) { return "Blocket " + base::Hex4(b.first) + " - " + base::Hex4(b.last); }

// A block operation that would reach past the image is refused before any cell changes.
void Refuse(const std::string& what) {
  ui::MessageBox(what, "Sista adressen i PROM:et är "_cp + prom::state().PromEndText, 30, 13);
}

void SetHelpLines() {
  auto& u = ui::state();
  const auto& s = setup::settings();
  ui::ClearLines(0);
  u.HelpLines[1] = "F1    = Help";
  u.HelpLines[2] = "F2    = GoTo";
  u.HelpLines[3] = "Tab   = Toggle Hex/ASCII-mode";
  u.HelpLines[4] = "Enter = Toggle start/end of block (" + s.HexPrintStart + " - " + s.HexPrintEnd + ")";
  u.HelpLines[5] = "Del   = Erase block (fill with " + prom::state().ErasedText + ")";
  u.HelpLines[6] = "Ins   = Copy block to cursor position (" + state().DestText + ")";
  u.HelpLines[7] = "F10   = Menu";
  u.HelpLines[8] = "Esc   = Exit";
}

// Takes the key just typed into the cell under the cursor, then moves the cursor on.
void EditCell() {
  State& h = state();
  const int width = Width();
  const int x = DigitColumn(h.Col), y = kFirstRow + h.Row;
  const uint8_t slot2 = Slot(2);
  std::string cell;
  if (!CharMode()) {
    const uint8_t first = base::UpperChar(ui::state().LastChar);
    if (!IsHexDigit(first)) return;
    cell.assign(1, static_cast<char>(first));
    platform::WriteText(x, y, cell, slot2);
    platform::GotoXY(x + 1, y);
    if (width == 2) {
      platform::WriteText(x, y, cell + " ", slot2);
      // The second digit is read as it is typed: every other key, Esc too, is passed over.
      uint8_t second = 0;
      while (!IsHexDigit(second)) {
        const auto k = platform::ReadKey();
        second = k && k->ch != 0 ? base::UpperChar(k->ch) : 0;
      }
      cell += static_cast<char>(second);
      platform::WriteText(x + 1, y, cell.substr(1), slot2);
    }
  } else {
    cell = base::Hex2(ui::state().LastChar);
  }
  platform::WriteText(x, y, cell, slot2);
  platform::WriteText(kCharColumn + h.Col, y, std::string(1, static_cast<char>(prom::HTOD(cell))), slot2);
  prom::WRITE_DEC(CursorCell(), cell, width);
  ++h.Col;
}

// The block limits follow their texts, which the print limits and a new image also set.
void SyncBlock() {
  const auto& s = setup::settings();
  state().BlockStart = prom::HTOD(s.HexPrintStart);
  state().BlockEnd = prom::HTOD(s.HexPrintEnd);
}

void Normalise(ui::KeyCode key) {
  State& h = state();
  const auto& p = prom::state();
  if (h.Col > 15) {
    h.Col = 0;
    ++h.Row;
  } else if (h.Col < 0) {
    h.Col = 15;
    --h.Row;
  }
  if (h.Row > 15) {
    h.Row = 0;
    ++h.CurrentPage;
  } else if (h.Row < 0) {
    h.Row = 15;
    --h.CurrentPage;
  }
  if (h.CurrentPage < 0) h.CurrentPage = p.LastPage;
  if (h.CurrentPage > p.LastPage) h.CurrentPage = 0;
  // The last page of an image that does not end on a page end has cells missing: End stops at
  // the last cell, any other step past it goes on from the first page as past a page end.
  if (h.CurrentPage == h.DrawnPage && !h.RedrawPage && CursorCell() > p.PromEnd) {
    if (key == ui::KeyEnd) {
      h.Row = (p.PromEnd & 0xFF) / 16;
      h.Col = p.PromEnd & 15;
    } else {
      h.CurrentPage = 0;
      h.RedrawPage = true;
    }
  }
}

}  // namespace

State& state() {
  static State s;
  return s;
}

Range BlockRange() {
  const State& h = state();
  return {std::min(h.BlockStart, h.BlockEnd), std::max(h.BlockStart, h.BlockEnd)};
}

bool BlockInImage() {
  const Range b = BlockRange();
  if (b.last <= prom::state().PromEnd) return true;
  Refuse(BlockText(b) + std::string(" går utanför PROM:et"_cp));
  return false;
}

bool EraseBlock() {
  const Range b = BlockRange();
  const auto& p = prom::state();
  if (!BlockInImage()) return false;
  prom::FillCells(base::Hex4(b.first), base::Hex4(b.last), p.ErasedText);
  return true;
}

bool CopyBlock(uint16_t destination) {
  const Range b = BlockRange();
  const auto& p = prom::state();
  const uint32_t count = uint32_t{b.last} - b.first + 1;
  const uint32_t destLast = destination + count - 1;
  if (!BlockInImage()) return false;
  if (destLast > p.PromEnd) {
    Refuse(BlockText(b) + std::string(" ryms inte från "_cp) + base::Hex4(destination));
    return false;
  }
  // Only a copy of a whole 64 K image onto itself has 65536 cells; it changes nothing.
  if (count <= 0xFFFF) prom::CopyCells(b.first, destination, static_cast<uint16_t>(count));
  return true;
}

void DrawHexPage() {
  State& h = state();
  auto& u = ui::state();
  for (int i = 0; i < 16; ++i) {
    const auto a = static_cast<uint16_t>(PageBase() + 16 * i);
    const int y = kFirstRow + i;
    const int cells = CellsFrom(a);
    platform::WriteText(kAddressColumn, y, base::Hex4(a), Slot(3));
    platform::WriteText(kHexColumn, y, RowDigits(a, cells), Slot(1));
    std::string chars = cells > 0 ? prom::CellChars(a, cells, false) : std::string();
    chars.resize(16, ' ');
    platform::WriteText(kCharColumn, y, chars, Slot(1));
  }
  u.HelpMode = 3;
  ui::StatusHint(5);
  h.RedrawPage = false;
  h.Row = h.Col = 0;
  h.DrawnPage = h.CurrentPage;
  ShowBlock();
}

void ShowBlock() {
  const State& h = state();
  const auto& s = setup::settings();
  if (s.HexPrintStart == "0000" && s.HexPrintEnd == prom::state().PromEndText.str()) return;
  const Range b = BlockRange();
  for (int i = 0; i < 256; ++i) {
    const uint32_t a = uint32_t{PageBase()} + static_cast<uint32_t>(i);
    const bool in = b.first <= a && a <= b.last;
    platform::ChangeAttr(DigitColumn(i % 16), kFirstRow + i / 16, 3, in ? Slot(4) : Slot(1));
  }
  if (h.Marking) {
    platform::WriteText(3, kBlockRow, kMarkingKeys, Slot(1));
    const std::string_view labels[3] = {"Start", "End", "Dest"};
    const std::string values[3] = {s.HexPrintStart.str(), s.HexPrintEnd.str(), h.DestText.str()};
    for (int k = 1; k <= 3; ++k)
      platform::WriteText(7 + 18 * k, kBlockRow, "    " + std::string(labels[k - 1]) + " : " + values[k - 1] + "    ",
                          Slot(17));
  } else {
    platform::WriteText(3, kBlockRow, base::PadRight(kBlockKeys, 77), Slot(1));
  }
}

void ShowCellStatus(uint16_t address) {
  state().DestText = base::Hex4(address);
  const std::string value = prom::READ_DEC(address, Width());
  const auto v = static_cast<uint8_t>(prom::HTOD(value));
  platform::WriteText(3, kStatusRow, kStatusLine, Slot(3));
  platform::WriteText(5, kStatusRow, base::Hex4(address), Slot(2));
  platform::WriteText(20, kStatusRow, value, Slot(2));
  platform::WriteText(35, kStatusRow, base::Bin8(v), Slot(2));
  platform::WriteText(56, kStatusRow, base::FormatNumber("@@@", v), Slot(2));
  platform::WriteText(74, kStatusRow, std::string(1, static_cast<char>(v)), Slot(2));
}

void OpenEditor() {
  State& h = state();
  auto& u = ui::state();
  h.HexMode = true;
  if (h.CurrentPage > prom::state().LastPage || h.CurrentPage < 0) h.CurrentPage = 0;
  if (!h.Marking) SyncBlock();
  platform::FillCells(1, 2, ' ', Slot(1), 23 * platform::kColumns);
  u.LastLeft = 3;
  u.LastTop = 2;
  u.GridLastCol = 2;
  u.GridColX[2] = 12;
  u.ScreenLines[2] = kHeading;
  u.HelpMode = 3;
  int row = 0;
  ui::DrawGrid(3, 2, 3, 16, false, row);
  DrawHexPage();
}

void PrepareKey() {
  State& h = state();
  ui::state().HelpMode = 3;
  platform::SetCursorShape(platform::CursorShape::Block);
  const int y = kFirstRow + h.Row;
  platform::GotoXY(CharMode() ? kCharColumn + h.Col : DigitColumn(h.Col), y);
  const uint16_t a = CursorCell();
  h.CursorAddress = a;
  ShowCellStatus(a);
  if (h.Marking) {
    h.BlockEnd = a;
    SetBlockTexts();
    ShowBlock();
  }
  SetHelpLines();
}

bool EditorKey(ui::KeyCode key) {
  State& h = state();
  auto& u = ui::state();
  const bool english = setup::settings().ScreenLanguage == 1;
  const uint16_t a = CursorCell();
  bool leave = false;
  switch (key) {
    case ui::KeyUp: --h.Row; break;
    case ui::KeyDown: ++h.Row; break;
    case ui::KeyLeft: --h.Col; break;
    case ui::KeyRight: ++h.Col; break;
    case ui::KeyPgUp: --h.CurrentPage; break;
    case ui::KeyPgDn: ++h.CurrentPage; break;
    case ui::KeyHome: h.Row = h.Col = 0; break;
    case ui::KeyEnd: h.Row = h.Col = 15; break;
    case ui::KeyTab:
      if (Width() == 2) h.HexMode = !h.HexMode;
      break;
    case ui::KeyEnter:
      h.Marking = !h.Marking;
      if (h.Marking) {
        h.BlockStart = h.BlockEnd = a;
      } else {
        // A block marked backwards is kept in ascending order.
        if (h.BlockEnd < h.BlockStart) std::swap(h.BlockStart, h.BlockEnd);
        SetBlockTexts();
        ShowBlock();
      }
      break;
    case ui::KeyChar:
      EditCell();
      break;
    case ui::KeyIns:
      if (!h.Marking && ui::ConfirmBox(english ? "copy block" : "kopiera block")) {
        CopyBlock(a);
        h.RedrawPage = true;
      }
      break;
    case ui::KeyDel:
      if (!h.Marking && ui::ConfirmBox(english ? "erase block" : "radera block")) {
        EraseBlock();
        h.RedrawPage = true;
      }
      break;
    case ui::KeyF2: {
      const std::string page = ui::EditValue(0, 0, 2, ui::KindHex, "00", "Go To");
      // Esc leaves the page as it is.
      if (u.LastKey != ui::KeyEsc) {
        h.GoToText = page;
        if (prom::HTOD(page) <= prom::state().LastPage) h.CurrentPage = static_cast<int16_t>(prom::HTOD(page));
      }
      break;
    }
    case ui::KeyF10:
      SpecialFunctions();
      // A new image or a block read may have changed the layout and the block texts.
      if (Width() != 2) h.HexMode = true;
      if (!h.Marking) SyncBlock();
      break;
    case ui::KeyEsc:
      leave = true;
      break;
    default:
      break;
  }
  u.LastLeft = 3;
  u.LastTop = 2;
  Normalise(key);
  if (h.CurrentPage != h.DrawnPage || h.RedrawPage) DrawHexPage();
  return !leave;
}

void HexEditor() {
  OpenEditor();
  for (bool go = true; go;) {
    PrepareKey();
    go = EditorKey(ui::ReadKeyCode());
  }
  platform::SetCursorShape(platform::CursorShape::Normal);
  platform::SetCursorShape(platform::CursorShape::Hidden);
}

}  // namespace hexedit
