#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "hexedit/hexedit.h"
#include "hexedit/history.h"
#include "hexedit/search.h"
#include "platform/host.h"
#include "terminal/screen.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/texts.h"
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
  auto& s = base::settings();
  s.HexPrintStart = base::Hex4(state().BlockStart);
  s.HexPrintEnd = base::Hex4(state().BlockEnd);
}

std::string BlockText(Range b) { return "Blocket " + base::Hex4(b.first) + " - " + base::Hex4(b.last); }

// A block operation that would reach past the image is refused before any cell changes.
void Refuse(const std::string& what) {
  ui::NoteBox(what, "Sista adressen i PROM:et är "_cp + prom::state().PromEndText, ui::Colour::Warning);
}

// A cell's value written back as any edit writes it: through the cell writer, traced.
void WriteCell(uint16_t a, uint8_t value) { prom::WriteValue(a, value); }

// The cells of the image summed up, to tell on the next visit whether it changed meanwhile.
uint64_t Fingerprint() {
  const auto& p = prom::state();
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  mix(p.CellWidth);
  mix(static_cast<uint8_t>(p.PromEnd >> 8));
  mix(static_cast<uint8_t>(p.PromEnd));
  for (uint8_t v : ImageCells(0, p.PromEnd)) mix(v);
  return h;
}

// Cells of an operation as they were before it, to make an undo step of what it changed.
struct Snapshot {
  uint16_t cursor = 0;
  bool saved = true;
  uint16_t end = 0;
  uint8_t width = 2;
  uint32_t first = 0;
  std::vector<uint8_t> cells;
};

Snapshot Take(uint32_t first, uint32_t last) {
  const auto& p = prom::state();
  return {CursorCell(), p.Saved, p.PromEnd, p.CellWidth, first, ImageCells(first, last)};
}

void StartAfresh() {
  State& h = state();
  h.ImageReplaced = false;
  h.StepOpen = false;
  StartHistory(h.Edits, prom::state().Saved);
  ForgetChanges(h.Edits);
}

// What changed since the snapshot becomes one step. A new image or a new layout ends the
// history: its cells cannot be given back by writes.
void KeepStep(const Snapshot& before) {
  State& h = state();
  const auto& p = prom::state();
  if (h.ImageReplaced || p.PromEnd != before.end || p.CellWidth != before.width) {
    StartAfresh();
    return;
  }
  if (before.cells.empty()) return;
  const std::vector<uint8_t> now =
      ImageCells(before.first, before.first + static_cast<uint32_t>(before.cells.size()) - 1);
  EditStep step;
  step.cursorBefore = before.cursor;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i] == before.cells[i]) continue;
    const auto a = static_cast<uint16_t>(before.first + i);
    step.cells.push_back({a, before.cells[i], now[i]});
    NoteChange(h.Edits, a, before.cells[i], now[i]);
  }
  // A write of the same values still made the image unsaved; its undo makes it saved again.
  if (step.cells.empty() && !(before.saved && !p.Saved)) return;
  Record(h.Edits, std::move(step));
  h.StepOpen = true;
}

// Puts the cursor on cell a; the page is drawn when it is another one, or when redraw says so.
void MoveCursor(uint16_t a, bool redraw) {
  State& h = state();
  h.CurrentPage = static_cast<int16_t>(a >> 8);
  if (redraw || h.RedrawPage || h.CurrentPage != h.DrawnPage) DrawHexPage();
  h.Row = (a & 0xFF) / 16;
  h.Col = a & 15;
}

// A block equal to the whole image counts as no block for the display.
bool BlockShown() {
  const auto& s = base::settings();
  return !(s.HexPrintStart == "0000" && s.HexPrintEnd == prom::state().PromEndText.str());
}

// The colour of a cell's hex digits as the page shows them: the block over the changed mark.
uint8_t HexAttr(uint16_t a) {
  if (BlockShown()) {
    const Range b = BlockRange();
    if (b.first <= a && a <= b.last) return ui::Attr(ui::Colour::Title);
  }
  return IsChanged(state().Edits, a) ? ui::Attr(ui::Colour::ChangedCell) : ui::Attr(ui::Colour::Field);
}

// The colour of a cell's character: the changed mark only, as the block colours hex digits.
uint8_t CharAttr(uint16_t a) { return IsChanged(state().Edits, a) ? ui::Attr(ui::Colour::ChangedCell) : ui::Attr(ui::Colour::Field); }

// Changed cells of the page in their colour, hex digits and character (the block, drawn after,
// colours over the digits).
void ShowChanged() {
  const auto& m = state().Edits.firstValues;
  const uint32_t base = PageBase();
  for (auto it = m.lower_bound(static_cast<uint16_t>(base)); it != m.end() && it->first <= base + 255; ++it) {
    const int i = static_cast<int>(it->first - base);
    terminal::ChangeAttr(DigitColumn(i % 16), kFirstRow + i / 16, 3, ui::Attr(ui::Colour::ChangedCell));
    terminal::ChangeAttr(kCharColumn + i % 16, kFirstRow + i / 16, 1, ui::Attr(ui::Colour::ChangedCell));
  }
}

// One cell of the page drawn from the image as a redraw of the page draws it: its digits, the
// blanks after them and its character, each in the colour the page gives it.
void DrawCell(uint16_t a) {
  if (a < PageBase() || a > PageBase() + 255u || a > prom::state().PromEnd) return;
  const int i = a - PageBase(), width = Width();
  const int y = kFirstRow + i / 16;
  terminal::WriteText(DigitColumn(i % 16), y, prom::READ_DEC(a, width) + std::string(width == 2 ? 1 : 2, ' '), HexAttr(a));
  terminal::WriteText(kCharColumn + i % 16, y, prom::CellChars(a, 1, false), CharAttr(a));
}

// The top line's unsaved mark follows the image at once.
void ShowSavedMark() {
  State& h = state();
  const bool saved = prom::state().Saved;
  if (saved == h.ShownSaved) return;
  h.ShownSaved = saved;
  ui::TopLine();
}

void BadSearch(PatternError e) {
  const std::string how = ui::Say(Width() == 2 ? ui::Phrase::SearchHowBytes : ui::Phrase::SearchHowDigits);
  const std::string what =
      ui::Say(e == PatternError::TextOnNibbles ? ui::Phrase::SearchNoText : ui::Phrase::SearchRefused);
  ui::NoteBox(what, how, ui::Colour::Warning);
}

// Takes the key just typed into the cell under the cursor, then moves the cursor on.
void EditCell() {
  State& h = state();
  const int width = Width();
  const int x = DigitColumn(h.Col), y = kFirstRow + h.Row;
  const uint8_t slot2 = ui::Attr(ui::Colour::Echo);
  std::string cell;
  if (!CharMode()) {
    const uint8_t first = base::UpperChar(ui::state().LastChar);
    if (!IsHexDigit(first)) return;
    cell.assign(1, static_cast<char>(first));
    terminal::WriteText(x, y, cell, slot2);
    terminal::GotoXY(x + 1, y);
    if (width == 2) {
      terminal::WriteText(x, y, cell + " ", slot2);
      // The second digit is read as it is typed: every other key, Esc too, is passed over.
      uint8_t second = 0;
      while (!IsHexDigit(second)) {
        const auto k = terminal::ReadKey();
        second = k && k->ch != 0 ? base::UpperChar(k->ch) : 0;
      }
      cell += static_cast<char>(second);
      terminal::WriteText(x + 1, y, cell.substr(1), slot2);
    }
  } else {
    cell = base::Hex2(ui::state().LastChar);
  }
  terminal::WriteText(x, y, cell, slot2);
  terminal::WriteText(kCharColumn + h.Col, y, std::string(1, static_cast<char>(prom::HTOD(cell))), slot2);
  prom::WRITE_DEC(CursorCell(), cell, width);
  ++h.Col;
}

// The block limits follow their texts, which the print limits and a new image also set.
void SyncBlock() {
  const auto& s = base::settings();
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

namespace {

// The editor's keys: what each does and how its help line reads. The help window is written
// from this table, in its order; a key without a name is not in the help.
struct KeyRow {
  ui::KeyCode key;
  std::string_view name;
  std::string_view help;             // "{}" stands for what detail gives
  std::string (*detail)() = nullptr;
  void (*run)(uint16_t cell) = nullptr;  // none: nothing happens here
  bool leaves = false;                   // the key leaves the editor
};

void ToggleBlock(uint16_t cell) {
  State& h = state();
  h.Marking = !h.Marking;
  if (h.Marking) {
    h.BlockStart = h.BlockEnd = cell;
  } else {
    // A block marked backwards is kept in ascending order.
    if (h.BlockEnd < h.BlockStart) std::swap(h.BlockStart, h.BlockEnd);
    SetBlockTexts();
    ShowBlock();
  }
}

void TypeCell(uint16_t cell) {
  const Snapshot before = Take(cell, cell);
  EditCell();
  KeepStep(before);
  // Shown at once as a redraw would show it: a cell typed back to its value as last loaded or
  // saved loses its changed colour.
  DrawCell(cell);
}

// A block operation over the whole image, after the user confirmed it.
void BlockStep(ui::Phrase question, const std::function<void()>& operation) {
  State& h = state();
  if (h.Marking || !ui::ConfirmBox(ui::Say(question))) return;
  const Snapshot before = Take(0, prom::state().PromEnd);
  operation();
  KeepStep(before);
  h.RedrawPage = true;
}

void GoToPage(uint16_t) {
  State& h = state();
  const ui::Entry e = ui::EditValue(0, 0, 2, ui::KindHex, "00", "Go To");
  // Esc leaves the page as it is.
  if (!e.cancelled()) {
    h.GoToText = e.text;
    if (prom::HTOD(e.text) <= prom::state().LastPage) h.CurrentPage = static_cast<int16_t>(prom::HTOD(e.text));
  }
}

void Functions(uint16_t) {
  State& h = state();
  const Snapshot before = Take(0, prom::state().PromEnd);
  SpecialFunctions();
  KeepStep(before);
  // A new image or a block read may have changed the layout and the block texts.
  if (Width() != 2) h.HexMode = true;
  if (!h.Marking) SyncBlock();
}

constexpr KeyRow kEditorKeys[] = {
    {ui::KeyF1, "F1", "Help"},  // the toolkit opens the help
    {ui::KeyF2, "F2", "GoTo", nullptr, GoToPage},
    {ui::KeyTab, "Tab", "Toggle Hex/ASCII-mode", nullptr,
     [](uint16_t) {
       if (Width() == 2) state().HexMode = !state().HexMode;
     }},
    {ui::KeyEnter, "Enter", "Toggle start/end of block ({})",
     [] { return base::settings().HexPrintStart + " - " + base::settings().HexPrintEnd; }, ToggleBlock},
    {ui::KeyDel, "Del", "Erase block (fill with {})", [] { return prom::state().ErasedText.str(); },
     [](uint16_t) { BlockStep(ui::Phrase::EraseBlock, [] { EraseBlock(); }); }},
    {ui::KeyIns, "Ins", "Copy block to cursor position ({})", [] { return state().DestText.str(); },
     [](uint16_t cell) { BlockStep(ui::Phrase::CopyBlock, [cell] { CopyBlock(cell); }); }},
    {ui::KeyF10, "F10", "Menu", nullptr, Functions},
    {ui::KeyEsc, "Esc", "Exit", nullptr, nullptr, true},
    {ui::KeyF3, "F3", "Search hex (A5 5A) or \"text\"; F3 Enter = next", nullptr, [](uint16_t) { SearchKey(); }},
    {ui::KeyF5, "F5", "Go to address", nullptr, [](uint16_t) { JumpKey(); }},
    {ui::KeyCtrlZ, "^Z", "Undo", nullptr, [](uint16_t) { Undo(); }},
    {ui::KeyCtrlY, "^Y", "Redo", nullptr, [](uint16_t) { Redo(); }},
    // Moving the cursor and typing into a cell, which the help does not list.
    {ui::KeyUp, "", "", nullptr, [](uint16_t) { --state().Row; }},
    {ui::KeyDown, "", "", nullptr, [](uint16_t) { ++state().Row; }},
    {ui::KeyLeft, "", "", nullptr, [](uint16_t) { --state().Col; }},
    {ui::KeyRight, "", "", nullptr, [](uint16_t) { ++state().Col; }},
    {ui::KeyPgUp, "", "", nullptr, [](uint16_t) { --state().CurrentPage; }},
    {ui::KeyPgDn, "", "", nullptr, [](uint16_t) { ++state().CurrentPage; }},
    {ui::KeyHome, "", "", nullptr, [](uint16_t) { state().Row = state().Col = 0; }},
    {ui::KeyEnd, "", "", nullptr, [](uint16_t) { state().Row = state().Col = 15; }},
    {ui::KeyChar, "", "", nullptr, TypeCell},
};

// The editor's help on F1, with the block and the cursor as they are now.
void OfferEditorHelp() {
  std::vector<std::string> lines;
  for (const KeyRow& row : kEditorKeys) {
    if (row.name.empty()) continue;
    std::string text(row.help);
    if (row.detail) text.replace(text.find("{}"), 2, row.detail());
    lines.push_back(base::PadRight(row.name, 6) + "= " + text);
  }
  ui::OfferHelp(std::move(lines));
}

}  // namespace

void DrawHexPage() {
  State& h = state();
  for (int i = 0; i < 16; ++i) {
    const auto a = static_cast<uint16_t>(PageBase() + 16 * i);
    const int y = kFirstRow + i;
    const int cells = CellsFrom(a);
    terminal::WriteText(kAddressColumn, y, base::Hex4(a), ui::Attr(ui::Colour::Grid));
    terminal::WriteText(kHexColumn, y, RowDigits(a, cells), ui::Attr(ui::Colour::Field));
    std::string chars = cells > 0 ? prom::CellChars(a, cells, false) : std::string();
    chars.resize(16, ' ');
    terminal::WriteText(kCharColumn, y, chars, ui::Attr(ui::Colour::Field));
  }
  OfferEditorHelp();
  ui::StatusHint(ui::Hint::Browse);
  h.RedrawPage = false;
  h.Row = h.Col = 0;
  h.DrawnPage = h.CurrentPage;
  ShowChanged();
  ShowBlock();
}

void ShowBlock() {
  const State& h = state();
  const auto& s = base::settings();
  if (!BlockShown()) return;
  for (int i = 0; i < 256; ++i)
    terminal::ChangeAttr(DigitColumn(i % 16), kFirstRow + i / 16, 3, HexAttr(static_cast<uint16_t>(PageBase() + i)));
  if (h.Marking) {
    terminal::WriteText(3, kBlockRow, kMarkingKeys, ui::Attr(ui::Colour::Field));
    const std::string_view labels[3] = {"Start", "End", "Dest"};
    const std::string values[3] = {s.HexPrintStart.str(), s.HexPrintEnd.str(), h.DestText.str()};
    for (int k = 1; k <= 3; ++k)
      terminal::WriteText(7 + 18 * k, kBlockRow, "    " + std::string(labels[k - 1]) + " : " + values[k - 1] + "    ",
                          ui::Attr(ui::Colour::Note));
  } else {
    terminal::WriteText(3, kBlockRow, base::PadRight(kBlockKeys, 77), ui::Attr(ui::Colour::Field));
  }
}

void ShowCellStatus(uint16_t address) {
  state().DestText = base::Hex4(address);
  const std::string value = prom::READ_DEC(address, Width());
  const auto v = static_cast<uint8_t>(prom::HTOD(value));
  terminal::WriteText(3, kStatusRow, kStatusLine, ui::Attr(ui::Colour::Grid));
  terminal::WriteText(5, kStatusRow, base::Hex4(address), ui::Attr(ui::Colour::Echo));
  terminal::WriteText(20, kStatusRow, value, ui::Attr(ui::Colour::Echo));
  terminal::WriteText(35, kStatusRow, base::Bin8(v), ui::Attr(ui::Colour::Echo));
  terminal::WriteText(56, kStatusRow, base::FormatNumber("@@@", v), ui::Attr(ui::Colour::Echo));
  terminal::WriteText(74, kStatusRow, std::string(1, static_cast<char>(v)), ui::Attr(ui::Colour::Echo));
}

void OpenEditor() {
  State& h = state();
  auto& u = ui::state();
  // The changed cells of an earlier visit hold while nothing else has changed the image since.
  const bool keep = !prom::state().Saved && h.Edits.left && Fingerprint() == h.Edits.leftPrint;
  const auto firstValues = std::move(h.Edits.firstValues);
  StartAfresh();
  if (keep) h.Edits.firstValues = std::move(firstValues);
  h.Edits.left = false;
  h.ShownSaved = prom::state().Saved;
  h.HexMode = true;
  if (h.CurrentPage > prom::state().LastPage || h.CurrentPage < 0) h.CurrentPage = 0;
  if (!h.Marking) SyncBlock();
  terminal::FillCells(1, 2, ' ', ui::Attr(ui::Colour::Field), 23 * terminal::kColumns);
  u.LastLeft = 3;
  u.LastTop = 2;
  u.GridLastCol = 2;
  u.GridColX[2] = 12;
  OfferEditorHelp();
  int row = 0;
  ui::DrawGrid(3, 2, kHeading, 3, 16, false, row);
  DrawHexPage();
}

void PrepareKey() {
  State& h = state();
  terminal::SetCursorShape(terminal::CursorShape::Block);
  const int y = kFirstRow + h.Row;
  terminal::GotoXY(CharMode() ? kCharColumn + h.Col : DigitColumn(h.Col), y);
  const uint16_t a = CursorCell();
  h.CursorAddress = a;
  ShowCellStatus(a);
  if (h.Marking) {
    h.BlockEnd = a;
    SetBlockTexts();
    ShowBlock();
  }
  OfferEditorHelp();
}

bool EditorKey(ui::KeyCode key) {
  State& h = state();
  auto& u = ui::state();
  const uint16_t a = CursorCell();
  bool leave = false;
  for (const KeyRow& row : kEditorKeys) {
    if (row.key != key) continue;
    if (row.run) row.run(a);
    leave = row.leaves;
  }
  u.LastLeft = 3;
  u.LastTop = 2;
  Normalise(key);
  if (h.CurrentPage != h.DrawnPage || h.RedrawPage) DrawHexPage();
  if (h.StepOpen && !h.Edits.undo.empty()) h.Edits.undo.back().cursorAfter = CursorCell();
  h.StepOpen = false;
  ShowSavedMark();
  return !leave;
}

void SearchKey() {
  State& h = state();
  const ui::Entry entered = ui::EditValue(0, 0, 48, ui::KindAny, h.SearchText.str(), ui::Say(ui::Phrase::SearchLabel));
  if (entered.cancelled()) return;
  const std::string& typed = entered.text;
  h.SearchText = typed;
  const Pattern pattern = ParsePattern(typed, static_cast<uint8_t>(Width()));
  if (pattern.error == PatternError::Empty) return;
  if (pattern.error != PatternError::None) {
    BadSearch(pattern.error);
    return;
  }
  const std::vector<uint8_t> cells = ImageCells(0, prom::state().PromEnd);
  const Hit hit = FindPattern(cells, pattern.cells, uint32_t{CursorCell()} + 1);
  if (!hit.found) {
    ui::NoteBox(ui::Say(ui::Phrase::SearchNotFound), base::TrimText(typed), ui::Colour::Note);
    return;
  }
  MoveCursor(static_cast<uint16_t>(hit.address), false);
  if (hit.wrapped)
    ui::NoteBox(ui::Say(ui::Phrase::SearchWrapped), "", ui::Colour::Note);
}

void JumpKey() {
  State& h = state();
  const auto& p = prom::state();
  const ui::Entry entered = ui::EditValue(0, 0, 4, ui::KindHex, h.JumpText.str(), ui::Say(ui::Phrase::GoToAddressLabel));
  if (entered.cancelled()) return;
  const std::string& typed = entered.text;
  h.JumpText = typed;
  const uint16_t a = prom::HTOD(typed);
  if (a > p.PromEnd) {
    const std::string range = "0000 - " + p.PromEndText.str();
    ui::NoteBox(ui::Say(ui::Phrase::AddressOutside, typed), ui::Say(ui::Phrase::PromHolds, range), ui::Colour::Warning);
    return;
  }
  MoveCursor(a, false);
}

bool Undo() {
  State& h = state();
  const EditStep* step = StepBack(h.Edits);
  if (!step) return false;
  for (auto c = step->cells.rbegin(); c != step->cells.rend(); ++c) {
    WriteCell(c->address, c->before);
    NoteChange(h.Edits, c->address, c->after, c->before);
  }
  prom::state().Saved = AtSavedDepth(h.Edits);
  MoveCursor(step->cursorBefore, true);
  return true;
}

bool Redo() {
  State& h = state();
  const EditStep* step = StepForward(h.Edits);
  if (!step) return false;
  for (const CellChange& c : step->cells) {
    WriteCell(c.address, c.after);
    NoteChange(h.Edits, c.address, c.before, c.after);
  }
  prom::state().Saved = AtSavedDepth(h.Edits);
  MoveCursor(step->cursorAfter, true);
  return true;
}

std::vector<uint8_t> ImageCells(uint32_t first, uint32_t last) {
  const auto& p = prom::state();
  if (!p.ImageExists || first > last || last > p.PromEnd) return {};
  const std::string values = prom::CellValues(first, last - first + 1);
  return {values.begin(), values.end()};
}

void HexEditor() {
  OpenEditor();
  for (bool go = true; go;) {
    PrepareKey();
    go = EditorKey(ui::ReadEditKeyCode());
  }
  State& h = state();
  h.Edits.left = true;
  h.Edits.leftPrint = Fingerprint();
  terminal::SetCursorShape(terminal::CursorShape::Normal);
  terminal::SetCursorShape(terminal::CursorShape::Hidden);
}

}  // namespace hexedit
