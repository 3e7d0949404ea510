// Pick list, value entry and the grid.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/menu.h"
#include "ui/state.h"

namespace ui {

// Value kinds of an entry field: which characters it takes and how it edits.
enum ValueKind : uint8_t {
  KindBinary = 0,   // 0 1, fixed length, overwrite
  KindDecimal = 1,  // blank and 0-9
  KindHex = 2,      // 0-9 A-F, upper-cased, fixed length, overwrite
  KindName = 3,     // file and path names, upper-cased
  KindText = 4,     // blank to "z" and å ä ö Å Ä Ö
  KindFloat = 6,    // + - . 0-9
  KindAny = 7,      // 32-126 and 128-254
};

constexpr int kMaxField = 80;

bool IsFixedKind(int kind);
bool KindAccepts(int kind, uint8_t c);
// The kind's word in the status line ("hexdata (0..9, A..F)").
std::string_view KindPrompt(int kind);

// A field under edit, without the screen: FieldEditor feeds it key by key.
struct Field {
  int kind = KindAny;
  int maxLength = 0;
  std::string initial;  // after the fixed-length rule; Esc brings it back
  std::string text;
  int pos = 1;  // cursor, 1 = on the first character
  bool fresh = true;  // no key read yet: a character as the first key replaces the text
};

Field OpenField(int maxLength, int kind, std::string_view initial);
// Applies one key (ch: the character of KeyChar); true when the key ends the field.
bool FieldKey(Field& f, KeyCode key, uint8_t ch);

// What a value entry gives back: the text as the user left it and the key that ended it
// (Enter, Up or Down), or Esc, after which the text is the initial one.
struct Entry {
  std::string text;
  KeyCode key = KeyEnter;
  bool cancelled() const { return key == KeyEsc; }
};

// How a pick list ended: the line chosen with Enter, else the old one, and the ending key.
struct Picked {
  uint8_t choice = 1;
  KeyCode key = KeyEnter;
  bool chosen() const { return key == KeyEnter; }
};

// The list's lines as a plain menu at its place (x, y 0 centre it), without values; a placed
// list gives back what it covered.
Picked PickList(const Menu& list, uint8_t choice);
// Value entry window: x, y both 0 centre it with its top frame on row 18.
Entry EditValue(int x, int y, int maxLength, int kind, std::string_view initial, std::string_view label);
// EditValue centred, labelled "Editera värde"; the result is written at (x, y) in Colour::Echo.
Entry EditAt(int x, int y, int maxLength, int kind, std::string_view initial);
// The one-line field at (x, y).
Entry FieldEditor(int x, int y, int maxLength, int kind, std::string_view initial);

// The grid takes its width and column boundaries from the template ("│" marks one), which is
// also its heading row when headerRows is 3, and its cells from GridColX/GridColWidth; the
// caller keeps the row.
void DrawGrid(int x, int y, std::string_view columns, int headerRows, int rows, bool fresh, int& row);
// Moves the cell cursor (GridCol, row) until Enter, Esc, Ins, Del, F1, F2 or F3 and returns
// that key; y is the row above the first body row. The help: by column or by row from help,
// or on F1 (OfferHelp) with help; withdrawn at the end.
KeyCode GridCursor(int x, int y, int rows, int lastCol, int& row, HelpMode mode = HelpMode::None,
                   const std::vector<std::string>& help = {});
// The next cell down the columns.
void GridStep(int& col, int& row, int rows);

}  // namespace ui
