#include "ui/input.h"

#include <sstream>

#include "base/settings.h"
#include "terminal/screen.h"
#include "platform/text.h"
#include "support/harness.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace {

using testing_support::ScreenTest;
using ui::Field;
using ui::KeyCode;

// Feeds a field key names ("Right", "BSpace", ...) or single characters (UTF-8); returns
// whether the last key ended the field.
bool Type(Field& f, std::string_view script) {
  static const struct {
    const char* name;
    KeyCode key;
  } named[] = {{"Enter", ui::KeyEnter}, {"Esc", ui::KeyEsc},   {"Up", ui::KeyUp},
               {"Down", ui::KeyDown},   {"Left", ui::KeyLeft}, {"Right", ui::KeyRight},
               {"Home", ui::KeyHome},   {"End", ui::KeyEnd},   {"BSpace", ui::KeyBackspace},
               {"Del", ui::KeyDel},     {"Tab", ui::KeyTab},   {"F2", ui::KeyF2}};
  std::istringstream in{std::string(script)};
  std::string w;
  bool ended = false;
  while (in >> w) {
    KeyCode key = ui::KeyChar;
    uint8_t ch = 0;
    for (const auto& n : named)
      if (w == n.name) key = n.key;
    if (key == ui::KeyChar) ch = static_cast<uint8_t>(platform::Utf8ToCp437(w)[0]);
    ended = ui::FieldKey(f, key, ch);
  }
  return ended;
}

TEST(FieldRules, KeysPerKind) {
  using namespace ui;
  const struct {
    int kind, maxLength;
    std::string_view initial, script, want;
    int pos;
  } cases[] = {
      // Fixed kinds: a wrong-length start is zero-filled, typing overwrites.
      {KindHex, 4, "12", "a", "A000", 2},
      {KindHex, 4, "12", "", "0000", 1},
      {KindHex, 4, "1234", "Right f g 0", "1F04", 4},
      {KindHex, 4, "ABCD", "End BSpace Del", "ABCD", 4},
      {KindHex, 2, "00", "1 2 3", "13", 2},  // the cursor stays on the last digit
      {KindBinary, 4, "0000", "1 2 1", "1100", 3},
      {KindBinary, 4, "101", "", "0000", 1},
      // Insert kinds: a first character replaces, a moved cursor edits.
      {KindDecimal, 5, "12", "7", "7", 2},
      {KindDecimal, 5, "12", "Right 7", "172", 3},
      {KindDecimal, 5, "12", "x", "", 1},        // even a refused first character empties
      {KindDecimal, 5, "12", "F2 7", "712", 2},  // any first key, even one without effect, edits
      {KindDecimal, 3, "123", "End 9", "129", 3},  // full: the last character falls off
      {KindDecimal, 3, "123", "Home 9", "912", 2},
      {KindDecimal, 5, "1 2", "End 3", "1 23", 5},
      {KindText, 10, "abc", "End BSpace", "ab", 3},
      {KindText, 10, "abc", "Home BSpace", "abc", 1},
      {KindText, 10, "abc", "Home Del Del", "c", 1},
      {KindText, 10, "abc", "End Del", "abc", 4},
      {KindText, 10, "ab", "Right Right Right Right x", "abx", 4},  // one place past the end
      {KindText, 10, "ab", "Left x", "xab", 2},
      {KindText, 8, "", "a å Ö { z ~", "aåÖz", 5},
      {KindName, 12, "", "c : \\ p r o m", "C:\\PROM", 8},
      {KindName, 12, "", "a # $ % & * - . : ? _ ä b", "A#$%&*-.:?_B", 12},
      {KindName, 8, "", "å ö b", "B", 2},  // upper-cased to Å, Ö, which names do not take
      {KindFloat, 8, "", "1 2 . 5 x + -", "12.5+-", 7},
      {KindAny, 8, "", "{ ~ é ■", "{~é■", 5},
      // An over-long start is cut by the first key.
      {KindText, 3, "abcdef", "Right", "abcdef", 2},
      {KindText, 3, "abcdef", "Home", "abc", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " '" << c.initial << "' keys '"
                                      << c.script << "'");
    Field f = OpenField(c.maxLength, c.kind, platform::Utf8ToCp437(c.initial));
    EXPECT_FALSE(Type(f, c.script));
    EXPECT_EQ(platform::Cp437ToUtf8(f.text), c.want);
    EXPECT_EQ(f.pos, c.pos);
  }
}

TEST(FieldRules, EndingKeys) {
  using namespace ui;
  for (const char* end : {"Enter", "Up", "Down"}) {
    Field f = OpenField(5, KindDecimal, "12");
    EXPECT_TRUE(Type(f, std::string("Right 3 ") + end)) << end;
    EXPECT_EQ(f.text, "132");
  }
  const struct {
    int kind;
    std::string_view initial, want;
  } esc[] = {{KindDecimal, "12", "12"}, {KindHex, "12", "0000"}, {KindHex, "12AB", "12AB"}};
  for (const auto& c : esc) {
    Field f = OpenField(4, c.kind, c.initial);
    EXPECT_TRUE(Type(f, "Right 9 9 BSpace Esc"));
    EXPECT_EQ(f.text, c.want);
  }
  Field tab = OpenField(4, KindText, "ab");
  EXPECT_FALSE(Type(tab, "Tab F2"));
}

TEST(FieldRules, PromptWords) {
  using namespace ui;
  EXPECT_EQ(KindPrompt(KindBinary), "ett binärt värde (0,1)"_cp);
  EXPECT_EQ(KindPrompt(KindDecimal), "ett decimalt värde (0..9)"_cp);
  EXPECT_EQ(KindPrompt(KindHex), "hexdata (0..9, A..F)");
  EXPECT_EQ(KindPrompt(KindName), "en text");
  EXPECT_EQ(KindPrompt(KindText), "en text");
  EXPECT_EQ(KindPrompt(KindFloat), "ett flyttal");
  EXPECT_EQ(KindPrompt(KindAny), "en text");
}

// n cells of a screen from (x, y), as UTF-8.
std::string Cells(const terminal::Screen& s, int x, int y, int n) {
  std::string cp;
  for (int i = 0; i < n; ++i) cp += static_cast<char>(s.cells[y - 1][x - 1 + i].ch);
  return platform::Cp437ToUtf8(cp);
}

using Input = ScreenTest;

TEST_F(Input, FieldEditorColoursAndCursor) {
  keys("a Enter");
  ui::Entry got;
  ASSERT_FALSE(run([&] { got = ui::FieldEditor(10, 5, 4, ui::KindHex, "12"); }));
  EXPECT_EQ(got.text, "A000");
  EXPECT_EQ(got.key, ui::KeyEnter);
  EXPECT_EQ(Cells(terminal::screen(), 10, 5, 4), "A000");
  EXPECT_EQ(attr(10, 5), ui::Attr(ui::Colour::Echo));
  EXPECT_EQ(terminal::screen().cursor, terminal::CursorShape::Hidden);

  // As shown while the first key was awaited: zero-filled, Colour::Field, cursor on the first digit.
  keys("Enter");
  ASSERT_FALSE(run([&] { ui::FieldEditor(10, 5, 4, ui::KindHex, "12"); }));
  const terminal::Screen& shown = host.shown();
  EXPECT_EQ(Cells(shown, 10, 5, 4), "0000");
  EXPECT_EQ(shown.cells[4][9].attr, ui::Attr(ui::Colour::Field));
  EXPECT_EQ(shown.cursor, terminal::CursorShape::Normal);
  EXPECT_EQ(shown.cursorX, 10);
  EXPECT_EQ(shown.cursorY, 5);
}

TEST_F(Input, FieldEditorStaysInsideTheLastWindow) {
  auto& s = ui::state();
  // Opened from a menu: the field stops before the window's right frame and scrolls.
  s.Input = ui::InputContext::Menu;
  s.WindowRight = 20;
  terminal::WriteText(20, 3, "|", 0x07);
  keys("End Enter");
  ui::Entry got;
  ASSERT_FALSE(run([&] { got = ui::FieldEditor(11, 3, 16, ui::KindAny, "ABCDEFGHIJKLMNOP"); }));
  EXPECT_EQ(got.text, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Cells(host.shown(), 11, 3, 10), "HIJKLMNOP|");
  EXPECT_EQ(host.shown().cursorX, 19);
  keys("Home Enter");
  ASSERT_FALSE(run([&] { ui::FieldEditor(11, 3, 16, ui::KindAny, "ABCDEFGHIJKLMNOP"); }));
  EXPECT_EQ(Cells(terminal::screen(), 11, 3, 10), "ABCDEFGHI|");

  // Elsewhere the field has its full length, padded.
  s.Input = ui::InputContext::None;
  keys("Esc");
  ASSERT_FALSE(run([&] { got = ui::FieldEditor(11, 3, 16, ui::KindAny, "AB"); }));
  EXPECT_EQ(got.text, "AB");
  EXPECT_TRUE(got.cancelled());
  EXPECT_EQ(Cells(terminal::screen(), 11, 3, 17), "AB               ");
}

TEST_F(Input, EditValueOnTheLabelLine) {
  terminal::FillCells(1, 2, '.', 0x07, 80 * 23);
  const std::string before = dump(true);
  keys("1 f Enter");
  ui::Entry got;
  ASSERT_FALSE(run([&] { got = ui::EditValue(0, 0, 2, ui::KindHex, "00", "Go To"); }));
  EXPECT_EQ(got.text, "1F");
  EXPECT_EQ(dump(true), before);  // the window is gone again

  // 2 + "Go To:" + 3 = 11 columns inside, centred, top frame on row 18.
  const terminal::Screen& shown = host.shown();
  EXPECT_EQ(Cells(shown, 35, 18, 13), "┌───────────┐");
  EXPECT_EQ(Cells(shown, 35, 19, 13), "│ Go To: 1F │");
  EXPECT_EQ(shown.cursorX, 45);
  EXPECT_EQ(shown.cells[18][43].attr, ui::Attr(ui::Colour::Echo));
  EXPECT_NE(terminal::RowUtf8(shown, 25).find("Skriv in hexdata (0..9, A..F), max 2 tecken"), std::string::npos);
}

TEST_F(Input, EditValueOnItsOwnLine) {
  auto& s = ui::state();
  s.Input = ui::InputContext::Menu;  // as after a menu
  keys("Enter");
  ui::Entry got;
  ASSERT_FALSE(run([&] {
    got = ui::EditValue(0, 0, 79, ui::KindName, "C:\\PROM\\", "Standardmapp");
  }));
  EXPECT_EQ(got.text, "C:\\PROM\\");
  // 79 + 13 + 3 does not fit: 74 wide, columns 3..78, the field below the label.
  const terminal::Screen& shown = host.shown();
  EXPECT_EQ(Cells(shown, 2, 18, 3), " ┌─");
  EXPECT_EQ(Cells(shown, 77, 18, 3), "─┐ ");
  EXPECT_EQ(Cells(shown, 3, 19, 16), "│ Standardmapp: ");
  EXPECT_EQ(Cells(shown, 3, 20, 11), "│ C:\\PROM\\ ");
  EXPECT_EQ(shown.cells[19][76].attr, ui::Attr(ui::Colour::Field));  // column 77 still field
  EXPECT_EQ(Cells(shown, 78, 20, 1), "│");
  EXPECT_EQ(Cells(shown, 3, 21, 1), "└");
  EXPECT_EQ(shown.cursorX, 5);
  EXPECT_EQ(shown.cursorY, 20);
  EXPECT_NE(terminal::RowUtf8(shown, 25).find("Skriv in en text, max 79 tecken"), std::string::npos);
}

TEST_F(Input, EditValueEscGivesTheInitialText) {
  const struct {
    int kind, maxLength;
    const char* initial;
    const char* want;
  } cases[] = {{ui::KindDecimal, 3, "12", "12"}, {ui::KindHex, 4, "12", "0000"}};
  for (const auto& c : cases) {
    keys("Right 5 Esc");
    ui::Entry got;
    ASSERT_FALSE(run([&] { got = ui::EditValue(0, 0, c.maxLength, c.kind, c.initial, "Värde"_cp); }));
    EXPECT_EQ(got.text, c.want);
    EXPECT_EQ(got.key, ui::KeyEsc);
  }
}

TEST_F(Input, EditAtWritesTheResultOverTheOldValue) {
  terminal::WriteText(30, 5, "ABCD", 0x30);
  keys("x Enter");
  ui::Entry got;
  ASSERT_FALSE(run([&] { got = ui::EditAt(30, 5, 4, ui::KindAny, "ABCD"); }));
  EXPECT_EQ(got.text, "x");
  EXPECT_EQ(Cells(terminal::screen(), 30, 5, 5), "x    ");
  EXPECT_EQ(attr(30, 5), ui::Attr(ui::Colour::Echo));
  EXPECT_EQ(Cells(terminal::screen(), 30, 19, 10), std::string(10, ' '));  // entry window gone
}

TEST_F(Input, PickListGivesTheOldChoiceUnlessEnter) {
  terminal::FillCells(1, 2, '.', 0x07, 80 * 23);
  ui::TopLine();  // the menu redraws the top line and shows its hint
  ui::StatusHint(ui::Hint::Choose);
  const std::string before = dump(true);
  const struct {
    const char* keys;
    int want;
    uint8_t lastKey;
  } cases[] = {
      {"Down Enter", 3, ui::KeyEnter},
      {"Down Esc", 2, ui::KeyEsc},
      {"Up Del", 2, ui::KeyDel},
      {"Enter", 2, ui::KeyEnter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const ui::Menu list{.rows = {{.text = "Ett"}, {.text = "Två"_cp, .value = "x"}, {.text = "Tre"}},
                        .level = 3,
                        .x = 40,
                        .y = 15};
    keys(c.keys);
    ui::Picked got;
    ASSERT_FALSE(run([&] { got = ui::PickList(list, 2); }));
    EXPECT_EQ(got.choice, c.want);
    EXPECT_EQ(got.key, c.lastKey);
    EXPECT_FALSE(seen("Två:"));  // a pick list shows no values
    EXPECT_EQ(dump(true), before);  // a placed list restores what it covered
  }

  // A centred list is left on the screen for the caller.
  keys("Down Enter");
  ui::Picked got;
  ASSERT_FALSE(run([&] { got = ui::PickList({.rows = {{.text = "Ett"}, {.text = "Två"_cp}}, .level = 3}, 1); }));
  EXPECT_EQ(got.choice, 2);
  EXPECT_NE(dump(true), before);
}

// A three-column grid: label column, two cells of 8. Returns its column template.
std::string SetUpGrid() {
  auto& s = ui::state();
  s.GridColX[2] = 6;
  s.GridColWidth[2] = 8;
  s.GridColX[3] = 15;
  s.GridColWidth[3] = 8;
  s.GridLastCol = 3;
  return std::string("│ Nr │   TX   │   RX   │"_cp);
}

TEST_F(Input, DrawGridAndCursorGolden) {
  const std::string columns = SetUpGrid();
  int row = 2;
  ui::DrawGrid(5, 2, columns, 3, 4, false, row);
  EXPECT_EQ(row, 2);
  auto& s = ui::state();
  EXPECT_EQ(Cells(terminal::screen(), 5, 3, 24), "┌────┬────────┬────────┐");
  EXPECT_EQ(Cells(terminal::screen(), 5, 5, 24), "├────┼────────┼────────┤");
  EXPECT_EQ(Cells(terminal::screen(), 5, 6, 24), "│    │        │        │");
  EXPECT_EQ(Cells(terminal::screen(), 5, 10, 24), "└────┴────────┴────────┘");
  EXPECT_EQ(Cells(terminal::screen(), 20, 9, 5), "Lämna");
  EXPECT_EQ(attr(20, 9), ui::Attr(ui::Colour::Field));
  EXPECT_EQ(attr(5, 6), ui::Attr(ui::Colour::Grid));

  // The cursor on column 2, row 2 while a key is awaited.
  s.GridCol = 2;
  keys("Enter");
  ASSERT_FALSE(run([&] { ui::GridCursor(5, 5, 4, 3, row); }));
  const terminal::Screen keep = terminal::screen();
  terminal::screen() = host.shown();
  expectGolden("input_grid");
  terminal::screen() = keep;
  EXPECT_EQ(attr(11, 7), ui::Attr(ui::Colour::Grid));  // restored after the key
}

TEST_F(Input, DrawGridFreshStartsOnTheLeaveCell) {
  const std::string columns = SetUpGrid();
  auto& s = ui::state();
  s.GridColWidth[3] = 2;  // a narrow leave cell: the word moves left to fit
  base::settings().ScreenLanguage = 1;
  int row = 1;
  s.GridCol = 2;
  ui::DrawGrid(5, 2, columns, 1, 3, true, row);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(s.GridCol, 3);
  EXPECT_EQ(Cells(terminal::screen(), 1, 2, 1), "▒");  // desktop drawn first
  EXPECT_EQ(Cells(terminal::screen(), 5, 3, 24), "┌────┬────────┬────────┐");
  EXPECT_EQ(Cells(terminal::screen(), 5, 4, 24), "│    │        │        │");
  EXPECT_EQ(Cells(terminal::screen(), 5, 6, 24), "│    │       Quit      │");
  EXPECT_EQ(Cells(terminal::screen(), 5, 7, 24), "└────┴────────┴────────┘");
}

TEST_F(Input, GridCursorMovesAndWraps) {
  SetUpGrid();
  auto& s = ui::state();
  const struct {
    int col, row;
    const char* keys;
    int wantCol, wantRow;
    uint8_t lastKey;
  } cases[] = {
      {3, 4, "Right Enter", 2, 4, ui::KeyEnter},  // last column wraps to column 2
      {3, 4, "Down Enter", 3, 1, ui::KeyEnter},   // last row wraps to row 1
      {2, 1, "Up Enter", 2, 1, ui::KeyEnter},     // first row stays
      {2, 1, "Left Enter", 2, 1, ui::KeyEnter},   // first column stays
      {2, 1, "Tab Down Enter", 3, 2, ui::KeyEnter},
      {2, 2, "End Enter", 3, 4, ui::KeyEnter},
      {3, 3, "Home Enter", 2, 1, ui::KeyEnter},
      {2, 2, "PgDn Ins", 2, 4, ui::KeyIns},
      {2, 3, "PgUp Del", 2, 1, ui::KeyDel},
      {2, 2, "x BSpace F2", 2, 2, ui::KeyF2},
      {2, 2, "F3", 2, 2, ui::KeyF3},
      {2, 1, "Esc", 3, 4, ui::KeyEsc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    s.GridCol = static_cast<uint8_t>(c.col);
    int row = c.row;
    keys(c.keys);
    ui::KeyCode key = ui::KeyNone;
    ASSERT_FALSE(run([&] { key = ui::GridCursor(5, 5, 4, 3, row); }));
    EXPECT_EQ(s.GridCol, c.wantCol);
    EXPECT_EQ(row, c.wantRow);
    EXPECT_EQ(key, c.lastKey);
    EXPECT_EQ(s.Input, ui::InputContext::Grid);
  }
}

TEST_F(Input, GridCursorHelpPerRow) {
  SetUpGrid();
  auto& s = ui::state();
  s.GridCol = 2;
  int row = 2;
  keys("Down Enter");
  ASSERT_FALSE(run([&] { ui::GridCursor(5, 5, 4, 3, row, ui::HelpMode::ByLine, {"", "", "Tredje raden"}); }));
  EXPECT_NE(terminal::RowUtf8(host.shown(), 25).find("Tredje raden"), std::string::npos);
  EXPECT_FALSE(s.F1Help);
}

TEST(Grid, StepRunsDownTheColumns) {
  ui::state() = {};
  ui::state().GridLastCol = 3;
  const struct {
    int col, row, wantCol, wantRow;
  } cases[] = {{2, 1, 2, 2}, {2, 4, 3, 1}, {3, 2, 3, 3}, {3, 4, 3, 4}};
  for (const auto& c : cases) {
    int col = c.col, row = c.row;
    ui::GridStep(col, row, 4);
    EXPECT_EQ(col, c.wantCol) << c.col << "," << c.row;
    EXPECT_EQ(row, c.wantRow) << c.col << "," << c.row;
  }
}

}  // namespace
