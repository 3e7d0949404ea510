// The hex editor: the image page by page in hex and as characters, cell editing, blocks, and the
// special functions menu (block files, new PROM sizes, limits, revisions, checksum, program info).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hexedit/history.h"
#include "platform/text.h"
#include "ui/state.h"

namespace hexedit {

using platform::CutText;

struct State {
  // Kept between visits of the editor.
  int16_t CurrentPage = 0;
  bool HexMode = true;  // false: typing goes into the character column (8-bit cells only)
  bool Marking = false;
  // The block's limits; their texts are the settings HexPrintStart and HexPrintEnd.
  uint16_t BlockStart = 0, BlockEnd = 0;
  uint16_t CursorAddress = 0;
  CutText<4> DestText = "0000";  // copy destination, follows the cursor
  bool RedrawPage = false;
  CutText<2> GoToText = "00";
  CutText<8> BlockName = "TEMP";
  CutText<3> BlockExtension = "HEX";
  CutText<48> SearchText;         // the last search, as typed after F3
  CutText<4> JumpText = "0000";   // the last address typed after F5
  History Edits;               // undo, redo and the changed cells
  bool ImageReplaced = false;  // a new PROM was made: the history and the changed cells go

  // Inside one visit: the cursor's row and column on the page (may step outside 0..15 before
  // they are normalised) and the page on the screen.
  int Row = 0, Col = 0;
  int DrawnPage = -1;
  bool ShownSaved = true;   // the unsaved mark of the top line as last drawn
  bool StepOpen = false;    // a step was recorded by this key: its cursor after is still to set
};

State& state();

// Runs the editor until Esc.
void HexEditor();
// The editor's steps, apart so a benchmark can drive them: opening, what is done before each
// key is read, and the effect of one key (false after Esc).
void OpenEditor();
void PrepareKey();
bool EditorKey(ui::KeyCode key);

// Rows 6-21 for CurrentPage; the cursor goes to the page's first cell.
void DrawHexPage();
// Colours the block's cells on the page and writes the block line (row 24).
void ShowBlock();
// The cell status row (row 23) for the cell at address; DestText follows it.
void ShowCellStatus(uint16_t address);

// The block as an ascending range, whichever way its limits were given.
struct Range {
  uint16_t first = 0, last = 0;
};
Range BlockRange();
// False, after a note, when the block reaches past the image.
bool BlockInImage();
// Fill the block with the erased value / copy it to destination; refused, after a note, when a
// run would reach past the image. True when it was done.
bool EraseBlock();
bool CopyBlock(uint16_t destination);

// F3: search for hex bytes or a quoted text from the cell after the cursor; F5: go to an
// address. Both refuse, after a note, what cannot be found or reached.
void SearchKey();
void JumpKey();
// Ctrl-Z / Ctrl-Y: the last change undone, the last undone change made again. False when there
// was none.
bool Undo();
bool Redo();
// The cells of the image as READ_DEC shows them (a 4-bit cell: its one digit), first..last.
std::vector<uint8_t> ImageCells(uint32_t first, uint32_t last);

// F10: the "Special functions" menu.
void SpecialFunctions();
// The "PROM size" menu; may replace the image with a new empty one.
void NewProm();
void ProgramInfo();

// Menu text of row 1..13 of the PROM size table, e.g. "1FFF * 8 =  65528 bits =  8.00 KByte".
std::string PromSizeText(int row);
struct PromSize {
  const char* end;
  uint8_t width;
};
inline constexpr PromSize kPromSizes[14] = {
    {"", 0},       {"00FF", 1}, {"01FF", 1}, {"03FF", 1}, {"07FF", 1}, {"00FF", 2}, {"01FF", 2},
    {"03FF", 2},   {"07FF", 2}, {"0FFF", 2}, {"1FFF", 2}, {"3FFF", 2}, {"7FFF", 2}, {"FFFF", 2},
};

}  // namespace hexedit
