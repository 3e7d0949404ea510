#include "ui/menu.h"

#include <vector>

#include "base/settings.h"
#include "terminal/screen.h"
#include "support/harness.h"
#include "ui/state.h"
#include "ui/window.h"
#include "ui_support.h"

namespace {

using ui_test::Cells;

class Menu : public testing_support::ScreenTest {
 protected:
  // Fills lines 1.. with the items (UTF-8) after ClearLines(3).
  void items(const std::vector<const char*>& lines) {
    ui::ClearLines(3);
    for (std::size_t i = 0; i < lines.size(); ++i)
      ui::state().ScreenLines[i + 1] = platform::Utf8ToCp437(lines[i]);
  }
  // Runs a menu with the queued keys; returns the chosen line.
  int choose(int mode, int count, int start, int x = 10, int y = 5) {
    uint8_t choice = static_cast<uint8_t>(start);
    ui::KeyCode key = ui::KeyNone;
    EXPECT_FALSE(run([&] { key = ui::MenuSelect(mode, 2, x, y, 0, count, choice); }));
    EXPECT_EQ(key, ui::state().LastKey) << "the key returned is the one that ended the menu";
    return choice;
  }
};

TEST_F(Menu, HotKeysPreferUpperCaseAndAreUsedOnce) {
  auto& s = ui::state();
  const struct {
    std::vector<const char*> lines;
    std::string want;  // one hot key per line, '-' for none
  } cases[] = {
      {{"Hämta", "Nytt", "Spara"}, "HNS"},
      {{"Spara", "Skriv ut"}, "SK"},
      {{"       Ja!", "     Nej...?"}, "JN"},
      {{"ärende", "åka", "öl"}, "\x8E\x8F\x99"},  // Ä Å Ö
      {{"abc", "ABC", "a", "\xE2\x94\x80", "1:a"}, "AB--1"},  // nothing free: none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    items(c.lines);
    keys("Esc");
    choose(1, static_cast<int>(c.lines.size()), 1);
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      const uint8_t want = c.want[i] == '-' ? 254 : static_cast<uint8_t>(c.want[i]);
      EXPECT_EQ(s.HotKeys[i + 1], want) << "line " << i + 1;
    }
  }
  // The hot-key letter is coloured in its place: K of "Skriv ut" is its second character.
  items({"Spara", "Skriv ut"});
  keys("Esc");
  choose(1, 2, 1);
  EXPECT_EQ(attr(12, 6), ui::Attr(ui::Colour::HotKey));
  EXPECT_EQ(ui_test::AttrOf(host.shown(), 13, 7), ui::Attr(ui::Colour::HotKey));
  EXPECT_EQ(ui_test::AttrOf(host.shown(), 12, 7), ui::Attr(ui::Colour::Menu));
}

TEST_F(Menu, TypingAHotKey) {
  auto& s = ui::state();
  const struct {
    const char* keys;
    int start, want;
    uint8_t lastKey;
  } cases[] = {
      {"k", 1, 2, ui::KeyEnter},        // typed lower case finds the upper-case key
      {"S", 1, 1, ui::KeyEnter},        // the current item's own key selects it
      {"l", 1, 4, ui::KeyEnter},        // the leave item has one too
      {"q Esc", 2, 4, ui::KeyEsc},      // a letter nobody owns does nothing
      {"■ Enter", 2, 2, ui::KeyEnter},  // nor does the byte that stands for "no hot key"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    items({"Spara", "Skriv ut", "\xE2\x94\x80", ""});
    keys(c.keys);
    EXPECT_EQ(choose(1, 4, c.start), c.want);
    EXPECT_EQ(s.LastKey, c.lastKey);
  }
  // A plain menu has no hot keys.
  items({"Spara", "Skriv ut", ""});
  keys("k Enter");
  EXPECT_EQ(choose(0, 3, 1), 1);
}

TEST_F(Menu, BarMovesWrapsAndStepsOverSeparators) {
  auto& s = ui::state();
  const struct {
    int start;
    const char* keys;
    int want;
    uint8_t lastKey;
  } cases[] = {
      {1, "Down Enter", 2, ui::KeyEnter},
      {1, "Down Down Enter", 4, ui::KeyEnter},  // over the separator
      {4, "Up Enter", 2, ui::KeyEnter},
      {5, "Down Enter", 1, ui::KeyEnter},  // the last line wraps to the first
      {1, "Up Enter", 5, ui::KeyEnter},    // and the first to the last
      {2, "End Enter", 5, ui::KeyEnter},
      {4, "Home Enter", 1, ui::KeyEnter},
      {2, "Esc", 5, ui::KeyEsc},
      {2, "x Tab PgDn PgUp Ins", 1, ui::KeyIns},
      {2, "Del", 2, ui::KeyDel},
      {4, "F2", 4, ui::KeyF2},
      {4, "F3", 4, ui::KeyF3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    items({"Ett", "Två", "\xE2\x94\x80", "Tre", ""});
    keys(c.keys);
    EXPECT_EQ(choose(0, 5, c.start), c.want);
    EXPECT_EQ(s.LastKey, c.lastKey);
  }
  // A separator under the bar on the last-but-one row: Down wraps to the top.
  items({"Ett", "Två", "Tre", "\xE2\x94\x80"});
  keys("Down Enter");
  EXPECT_EQ(choose(0, 4, 3), 1);
}

TEST_F(Menu, DisabledLineIgnoresEnterF2F3) {
  auto& s = ui::state();
  const struct {
    int mode;
    const char* keys;
    int want;
    uint8_t lastKey;
  } cases[] = {
      {0, "Enter F2 F3 Up Enter", 1, ui::KeyEnter},
      {0, "Ins", 2, ui::KeyIns},
      {0, "Del", 2, ui::KeyDel},
      {0, "Esc", 3, ui::KeyEsc},
      {1, "t Down Enter", 3, ui::KeyEnter},  // no hot key on a disabled line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    items({"Ett", "Två", ""});
    s.ItemValues[2] = "dold";
    s.DisabledItems.set(2);
    keys(c.keys);
    EXPECT_EQ(choose(c.mode, 3, 2), c.want);
    EXPECT_EQ(s.LastKey, c.lastKey);
    EXPECT_EQ(s.HotKeys[2], c.mode == 1 ? 254 : s.HotKeys[2]);
    EXPECT_TRUE(s.DisabledItems.none());  // one menu only
  }
  // Drawn in the disabled colour, without its value.
  EXPECT_EQ(attr(12, 7), ui::Attr(ui::Colour::Disabled));
  EXPECT_EQ(row(7).find("dold"), std::string::npos);
}

TEST_F(Menu, LeaveItemAndEndColours) {
  auto& s = ui::state();
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    setup::settings().ScreenLanguage = static_cast<uint8_t>(language);
    items({"Ett", ""});
    s.ScreenLines[0] = "Titel";
    s.HelpMode = 2;
    s.MarkedItems.set(1);
    keys("Esc");
    EXPECT_EQ(choose(0, 2, 1), 2);
    EXPECT_EQ(s.LastKey, ui::KeyEsc);
    EXPECT_EQ(s.ScreenLines[2].str(), language == 0 ? "Lämna"_cp : "Quit");
    EXPECT_EQ(Cells(12, 7, 5), language == 0 ? "Lämna" : "Quit ");
    EXPECT_EQ(s.HelpMode, 0);
    EXPECT_TRUE(s.MarkedItems.none());
    EXPECT_EQ(s.InputContext, 1);
    EXPECT_EQ(s.MenuLevel, 2);
  }
  // The chosen line keeps the bar and the title row turns to slot 17.
  const int width = 7;  // "Titel" + 2
  for (int x = 11; x < 11 + width; ++x) EXPECT_EQ(attr(x, 7), ui::Attr(ui::Colour::Bar)) << x;
  EXPECT_EQ(attr(11, 6), ui::Attr(ui::Colour::Menu));
  for (int x = 10; x < 10 + width + 2; ++x) EXPECT_EQ(attr(x, 4), ui::Attr(ui::Colour::Note)) << x;
}

TEST_F(Menu, StatusLineHelp) {
  auto& s = ui::state();
  items({"Ett", "Två", ""});
  s.HelpLines[1] = "Första";
  s.HelpLines[2] = "Andra raden";
  s.HelpMode = 2;
  keys("Down Enter");
  EXPECT_EQ(choose(0, 3, 1), 2);
  EXPECT_NE(platform::RowUtf8(host.shown(), 25).find("Andra raden"), std::string::npos);

  items({"Ett", ""});
  s.HelpMode = 3;
  keys("Enter");
  choose(0, 2, 1);
  EXPECT_EQ(platform::RowUtf8(host.shown(), 25).find(" F1=Help │ "), 0u);
  EXPECT_NE(platform::RowUtf8(host.shown(), 25).find("Använd ↑↓ och [Enter] för att välja"),
            std::string::npos);
}

TEST_F(Menu, ScrollingListOf21) {
  auto& s = ui::state();
  auto fill = [&] {
    ui::ClearLines(3);
    for (int k = 1; k <= 21; ++k) s.ScreenLines[k] = "Rad " + std::to_string(k);
  };
  // Started on 21: lines 5..21 with the bar on the bottom row; the top arrow only.
  fill();
  keys("Enter");
  EXPECT_EQ(choose(2, 21, 21, 10, 3), 21);
  const platform::Screen& shown = host.shown();
  EXPECT_EQ(Cells(shown, 12, 4, 5), "Rad 5");
  EXPECT_EQ(Cells(shown, 12, 20, 6), "Rad 21");
  EXPECT_EQ(ui_test::AttrOf(shown, 12, 20), ui::Attr(ui::Colour::Bar));
  EXPECT_EQ(Cells(shown, 16, 21, 2), " ↑");  // width 8: column 10 + 8 - 2

  const struct {
    int start;
    const char* keys;
    int want;
    const char* top;  // first line shown when the last key was read
    const char* arrows;
  } cases[] = {
      {21, "PgUp Enter", 1, "Rad 1", " ↓"},
      {21, "Home Enter", 5, "Rad 5", "↑↓"},
      {1, "PgDn Enter", 21, "Rad 5", " ↑"},
      {17, "Down Enter", 18, "Rad 2", "↑↓"},
      {18, "Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Enter", 1, "Rad 1", " ↓"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    fill();
    keys(c.keys);
    EXPECT_EQ(choose(2, 21, c.start, 10, 3), c.want);
    const std::string top = Cells(host.shown(), 12, 4, 6);
    EXPECT_EQ(top.substr(0, std::string(c.top).size()), c.top);
    EXPECT_EQ(Cells(host.shown(), 16, 21, 2), c.arrows);
  }
  // Esc chooses the last line of the list and shows it.
  fill();
  keys("Esc");
  EXPECT_EQ(choose(2, 21, 2, 10, 3), 21);
  EXPECT_EQ(Cells(12, 4, 5), "Rad 5");
  EXPECT_EQ(attr(12, 20), ui::Attr(ui::Colour::Bar));
  EXPECT_EQ(s.MenuScroll, 0);
}

TEST_F(Menu, AltXAnsweredNoKeepsTheMenu) {
  auto& s = ui::state();
  s.hooks.saved = [] { return false; };
  items({"Kodning", "Filer", ""});
  s.DisabledItems.set(2);
  s.HelpMode = 2;
  s.HelpLines[1] = "Kanaler";
  // After the confirmation the menu's own hot keys still work (not J and N of the question),
  // and its disabled line is still disabled.
  keys("AltX N f n j k");
  EXPECT_EQ(choose(1, 3, 1), 1);
  EXPECT_EQ(s.LastKey, ui::KeyEnter);
  EXPECT_EQ(s.ScreenLines[1].str(), "Kodning");
  EXPECT_NE(platform::RowUtf8(host.shown(), 25).find("Kanaler"), std::string::npos);
}

TEST_F(Menu, F4KeepsTheMenuInPlace) {
  auto& s = ui::state();
  s.LastLeft = 3;
  s.LastTop = 4;
  items({"Ett", "Två", ""});
  keys("Down F4 B");
  text("#");
  keys("Enter L Enter");
  EXPECT_EQ(choose(0, 3, 1), 2);
  EXPECT_EQ(setup::settings().BackChar, '#');
  EXPECT_EQ(attr(11, 7), ui::Attr(ui::Colour::Bar));  // the chosen line of this menu, not of the pop-up's
  EXPECT_EQ(s.LastLeft, 3);
  EXPECT_EQ(s.LastTop, 4);
  EXPECT_EQ(s.ScreenLines[2].str(), "Två"_cp);
}

TEST(MenuLines, ClearLines) {
  auto& s = ui::state();
  for (int which = 0; which <= 3; ++which) {
    SCOPED_TRACE(which);
    s = {};
    for (int k = 0; k < ui::kLines; ++k) s.ScreenLines[k] = s.ItemValues[k] = s.HelpLines[k] = "x";
    ui::ClearLines(which);
    EXPECT_EQ(s.ScreenLines[0].str(), "x");
    EXPECT_EQ(s.ItemValues[0].str(), "x");
    EXPECT_EQ(s.HelpLines[0].str(), "x");
    for (int k : {1, 48}) {
      EXPECT_EQ(s.HelpLines[k].empty(), which == 0 || which == 3);
      EXPECT_EQ(s.ScreenLines[k].empty(), which == 1 || which == 3);
      EXPECT_EQ(s.ItemValues[k].empty(), which == 2 || which == 3);
    }
  }
}

// A menu's rows reach the line tables as given (a longer table's lines are emptied, a mark left
// by another menu goes), and only the chosen line's own action runs.
TEST_F(Menu, RowsFillTheTablesAndTheChosenLineActs) {
  auto& s = ui::state();
  items({"a", "b", "c", "d", "e", "f"});
  s.ItemValues[5] = "old";
  s.MarkedItems.set(5);
  std::vector<std::string> ran;
  ui::MenuRows rows = {
      {.text = "Spara", .help = "Spara filen", .marked = true, .action = [&] { ran.push_back("Spara"); }},
      {.text = "\xC4"},
  };
  ui::AddLine(rows, "Filter", "*.R40",
              [&](int line, const std::string& text) { ran.push_back(std::to_string(line) + " " + text); });
  rows.push_back({});
  ASSERT_EQ(ui::FillMenu("Filmeny", rows), 4);
  EXPECT_EQ(s.ScreenLines[0].str(), "Filmeny");
  const char* texts[] = {"Spara", "\xC4", "Filter", "", ""};
  const char* values[] = {"", "", "*.R40", "", ""};
  const char* helps[] = {"Spara filen", "", "", "", ""};
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.ScreenLines[k].str(), texts[k - 1]);
    EXPECT_EQ(s.ItemValues[k].str(), values[k - 1]);
    EXPECT_EQ(s.HelpLines[k].str(), helps[k - 1]);
    EXPECT_EQ(s.MarkedItems.test(static_cast<std::size_t>(k)), k == 1);
  }

  keys("Down Enter");  // over the separator to line 3
  const int chosen = choose(1, 4, 1);
  EXPECT_EQ(chosen, 3);
  for (int line : {chosen, 2, 4, 0, 5}) ui::RunRow(rows, line);
  EXPECT_EQ(ran, (std::vector<std::string>{"3 Filter"}));
  ui::RunRow(rows, 1);
  EXPECT_EQ(ran.back(), "Spara");
}

TEST(MenuLines, SplitToLines) {
  auto& s = ui::state();
  const struct {
    std::string text;
    int want;
    std::vector<std::string> lines;
  } cases[] = {
      {"Spara,Skriv,", 3, {"Spara", "Skriv", ""}},
      {"", 1, {""}},
      {"Ett", 1, {"Ett"}},
      {"Egen signatur,\xC4,", 3, {"Egen signatur", "\xC4", ""}},
      {std::string(90, 'a') + ",b", 2, {std::string(80, 'a'), "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    s = {};
    s.ScreenLines[0] = "Titel";
    for (int k = 1; k < ui::kLines; ++k) s.ScreenLines[k] = "old";
    EXPECT_EQ(ui::SplitToLines(c.text), c.want);
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(s.ScreenLines[i + 1].str(), c.lines[i]);
    EXPECT_TRUE(s.ScreenLines[c.lines.size() + 1].empty());
    EXPECT_EQ(s.ScreenLines[0].str(), "Titel");
  }
}

}  // namespace
