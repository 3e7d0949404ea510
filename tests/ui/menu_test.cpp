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

// The items (UTF-8) as menu rows.
ui::MenuRows items(const std::vector<const char*>& lines) {
  ui::MenuRows rows;
  for (const char* line : lines) rows.push_back({.text = platform::Utf8ToCp437(line)});
  return rows;
}

// A menu of the rows at level 2, its window at (x, y).
ui::Menu Of(ui::MenuRows rows, ui::MenuMode mode, int x = 10, int y = 5) {
  return {.rows = std::move(rows), .mode = mode, .level = 2, .x = x, .y = y};
}

constexpr auto kPlain = ui::MenuMode::Plain;
constexpr auto kHotKeys = ui::MenuMode::HotKeys;
constexpr auto kScrolling = ui::MenuMode::Scrolling;

class Menu : public testing_support::ScreenTest {
 protected:
  // Runs a menu with the queued keys; returns the chosen line.
  int choose(const ui::Menu& menu, int start) {
    uint8_t choice = static_cast<uint8_t>(start);
    ui::KeyCode key = ui::KeyNone;
    EXPECT_FALSE(run([&] { key = ui::MenuSelect(menu, choice); }));
    EXPECT_EQ(key, ui::state().LastKey) << "the key returned is the one that ended the menu";
    return choice;
  }
};

TEST_F(Menu, HotKeysPreferUpperCaseAndAreUsedOnce) {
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
    const std::vector<ui::HotKey> got = ui::HotKeys(items(c.lines));
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      const uint8_t want = c.want[i] == '-' ? 254 : static_cast<uint8_t>(c.want[i]);
      EXPECT_EQ(got[i].key, want) << "line " << i + 1;
    }
  }
  // The hot-key letter is coloured in its place: K of "Skriv ut" is its second character.
  keys("Esc");
  choose(Of(items({"Spara", "Skriv ut"}), kHotKeys), 1);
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
    keys(c.keys);
    EXPECT_EQ(choose(Of(items({"Spara", "Skriv ut", "\xE2\x94\x80", ""}), kHotKeys), c.start), c.want);
    EXPECT_EQ(s.LastKey, c.lastKey);
  }
  // A plain menu has no hot keys.
  keys("k Enter");
  EXPECT_EQ(choose(Of(items({"Spara", "Skriv ut", ""}), kPlain), 1), 1);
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
    keys(c.keys);
    EXPECT_EQ(choose(Of(items({"Ett", "Två", "\xE2\x94\x80", "Tre", ""}), kPlain), c.start), c.want);
    EXPECT_EQ(s.LastKey, c.lastKey);
  }
  // A separator under the bar on the last-but-one row: Down wraps to the top.
  keys("Down Enter");
  EXPECT_EQ(choose(Of(items({"Ett", "Två", "Tre", "\xE2\x94\x80"}), kPlain), 3), 1);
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
    ui::MenuRows rows = items({"Ett", "Två", ""});
    rows[1].value = "dold";
    rows[1].disabled = true;
    keys(c.keys);
    EXPECT_EQ(choose(Of(rows, c.mode == 1 ? kHotKeys : kPlain), 2), c.want);
    EXPECT_EQ(s.LastKey, c.lastKey);
    EXPECT_EQ(ui::HotKeys(rows)[1].key, 254);
  }
  // Drawn in the disabled colour, without its value.
  EXPECT_EQ(attr(12, 7), ui::Attr(ui::Colour::Disabled));
  EXPECT_EQ(row(7).find("dold"), std::string::npos);
}

TEST_F(Menu, LeaveItemAndEndColours) {
  auto& s = ui::state();
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    base::settings().ScreenLanguage = static_cast<uint8_t>(language);
    ui::Menu menu = Of(items({"Ett", ""}), kPlain);
    menu.title = "Titel";
    menu.help = ui::HelpMode::ByLine;
    menu.rows[0].marked = true;
    keys("Esc");
    EXPECT_EQ(choose(menu, 1), 2);
    EXPECT_EQ(s.LastKey, ui::KeyEsc);
    EXPECT_EQ(Cells(12, 7, 5), language == 0 ? "Lämna" : "Quit ");
    EXPECT_FALSE(s.F1Help);
    EXPECT_EQ(s.Input, ui::InputContext::Menu);
    EXPECT_EQ(s.MenuLevel, 2);
  }
  // The chosen line keeps the bar and the title row turns to the note colour.
  const int width = 7;  // "Titel" + 2
  for (int x = 11; x < 11 + width; ++x) EXPECT_EQ(attr(x, 7), ui::Attr(ui::Colour::Bar)) << x;
  EXPECT_EQ(attr(11, 6), ui::Attr(ui::Colour::Menu));
  for (int x = 10; x < 10 + width + 2; ++x) EXPECT_EQ(attr(x, 4), ui::Attr(ui::Colour::Note)) << x;
}

TEST_F(Menu, StatusLineHelp) {
  ui::Menu menu = Of(items({"Ett", "Två", ""}), kPlain);
  menu.rows[0].help = "Första"_cp;
  menu.rows[1].help = "Andra raden";
  menu.help = ui::HelpMode::ByLine;
  keys("Down Enter");
  EXPECT_EQ(choose(menu, 1), 2);
  EXPECT_NE(terminal::RowUtf8(host.shown(), 25).find("Andra raden"), std::string::npos);

  menu = Of(items({"Ett", ""}), kPlain);
  menu.help = ui::HelpMode::OnF1;
  keys("Enter");
  choose(menu, 1);
  EXPECT_EQ(terminal::RowUtf8(host.shown(), 25).find(" F1=Help │ "), 0u);
  EXPECT_NE(terminal::RowUtf8(host.shown(), 25).find("Använd ↑↓ och [Enter] för att välja"),
            std::string::npos);
}

TEST_F(Menu, ScrollingListOf21) {
  ui::MenuRows rows;
  for (int k = 1; k <= 21; ++k) rows.push_back({.text = "Rad " + std::to_string(k)});
  const ui::Menu list = Of(rows, kScrolling, 10, 3);
  // Started on 21: lines 5..21 with the bar on the bottom row; the top arrow only.
  keys("Enter");
  EXPECT_EQ(choose(list, 21), 21);
  const terminal::Screen& shown = host.shown();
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
    keys(c.keys);
    EXPECT_EQ(choose(list, c.start), c.want);
    const std::string top = Cells(host.shown(), 12, 4, 6);
    EXPECT_EQ(top.substr(0, std::string(c.top).size()), c.top);
    EXPECT_EQ(Cells(host.shown(), 16, 21, 2), c.arrows);
  }
  // Esc chooses the last line of the list and shows it.
  keys("Esc");
  EXPECT_EQ(choose(list, 2), 21);
  EXPECT_EQ(Cells(12, 4, 5), "Rad 5");
  EXPECT_EQ(attr(12, 20), ui::Attr(ui::Colour::Bar));
}

TEST_F(Menu, AltXAnsweredNoKeepsTheMenu) {
  auto& s = ui::state();
  s.hooks.saved = [] { return false; };
  ui::Menu menu = Of(items({"Kodning", "Filer", ""}), kHotKeys);
  menu.rows[1].disabled = true;
  menu.help = ui::HelpMode::ByLine;
  menu.rows[0].help = "Kanaler";
  // After the confirmation the menu's own hot keys still work (not J and N of the question),
  // and its disabled line is still disabled.
  keys("AltX N f n j k");
  EXPECT_EQ(choose(menu, 1), 1);
  EXPECT_EQ(s.LastKey, ui::KeyEnter);
  EXPECT_NE(terminal::RowUtf8(host.shown(), 25).find("Kanaler"), std::string::npos);
}

TEST_F(Menu, F4KeepsTheMenuInPlace) {
  auto& s = ui::state();
  s.LastLeft = 3;
  s.LastTop = 4;
  keys("Down F4 B");
  text("#");
  keys("Enter L Enter");
  EXPECT_EQ(choose(Of(items({"Ett", "Två", ""}), kPlain), 1), 2);
  EXPECT_EQ(base::settings().BackChar, '#');
  EXPECT_EQ(attr(11, 7), ui::Attr(ui::Colour::Bar));  // the chosen line of this menu, not of the pop-up's
  EXPECT_EQ(s.LastLeft, 3);
  EXPECT_EQ(s.LastTop, 4);
}

// A line of AddLine gets its number and text; only the chosen line's own action runs.
TEST_F(Menu, TheChosenLineActs) {
  std::vector<std::string> ran;
  ui::MenuRows rows = {
      {.text = "Spara", .help = "Spara filen", .marked = true, .action = [&] { ran.push_back("Spara"); }},
      {.text = "\xC4"},
  };
  ui::AddLine(rows, "Filter", "*.R40",
              [&](int line, const std::string& text) { ran.push_back(std::to_string(line) + " " + text); });
  rows.push_back({});

  keys("Down Enter");  // over the separator to line 3
  const int chosen = choose({.title = "Filmeny", .rows = rows, .mode = kHotKeys, .level = 2, .x = 10, .y = 5}, 1);
  EXPECT_EQ(chosen, 3);
  EXPECT_EQ(Cells(15, 4, 7), "Filmeny");
  EXPECT_EQ(Cells(10, 6, 17), "│ Spara        ►│");  // the marked line
  EXPECT_EQ(Cells(10, 8, 17), "│ Filter: *.R40 │");
  for (int line : {chosen, 2, 4, 0, 5}) ui::RunRow(rows, line);
  EXPECT_EQ(ran, (std::vector<std::string>{"3 Filter"}));
  ui::RunRow(rows, 1);
  EXPECT_EQ(ran.back(), "Spara");
}

TEST(MenuLines, SplitToLines) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"Spara,Skriv,", {"Spara", "Skriv", ""}},
      {"", {""}},
      {"Ett", {"Ett"}},
      {"Egen signatur,\xC4,", {"Egen signatur", "\xC4", ""}},
      {std::string(90, 'a') + ",b", {std::string(80, 'a'), "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ui::SplitToLines(c.text), c.lines);
  }
}

}  // namespace
