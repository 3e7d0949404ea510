#include "ui/input.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "terminal/screen.h"
#include "platform/text.h"
#include "base/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/texts.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr uint8_t kBar = 0xB3;  // │, the column boundary of a grid template

// Grid box characters: left, fill, junction, right for the top, separator, body and bottom rows.
constexpr uint8_t kGridBox[4][4] = {
    {0xDA, 0xC4, 0xC2, 0xBF},  // ┌ ─ ┬ ┐
    {0xC3, 0xC4, 0xC5, 0xB4},  // ├ ─ ┼ ┤
    {0xB3, 0x20, 0xB3, 0xB3},  // │   │ │
    {0xC0, 0xC4, 0xC1, 0xD9},  // └ ─ ┴ ┘
};

std::string GridBorder(std::string_view tmpl, int type) {
  const uint8_t* box = kGridBox[type];
  std::string r(tmpl.size(), static_cast<char>(box[1]));
  for (std::size_t i = 0; i < tmpl.size(); ++i)
    if (static_cast<uint8_t>(tmpl[i]) == kBar) r[i] = static_cast<char>(box[2]);
  if (!r.empty()) {
    r.front() = static_cast<char>(box[0]);
    r.back() = static_cast<char>(box[3]);
  }
  return r;
}

bool Upcased(int kind) { return kind == KindHex || kind == KindName; }

int ClampLength(int maxLength) { return std::clamp(maxLength, 0, kMaxField); }

}  // namespace

bool IsFixedKind(int kind) { return kind == KindBinary || kind == KindHex; }

bool KindAccepts(int kind, uint8_t c) {
  const bool digit = c >= '0' && c <= '9';
  switch (kind) {
    case KindBinary:
      return c == '0' || c == '1';
    case KindDecimal:
      return digit || c == ' ';
    case KindHex:
      return digit || (c >= 'A' && c <= 'F');
    case KindName:
      return digit || (c >= 'A' && c <= 'Z') ||
             std::string_view("#$%&*-.:?\\_").find(static_cast<char>(c)) != std::string_view::npos;
    case KindText:
      return (c >= 32 && c <= 122) || c == 0x86 || c == 0x84 || c == 0x94 || c == 0x8F ||
             c == 0x8E || c == 0x99;  // å ä ö Å Ä Ö
    case KindFloat:
      return digit || c == '+' || c == '-' || c == '.';
    case KindAny:
      return (c >= 32 && c <= 126) || (c >= 128 && c <= 254);
    default:
      return false;
  }
}

std::string_view KindPrompt(int kind) {
  switch (kind) {
    case KindBinary:
      return "ett binärt värde (0,1)"_cp;
    case KindDecimal:
      return "ett decimalt värde (0..9)"_cp;
    case KindHex:
      return "hexdata (0..9, A..F)";
    case KindFloat:
      return "ett flyttal";
    default:
      return "en text";
  }
}

Field OpenField(int maxLength, int kind, std::string_view initial) {
  Field f;
  f.kind = kind;
  f.maxLength = ClampLength(maxLength);
  f.initial = std::string(initial);
  if (IsFixedKind(kind) && static_cast<int>(f.initial.size()) != f.maxLength)
    f.initial.assign(static_cast<std::size_t>(f.maxLength), '0');
  f.text = f.initial;
  return f;
}

bool FieldKey(Field& f, KeyCode key, uint8_t ch) {
  const bool fixed = IsFixedKind(f.kind);
  const int len = static_cast<int>(f.text.size());
  // Only a character as the very first key replaces the text; any other key first means edit.
  const bool first = std::exchange(f.fresh, false);
  bool ends = false;
  switch (key) {
    case KeyEnter:
    case KeyUp:
    case KeyDown:
      ends = true;
      break;
    case KeyEsc:
      f.text = f.initial;
      ends = true;
      break;
    case KeyRight:
      if (f.pos <= len) ++f.pos;
      break;
    case KeyLeft:
      --f.pos;
      break;
    case KeyHome:
      f.pos = 1;
      break;
    case KeyEnd:
      f.pos = len + 1;
      break;
    case KeyBackspace:
      if (!fixed && f.pos > 1 && f.pos - 1 <= len) {
        f.text.erase(static_cast<std::size_t>(f.pos - 2), 1);
        --f.pos;
      }
      break;
    case KeyDel:
      if (!fixed && f.pos <= len) f.text.erase(static_cast<std::size_t>(f.pos - 1), 1);
      break;
    case KeyChar: {
      if (first && !fixed) {
        f.text.clear();
        f.pos = 1;
      }
      const uint8_t c = Upcased(f.kind) ? base::UpperChar(ch) : ch;
      if (!KindAccepts(f.kind, c)) break;
      const auto at = static_cast<std::size_t>(f.pos - 1);
      if (fixed) {
        if (at >= f.text.size()) break;
        f.text[at] = static_cast<char>(c);
      } else {
        f.text.insert(std::min(at, f.text.size()), 1, static_cast<char>(c));
        if (f.text.size() > static_cast<std::size_t>(kMaxField)) f.text.resize(kMaxField);
      }
      ++f.pos;
      break;
    }
    default:
      break;
  }
  if (key != KeyLeft && key != KeyRight && static_cast<int>(f.text.size()) > f.maxLength)
    f.text.resize(static_cast<std::size_t>(f.maxLength));
  if (f.pos > f.maxLength) f.pos = f.maxLength;
  if (f.pos < 1) f.pos = 1;
  return ends;
}

Entry FieldEditor(int x, int y, int maxLength, int kind, std::string_view initial) {
  State& s = state();
  Field f = OpenField(maxLength, kind, initial);
  int width = f.maxLength;
  if (s.Input == InputContext::Menu) {
    const int room = s.WindowRight - x;
    if (room >= 1 && room < width) width = room;
  }
  width = std::min(width, terminal::kColumns + 1 - std::max(x, 1));
  // A field wider than its display scrolls so the cursor stays in view.
  int offset = 0;
  Colour colour = Colour::Field;
  auto show = [&] {
    if (width <= 0) return;
    offset = std::clamp(offset, std::max(0, f.pos - width), f.pos - 1);
    std::string part;
    if (offset < static_cast<int>(f.text.size()))
      part = f.text.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
    terminal::WriteText(x, y, base::PadRight(part, width), Attr(colour));
    terminal::GotoXY(x + f.pos - 1 - offset, y);
  };

  terminal::SetCursorShape(terminal::CursorShape::Normal);
  show();
  KeyCode key = KeyNone;
  for (bool ends = false; !ends;) {
    key = ReadKeyCode();
    ends = FieldKey(f, key, s.LastChar);
    if (key != KeyLeft && key != KeyRight) colour = Colour::Echo;
    show();
  }
  terminal::SetCursorShape(terminal::CursorShape::Hidden);
  return {std::move(f.text), key};
}

Entry EditValue(int x, int y, int maxLength, int kind, std::string_view initial, std::string_view label) {
  State& s = state();
  maxLength = ClampLength(maxLength);
  s.LastLeft = static_cast<uint8_t>(x);
  s.LastTop = static_cast<uint8_t>(x == 0 && y == 0 ? 18 : y);
  ScreenSave();
  Menu window;
  window.line(1).text = std::string(label.substr(0, std::min<std::size_t>(label.size(), 80))) + ":";
  StatusLine("Skriv in " + std::string(KindPrompt(kind)) + ", max " +
             base::TrimText(base::FormatNumber("##", maxLength)) + " tecken");

  const int labelLength = static_cast<int>(window.rows[0].text.size());
  int width = maxLength + labelLength + 3, lines = 1;
  if (width > 74) {
    // The field goes below the label; the window still holds the label.
    lines = 2;
    width = std::min(std::max(maxLength, labelLength + 1), 74);
  }
  TextWindow(window, s.LastLeft, s.LastTop, width, lines, Colour::Note);
  const int column = lines == 2 ? s.LastLeft + 2 : s.LastLeft + labelLength + 3;
  const int row = s.LastTop + lines;
  Entry result = FieldEditor(column, row, maxLength, kind, initial);
  ScreenRestore();
  return result;
}

Entry EditAt(int x, int y, int maxLength, int kind, std::string_view initial) {
  Entry result = EditValue(0, 0, maxLength, kind, initial, "Editera värde"_cp);
  // Padded so a shorter value leaves nothing of the old one.
  terminal::WriteText(x, y, base::PadRight(result.text, static_cast<int>(initial.size())), Attr(Colour::Echo));
  return result;
}

Picked PickList(const Menu& list, uint8_t choice) {
  Menu menu = list;
  for (MenuRow& r : menu.rows) r.value = "";  // a pick list shows no values
  menu.mode = MenuMode::Plain;
  const int count = std::max(static_cast<int>(menu.rows.size()), 1);
  const int x = menu.x, y = menu.y;
  const uint8_t old = choice;
  menu.width = AutoWidth(menu, count);
  const int width = menu.width;
  // A centred list stays on the screen for the caller; a placed one restores what it covered
  // (title row above, shadow right and below).
  const bool keep = x != 0 || y != 0;
  terminal::ScreenBuffer under;
  if (keep) {
    const int left = x != 0 ? x : 40 - width / 2;
    const int top = y != 0 ? y : 12 - (count - 1) / 2;
    under = terminal::SaveRect(left, top - 1, left + width + 3, top + count + 2);
    if (under.cells.empty() && under.right >= under.left && under.bottom >= under.top)
      FatalError("PickList", "Minnesbrist", 1);
  }
  const KeyCode key = MenuSelect(menu, choice);
  if (keep) terminal::RestoreRect(under);
  return {key == KeyEnter ? choice : old, key};
}

void DrawGrid(int x, int y, std::string_view columns, int headerRows, int rows, bool fresh, int& row) {
  State& s = state();
  const std::string tmpl(columns.substr(0, 80));
  if (fresh) {
    DrawDesktop();
    s.GridCol = s.GridLastCol;
    row = rows;
  }
  headerRows = std::max(headerRows, 1);
  const uint8_t lines = Attr(Colour::Grid);
  terminal::WriteText(x, y + 1, GridBorder(tmpl, 0), lines);
  if (headerRows >= 3) terminal::WriteText(x, y + 2, tmpl, lines);
  if (headerRows > 1) terminal::WriteText(x, y + headerRows, GridBorder(tmpl, 1), lines);
  const std::string body = GridBorder(tmpl, 2);
  for (int i = 1; i <= rows; ++i) terminal::WriteText(x, y + headerRows + i, body, lines);
  terminal::WriteText(x, y + headerRows + rows + 1, GridBorder(tmpl, 3), lines);

  const std::size_t last = std::min<std::size_t>(s.GridLastCol, s.GridColX.size() - 1);
  const int cellWidth = s.GridColWidth[last];
  const int leaveX = x + s.GridColX[last] - (cellWidth >= 4 ? 0 : 4 - cellWidth);
  terminal::WriteText(leaveX, y + headerRows + rows, Say(Phrase::Leave), Attr(Colour::Field));
}

KeyCode GridCursor(int x, int y, int rows, int lastCol, int& row, HelpMode mode,
                   const std::vector<std::string>& help) {
  State& s = state();
  s.Input = InputContext::Grid;
  if (mode == HelpMode::OnF1) OfferHelp(help);
  auto helpLine = [&help](int k) { return k >= 1 && k <= static_cast<int>(help.size()) ? help[static_cast<std::size_t>(k - 1)] : std::string(); };
  StatusHint(Hint::Move);
  lastCol = std::clamp(lastCol, 2, static_cast<int>(s.GridColX.size()) - 1);
  int col = s.GridCol;
  auto bound = [&] {
    if (row < 1 || row > rows) row = 1;
    if (col < 2 || col > lastCol) col = 2;
    s.GridCol = static_cast<uint8_t>(col);
  };
  bound();
  KeyCode key = KeyNone;
  for (bool done = false; !done;) {
    const int cx = x + s.GridColX[static_cast<std::size_t>(col)];
    const int cy = y + row;
    const int cw = s.GridColWidth[static_cast<std::size_t>(col)];
    const std::vector<uint8_t> under = terminal::ReadAttrs(cx, cy, cw);
    terminal::ChangeAttr(cx, cy, cw, Attr(Colour::GridCursor));
    if (mode == HelpMode::ByColumn)
      StatusLine(helpLine(col));
    else if (mode == HelpMode::ByLine)
      StatusLine(helpLine(row));
    else if (mode == HelpMode::None && !s.F1Help)
      StatusHint(Hint::Move);
    key = ReadKeyCode();
    terminal::WriteAttrs(cx, cy, under);
    switch (key) {
      case KeyUp: --row; break;
      case KeyDown: ++row; break;
      case KeyPgUp: row = 1; break;
      case KeyPgDn: row = rows; break;
      case KeyRight:
      case KeyTab: ++col; break;
      case KeyLeft: --col; break;
      case KeyHome: col = 2; row = 1; break;
      case KeyEnd: col = lastCol; row = rows; break;
      case KeyEsc:
        col = lastCol;
        row = rows;
        done = true;
        break;
      case KeyEnter:
      case KeyIns:
      case KeyDel:
      case KeyF1:
      case KeyF2:
      case KeyF3:
        done = true;
        break;
      default:
        break;
    }
    bound();
  }
  WithdrawHelp();
  return key;
}

void GridStep(int& col, int& row, int rows) {
  if (row == rows && col != state().GridLastCol) {
    ++col;
    row = 1;
  } else if (row < rows) {
    ++row;
  }
}

}  // namespace ui
