#include "base/modules.h"
#include "ui/window.h"

#include "base/settings.h"
#include "terminal/screen.h"
#include "support/harness.h"
#include "ui/menu.h"
#include "ui/state.h"
#include "ui_support.h"

namespace {

using ui_test::Cells;

std::string Rule(int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += "─";
  return r;
}

class Window : public testing_support::ScreenTest {
 protected:
  // Compares the screen as it was shown at the last key wait with a golden file.
  void expectShownGolden(const std::string& name) {
    const terminal::Screen keep = terminal::screen();
    terminal::screen() = host.shown();
    expectGolden(name);
    terminal::screen() = keep;
  }
};

TEST_F(Window, CentredGeometryTitleAndShadow) {
  auto& s = ui::state();
  terminal::FillCells(1, 1, '.', 0x07, 80 * 25);
  ui::Menu box{.title = "Varning"};
  box.line(3).text = std::string(40, 'x');
  ui::TextWindow(box, 0, 0, 0, 10, ui::Colour::Warning);
  EXPECT_EQ(s.WindowLeft, 18);
  EXPECT_EQ(s.WindowRight, 63);
  EXPECT_EQ(s.WindowTop, 8);
  EXPECT_EQ(s.WindowBottom, 19);
  EXPECT_EQ(s.LastLeft, 18);
  EXPECT_EQ(s.LastTop, 8);
  EXPECT_EQ(Cells(18, 8, 1), "┌");
  EXPECT_EQ(Cells(63, 19, 1), "┘");
  EXPECT_EQ(Cells(18, 11, 44), "│ " + std::string(40, 'x') + "  ");
  EXPECT_EQ(Cells(18, 7, 46), std::string(19, ' ') + "Varning" + std::string(20, ' '));
  EXPECT_EQ(attr(18, 7), ui::Attr(ui::Colour::Title));
  // The shadow recolours two columns to the right from the top row and the row below;
  // the characters under it stay.
  for (int y = 8; y <= 20; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(attr(64, y), ui::Attr(ui::Colour::Shadow));
    EXPECT_EQ(attr(65, y), ui::Attr(ui::Colour::Shadow));
    EXPECT_EQ(Cells(64, y, 2), "..");
  }
  EXPECT_EQ(attr(19, 20), 0x07);
  EXPECT_EQ(attr(20, 20), ui::Attr(ui::Colour::Shadow));
  EXPECT_EQ(attr(66, 8), 0x07);

  // Without a title there is no title row and nothing beside the top frame row.
  terminal::FillCells(1, 1, '.', 0x07, 80 * 25);
  box.title = "";
  ui::TextWindow(box, 0, 0, 0, 10, ui::Colour::Warning);
  EXPECT_EQ(row(7), std::string(80, '.'));
  EXPECT_EQ(attr(64, 8), 0x07);
  EXPECT_EQ(attr(64, 9), ui::Attr(ui::Colour::Shadow));
}

TEST_F(Window, ReliefEdges) {
  const ui::Menu box{.rows = {{.text = "Rad"}}};
  const uint8_t c = ui::Attr(ui::Colour::Warning);  // 4E: yellow on red
  for (bool relief : {true, false}) {
    SCOPED_TRACE(relief);
    base::settings().Relief = relief;
    ui::TextWindow(box, 10, 5, 20, 3, ui::Colour::Warning);
    const uint8_t dark = relief ? 0x40 : c, light = relief ? 0x4C : c;
    EXPECT_EQ(attr(10, 5), dark);   // top-left corner
    EXPECT_EQ(attr(20, 5), dark);   // top frame
    EXPECT_EQ(attr(10, 7), dark);   // left side
    EXPECT_EQ(attr(31, 5), light);  // top-right corner: the right edge is light
    EXPECT_EQ(attr(31, 7), light);
    EXPECT_EQ(attr(20, 9), light);  // bottom frame
    EXPECT_EQ(attr(12, 6), c);      // the line itself
  }
}

TEST_F(Window, LinesValuesSeparatorsDisabledAndMarked) {
  auto& s = ui::state();
  const ui::Menu box{.title = "Titel",
                     .rows = {{.text = "Mapp", .value = "C:\\PROM"},
                              {.text = "\xC4"},
                              {.text = "Skrivare", .value = "LPT1", .disabled = true},
                              {.text = "Undermeny", .marked = true}}};
  // Widest label with a value 8, widest value 7: value column 8 + 4, width 8 + 7 + 4.
  EXPECT_EQ(ui::AutoWidth(box, 4), 19);
  EXPECT_EQ(s.ValueColumn, 12);
  ui::TextWindow(box, 5, 3, 0, 4, ui::Colour::Menu);
  EXPECT_EQ(Cells(5, 4, 23), "│ Mapp:     C:\\PROM   │");
  EXPECT_EQ(Cells(5, 5, 23), "├" + Rule(21) + "┤");
  EXPECT_EQ(Cells(5, 6, 23), "│ Skrivare:" + std::string(11, ' ') + "│");  // disabled: no value
  EXPECT_EQ(attr(8, 6), ui::Attr(ui::Colour::Disabled));
  EXPECT_EQ(Cells(5, 7, 23), "│ Undermeny" + std::string(10, ' ') + "►│");
  EXPECT_EQ(attr(17, 4), ui::Attr(ui::Colour::MenuValue));
  expectGolden("ui_window");
}

TEST_F(Window, AutoWidthRule) {
  auto& s = ui::state();
  const struct {
    const char* title;
    const char* lines[3];
    const char* values[3];
    int want, valueColumn;
  } cases[] = {
      {"", {"abc", "abcdef", ""}, {"", "", ""}, 8, 0},
      {"En lång titel", {"abc", "", ""}, {"", "", ""}, 15, 0},
      // Only labels with a value count for the value column; a long plain line still widens.
      {"", {"ab", "abcdefghijklmnop", ""}, {"1234", "", ""}, 20, 6},
      {"", {"ab", "abcd", "x"}, {"1", "123", ""}, 11, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    s.ValueColumn = 0;
    ui::Menu text{.title = platform::Utf8ToCp437(c.title)};
    for (int k = 0; k < 3; ++k) text.rows.push_back({.text = platform::Utf8ToCp437(c.lines[k]), .value = c.values[k]});
    EXPECT_EQ(ui::AutoWidth(text, 3), c.want);
    EXPECT_EQ(s.ValueColumn, c.valueColumn);
  }
}

TEST_F(Window, SaveRestoreNestsFiveDeep) {
  auto& s = ui::state();
  auto mark = [](char c) { terminal::FillCells(1, 1, static_cast<uint8_t>(c), 0x07, 80 * 25); };
  for (char c : {'1', '2', '3', '4', '5', '6'}) {
    mark(c);
    ui::ScreenSave();
  }
  EXPECT_EQ(s.SaveDepth, 6);
  mark('x');
  ui::ScreenRestore();  // the sixth save was skipped, so is its restore
  EXPECT_EQ(Cells(40, 12, 1), "x");
  for (char c : {'5', '4', '3', '2', '1'}) {
    ui::ScreenRestore();
    EXPECT_EQ(Cells(40, 12, 1), std::string(1, c));
  }
  EXPECT_EQ(s.SaveDepth, 0);
  ui::ScreenRestore();  // an unpaired restore does not go below zero
  EXPECT_EQ(s.SaveDepth, 0);
}

TEST_F(Window, SaveKeepsOneGeometryBackup) {
  auto& s = ui::state();
  auto geometry = [&](uint8_t v) {
    s.WindowLeft = s.WindowTop = s.WindowRight = s.WindowBottom = s.LastLeft = s.LastTop = v;
  };
  geometry(10);
  ui::ScreenSave();
  geometry(20);
  ui::ScreenSave();
  geometry(30);
  ui::ScreenRestore();
  EXPECT_EQ(s.WindowLeft, 20);
  EXPECT_EQ(s.LastTop, 20);
  geometry(40);
  ui::ScreenRestore();  // the backup is single: the latest save's geometry again
  EXPECT_EQ(s.WindowRight, 20);
  EXPECT_EQ(s.LastLeft, 20);
}

TEST_F(Window, TopAndStatusLines) {
  auto& s = ui::state();
  bool saved = true;
  s.hooks.saved = [&] { return saved; };
  s.hooks.fileComment = [] { return std::string("Basstation norr"); };
  ui::TopLine();
  EXPECT_EQ(row(1), std::string(32, ' ') + "Basstation norr" + std::string(33, ' '));
  EXPECT_EQ(attr(1, 1), ui::Attr(ui::Colour::Title));
  s.hooks.fileId = [] { return std::string("C:NONAME.R40;1"); };
  saved = false;
  ui::TopLine();
  EXPECT_EQ(row(1), " C:NONAME.R40;1*║ Basstation norr" + std::string(47, ' '));

  ui::StatusLine("Vänta..."_cp);
  EXPECT_EQ(row(25), std::string(36, ' ') + "Vänta..." + std::string(36, ' '));
  EXPECT_EQ(attr(80, 25), ui::Attr(ui::Colour::Title));
  ui::OfferHelp({"[F1] = Help"});
  ui::StatusLine("");
  EXPECT_EQ(row(25), " F1=Help │ " + std::string(69, ' '));
  ui::WithdrawHelp();
  s.hooks.traceLine = [] { return std::string("0010:3F"); };
  base::settings().TraceOn = true;
  ui::StatusLine("ignored");
  EXPECT_EQ(row(25), " Trace: 0010:3F" + std::string(65, ' '));
}

TEST_F(Window, DesktopAndColourSets) {
  auto& s = ui::state();
  base::settings().BackChar = '#';
  ui::LoadColourSet(ui::ColourSet::BlackWhite);
  EXPECT_EQ(s.Colours, ui::ColoursOf(ui::ColourSet::BlackWhite));
  EXPECT_EQ(row(2), std::string(80, '#'));
  EXPECT_EQ(row(24), std::string(80, '#'));
  EXPECT_EQ(attr(1, 24), ui::Attr(ui::Colour::Desktop));
  EXPECT_NE(row(25).find("Vänta..."), std::string::npos);
  EXPECT_EQ(attr(1, 1), 0x70);  // the top line in the title colour of the black and white set
}

TEST_F(Window, ReadKeyCodeMapsAndSkips) {
  auto& s = ui::state();
  const struct {
    const char* keys;
    ui::KeyCode code;
    uint8_t lastChar;
  } cases[] = {
      {"Up", ui::KeyUp, 0x48},       {"PgDn", ui::KeyPgDn, 0x51}, {"Tab", ui::KeyTab, 9},
      {"Enter", ui::KeyEnter, 13},   {"Esc", ui::KeyEsc, 27},     {"BSpace", ui::KeyBackspace, 8},
      {"Ins", ui::KeyIns, 0x52},     {"Del", ui::KeyDel, 0x53},   {"F3", ui::KeyF3, 0x3D},
      {"F10", ui::KeyF10, 0x44},     {"ä", ui::KeyChar, 0x84},    {"F5 F6 F7", ui::KeyF7, 0x41},
      {"■", ui::KeyChar, 0xFE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    keys(c.keys);
    ASSERT_FALSE(run([&] { EXPECT_EQ(ui::ReadKeyCode(), c.code); }));
    EXPECT_EQ(s.LastKey, c.code);
    EXPECT_EQ(s.LastChar, c.lastChar);
  }
  host.push({1, 0});  // Ctrl-A has no code
  keys("a");
  ASSERT_FALSE(run([&] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyChar); }));
  EXPECT_EQ(s.LastChar, 'a');
}

TEST_F(Window, CtrlTSwitchesTheTraceIndicator) {
  auto& s = ui::state();
  s.hooks.traceLine = [] { return std::string("1FFF:00"); };
  keys("CtrlT CtrlT");
  ASSERT_FALSE(run([&] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyCtrlT); }));
  EXPECT_TRUE(base::settings().TraceOn);
  EXPECT_EQ(row(25), " Trace: 1FFF:00" + std::string(65, ' '));
  ASSERT_FALSE(run([&] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyCtrlT); }));
  EXPECT_FALSE(base::settings().TraceOn);
  EXPECT_EQ(row(25), std::string(80, ' '));
}

// Leaving reads as Esc, there and in every read after it, which reads no key: each screen closes
// as on Esc until the run is back in main.
TEST_F(Window, AltXLeavesWhenSavedOrConfirmed) {
  auto& s = ui::state();
  keys("AltX");
  EXPECT_FALSE(run([] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyEsc); }));
  EXPECT_TRUE(ui::Leaving());
  EXPECT_FALSE(run([] {
    EXPECT_EQ(ui::ReadKeyCode(), ui::KeyEsc);
    EXPECT_EQ(ui::ReadEditKeyCode(), ui::KeyEsc);
    EXPECT_EQ(ui::ReadKeyCodeWithin(1000), ui::KeyEsc);
  }));
  EXPECT_EQ(s.LastKey, ui::KeyEsc);

  s.hooks.saved = [] { return false; };
  for (const char* answer : {"J", "Up Enter"}) {
    SCOPED_TRACE(answer);
    s.Leaving = false;
    keys("AltX");
    keys(answer);
    EXPECT_FALSE(run([] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyEsc); }));
    EXPECT_TRUE(ui::Leaving());
  }
  s.Leaving = false;

  // Answered no: the caller gets KeyAltX back and the screen as it was.
  ui::DrawDesktop();
  const std::string before = dump(true);
  keys("AltX N");
  ASSERT_FALSE(run([] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyAltX); }));
  EXPECT_EQ(s.LastKey, ui::KeyAltX);
  EXPECT_EQ(dump(true), before);
  EXPECT_NE(terminal::RowUtf8(host.shown(), 10).find("lämna programmet utan att spara"),
            std::string::npos);
}

TEST_F(Window, HelpWindowShowsTheHelpLines) {
  auto& s = ui::state();
  ui::DrawDesktop();
  const std::string before = dump(true);
  const std::vector<std::string> help = {"[F1]     = Read this help message", "[Esc]    = Leave", "",
                                         "not shown: after the first empty line"};
  ui::OfferHelp(help);
  keys("F1 x Enter");
  ASSERT_FALSE(run([] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyF1); }));
  const terminal::Screen& shown = host.shown();
  // The longest line 33 + 4 wide inside, centred: columns 22..60, lines on rows 13 and 14.
  EXPECT_EQ(Cells(shown, 22, 11, 39), std::string(17, ' ') + "Hjälp" + std::string(17, ' '));
  EXPECT_EQ(Cells(shown, 22, 13, 39), "│ [F1]     = Read this help message   │");
  EXPECT_EQ(ui_test::AttrOf(shown, 25, 13), ui::Attr(ui::Colour::Help));
  EXPECT_EQ(Cells(shown, 22, 14, 39), "│ [Esc]    = Leave" + std::string(20, ' ') + "│");
  EXPECT_EQ(Cells(shown, 22, 15, 1), "└");
  EXPECT_EQ(dump(true), before);
  EXPECT_EQ(s.F1Help, help);  // still on offer

  ui::WithdrawHelp();  // without help on offer F1 is only a key
  keys("F1");
  ASSERT_FALSE(run([] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyF1); }));
  EXPECT_EQ(dump(true), before);
}

TEST_F(Window, ScreenMenuChangesColoursReliefAndBackground) {
  auto& s = ui::state();
  auto& set = base::settings();
  ui::DrawDesktop();
  // S: colour set 3; R: relief off; B: edit the background character; then leave.
  keys("F4 S R B");
  text("#");
  keys("Enter L");
  ASSERT_FALSE(run([] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyF4); }));
  EXPECT_EQ(s.Colours, ui::ColoursOf(ui::ColourSet::BlackWhite));
  EXPECT_FALSE(set.Relief);
  EXPECT_EQ(set.BackChar, '#');
  EXPECT_EQ(s.SaveDepth, 0);
  const terminal::Screen& shown = host.shown();
  // The menu at column 45, centred vertically, with its values.
  EXPECT_EQ(Cells(shown, 45, 10, 1), "┌");
  EXPECT_EQ(Cells(shown, 45, 14, 24), "│ Bakgrundstecken: #   │");
  EXPECT_EQ(Cells(shown, 45, 15, 24), "│ Relief effekt:   Nej │");
  EXPECT_EQ(Cells(shown, 45, 16, 24), "│ Lämna" + std::string(16, ' ') + "│");

  set.ScreenLanguage = 1;
  keys("F4 R Esc");
  ASSERT_FALSE(run([] { ui::ReadKeyCode(); }));
  EXPECT_TRUE(set.Relief);
  EXPECT_EQ(Cells(host.shown(), 45, 15, 24), "│ Relief effekt:   Yes │");
  EXPECT_EQ(Cells(host.shown(), 45, 16, 24), "│ Quit" + std::string(17, ' ') + "│");
}

TEST_F(Window, ScreenMenuOpensAgainOnTopAndGivesThePlaceBack) {
  auto& s = ui::state();
  ui::DrawDesktop();
  const std::string before = dump(true);
  ui::OfferHelp({"Min rad"});
  s.LastLeft = 7;
  s.LastTop = 9;
  s.Input = ui::InputContext::Grid;  // as under a grid cursor
  // The second F4 is read by the first screen menu and opens a second one; each Esc closes one.
  keys("F4 F4 Esc Esc");
  ASSERT_FALSE(run([] { EXPECT_EQ(ui::ReadKeyCode(), ui::KeyF4); }));
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(s.SaveDepth, 0);
  EXPECT_EQ(dump(true), before);
  EXPECT_EQ(s.F1Help, std::vector<std::string>{"Min rad"});
  EXPECT_EQ(s.LastLeft, 7);
  EXPECT_EQ(s.LastTop, 9);
  EXPECT_EQ(s.Input, ui::InputContext::Grid);
}

TEST_F(Window, RegistryEntries) {
  base::RegisterModule("Glob_Dec", "2000-04-24");
  base::RegisterModule("HexProm", "1996-03-22");
  EXPECT_EQ(base::modules().Registry[0].str(), "Glob_Dec: 2000-04-24");
  EXPECT_EQ(base::modules().Registry[1].str(), "HexProm:  1996-03-22");
  EXPECT_EQ(base::modules().Count, 2);
  for (int i = 0; i < 20; ++i) base::RegisterModule("M", "2000-01-01");
  EXPECT_EQ(base::modules().Count, 17);  // 17 slots, the rest is dropped
}

}  // namespace
