// The hex editor screen driven by keys: the page, the status row, cell editing, paging, blocks.
#include <string>

#include "base/settings.h"
#include "radio/radio.h"
#include "hexedit/hexedit_fixture.h"
#include "program/program.h"
#include "setup/setup.h"
#include "base/format.h"

namespace {

using hexedit_test::HexEditTest;

uint8_t Identity(uint16_t a) { return static_cast<uint8_t>(a); }

TEST_F(HexEditTest, EightBitPageShowsEveryCharacterAndTheCellStatus) {
  image("1FFF", 2);
  fill(0x0000, 0x00FF, Identity);
  keys("Down Down Down Down Down Down Down Down Right Right Right Right Right Right");  // 0086, å
  edit();
  EXPECT_EQ(at(3, 23, 77),
            "  0086:  ■ Hex = 86     ■ Bin = 10000110     ■ Dec = 134     ■ Ascii = å     ");
  // Codes a printer or the screen would act on show as full stops, FF as a blank; the other
  // control codes show as their glyphs.
  EXPECT_EQ(at(62, 6, 16), " ☺☻♥♦♣♠..○.♂..♫☼");
  EXPECT_EQ(at(62, 21, 16), "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ");
  expectGolden("hexedit_page8");
}

TEST_F(HexEditTest, FourBitPageShowsOneDigitPerCell) {
  image("00FF", 1);
  fill(0x0000, 0x00FF, Identity);
  keys("Down Down Right Right Right Right Right Right Right Right Right Right");  // 002A
  edit();
  EXPECT_EQ(at(11, 6, 48), "  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F");
  EXPECT_EQ(at(3, 23, 40), "  002A:  ■ Hex = A      ■ Bin = 00001010");
  expectGolden("hexedit_page4");
}

TEST_F(HexEditTest, EditingKeys) {
  struct Case {
    const char* what;
    const char* end;
    uint8_t width;
    const char* keys;
    const char* typed;  // literal text typed after the keys
    uint16_t at;
    const char* digits;  // cells from at, as READ_DEC gives them
    uint16_t cursorAfter;
  } cases[] = {
      {"8-bit a then 5", "1FFF", 2, "Down", "a5", 0x0010, "A5FF", 0x0011},
      {"non-hex keys are ignored", "1FFF", 2, "Down", "xg3z1", 0x0010, "31FF", 0x0011},
      {"character column", "1FFF", 2, "Tab", "Hå", 0x0000, "4886FF", 0x0002},
      {"Tab twice: hex again", "1FFF", 2, "Tab Tab", "4a", 0x0000, "4AFF", 0x0001},
      {"4-bit: Tab does nothing, 7 at once", "00FF", 1, "Tab", "7", 0x0000, "7F", 0x0001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ResetAll();
    image(c.end, c.width);
    keys(c.keys);
    text(c.typed);
    edit();
    EXPECT_EQ(cells(c.at, static_cast<int>(std::string(c.digits).size())), c.digits);
    EXPECT_EQ(cursor(), c.cursorAfter);
    EXPECT_FALSE(prom::state().Saved);
  }
}

TEST_F(HexEditTest, SecondDigitPassesOverEveryOtherKey) {
  image("1FFF", 2);
  text("4");
  keys("Esc F10 Up");
  text("x1");
  edit();
  EXPECT_TRUE(seen("│ 0000 │ 4  FF FF")) << "the first digit and a blank while waiting";
  EXPECT_EQ(cells(0x0000, 2), "41");
  EXPECT_EQ(cursor(), 0x0001);
  EXPECT_FALSE(seen("Special functions"));
}

TEST_F(HexEditTest, TypedCellShowsAtOnceAndIsTraced) {
  image("1FFF", 2);
  base::settings().TraceOn = true;
  base::settings().TracePrefix = "T;";
  keys("Down");
  text("a5");
  edit();
  EXPECT_EQ(prom::state().TraceLine.str(), "T;A=0010,D=A5;");
  EXPECT_EQ(at(12, 7, 2), "A5");
  EXPECT_EQ(at(62, 7, 1), "Ñ");  // code A5
  // Drawn as a redraw of the page draws it: digits, the blank after them and the character.
  for (int x : {12, 13, 14, 62}) EXPECT_EQ(attr(x, 7), slot(ui::Colour::ChangedCell)) << x;
  EXPECT_EQ(at(5, 23, 4), "0011");
}

// The check after each traced write looks at the keys typed ahead without taking them: every
// digit lands in its cell. An Esc waiting at a write is taken and cancels that write.
TEST_F(HexEditTest, KeysTypedAheadWithTheTraceOnAllLand) {
  for (bool eightBit : {true, false}) {
    SCOPED_TRACE(eightBit ? "8-bit" : "4-bit");
    testing_support::ResetAll();
    setup::InitSetUp();  // the trace output and its check, as at start-up
    image(eightBit ? "1FFF" : "00FF", eightBit ? 2 : 1);
    base::settings().TraceOn = true;
    keys("Down");
    text("B6C7D8E9");
    edit();
    EXPECT_EQ(cells(0x0010, 8), "B6C7D8E9");
    EXPECT_EQ(cursor(), eightBit ? 0x0014 : 0x0018);
    EXPECT_EQ(prom::state().TraceLine.str(), eightBit ? "A=0013,D=E9;" : "A=0017,D=9;");
    EXPECT_FALSE(seen("FELMEDDELANDE"));
  }

  testing_support::ResetAll();
  setup::InitSetUp();
  image("1FFF", 2);
  base::settings().TraceOn = true;
  text("12");
  keys("Esc Enter");  // Esc waiting when 12 is written, Enter closes the report
  text("34");
  edit();
  EXPECT_TRUE(seen("Felorsak: You pressed [Esc] key"));
  // The dropped write leaves its cell; the cursor moves on as after any typed cell.
  EXPECT_EQ(cells(0x0000, 4), "FF34");
}

TEST_F(HexEditTest, CursorKeysTurnPagesAndWrapAtBothEnds) {
  struct Case {
    const char* keys;
    int page;
    uint16_t cursor;
  } cases[] = {
      {"End Right", 1, 0x0100},          // past 00FF: page 1, its first cell
      {"Left", 0x1F, 0x1F00},            // before 0000: the last page, its first cell
      {"Up", 0x1F, 0x1F00},
      {"End Down", 1, 0x0100},
      {"PgUp", 0x1F, 0x1F00},
      {"PgUp PgDn", 0, 0x0000},          // PgDn on the last page: page 0
      {"Right Right Down Home", 0, 0x0000},
      {"Down End", 0, 0x00FF},
      {"F2 1 F Enter", 0x1F, 0x1F00},
      {"Right F2 4 0 Enter", 0, 0x0001},  // page 40 is beyond the last page 1F
      {"Right F2 1 F Esc", 0, 0x0001},    // Esc leaves the page as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    testing_support::ResetAll();
    image("1FFF", 2);
    keys(c.keys);
    edit();
    EXPECT_EQ(hexedit::state().CurrentPage, c.page);
    EXPECT_EQ(cursor(), c.cursor);
    EXPECT_EQ(at(5, 6, 4), base::Hex4(static_cast<uint16_t>(c.page * 256)));
  }
}

TEST_F(HexEditTest, PageAndBlockAreKeptBetweenVisits) {
  image("1FFF", 2);
  keys("PgDn PgDn Enter Right Enter Esc");
  edit();
  EXPECT_EQ(host.pending(), 0u);
  edit();
  EXPECT_EQ(hexedit::state().CurrentPage, 2);
  EXPECT_EQ(base::settings().HexPrintStart.str(), "0200");
  EXPECT_EQ(base::settings().HexPrintEnd.str(), "0201");
  EXPECT_EQ(attr(12, 6), slot(ui::Colour::Title));

  // A smaller image shows page 0.
  keys("Esc");
  edit();
  image("00FF", 2);
  edit();
  EXPECT_EQ(hexedit::state().CurrentPage, 0);
}

TEST_F(HexEditTest, MarkedBlockIsColouredAndCopiedToTheCursor) {
  image("1FFF", 2);
  fill(0x0120, 0x0135, Identity);
  keys("F2 0 1 Enter Down Down Enter");       // 0120: marking starts
  keys("Down Right Right Right Right Right");  // 0135
  keys("Enter");
  edit();
  EXPECT_TRUE(seen(" [Enter] = end block      Start : 0120      End : 0135        Dest : 0135    "));
  int coloured = 0;
  for (int y = 6; y <= 21; ++y)
    for (int c = 0; c < 16; ++c) coloured += attr(12 + 3 * c, y) == slot(ui::Colour::Title);
  EXPECT_EQ(coloured, 22);
  EXPECT_EQ(attr(12 + 3 * 15, 7), slot(ui::Colour::Field));  // 011F
  EXPECT_EQ(attr(12, 8), slot(ui::Colour::Title));           // 0120
  EXPECT_EQ(attr(12 + 3 * 5, 9), slot(ui::Colour::Title));   // 0135
  EXPECT_EQ(attr(12 + 3 * 6, 9), slot(ui::Colour::Field));
  EXPECT_EQ(at(3, 24, 64), " [Enter] = mark block, [Ins] = copy block, [Del] = delete block ");
  expectGolden("hexedit_block");

  keys("PgDn Ins j");  // Ins at 0200 after the yes
  edit();
  EXPECT_EQ(cells(0x0200, 44), cells(0x0120, 44));
  EXPECT_EQ(cells(0x0216, 2), "FF");
  EXPECT_EQ(cursor(), 0x0200);
  EXPECT_EQ(at(11, 6, 9), " 20 21 22");
  EXPECT_TRUE(seen("kopiera block"));
}

TEST_F(HexEditTest, BlockMarkedBackwardsIsReordered) {
  image("1FFF", 2);
  fill(0x0010, 0x001F, Identity);
  keys("End Enter");               // marking starts at 00FF
  keys("Home Down Right Enter");   // and ends at 0011
  keys("Del j");
  edit();
  EXPECT_EQ(base::settings().HexPrintStart.str(), "0011");
  EXPECT_EQ(base::settings().HexPrintEnd.str(), "00FF");
  EXPECT_EQ(cells(0x0010, 4), "10FF");
  EXPECT_EQ(cells(0x001F, 2), "FF");
  EXPECT_EQ(attr(12, 7), slot(ui::Colour::Field));   // 0010 is outside the block
  EXPECT_EQ(attr(15, 7), slot(ui::Colour::Title));   // 0011 inside
}

TEST_F(HexEditTest, InsAndDelDoNothingWhileMarkingOrWhenDeclined) {
  image("1FFF", 2);
  fill(0x0000, 0x000F, Identity);
  keys("Enter Right Ins Del Enter");
  edit();
  EXPECT_FALSE(seen("Du kommer nu att")) << "asked while marking";
  keys("Del n Ins Esc");
  edit();
  EXPECT_TRUE(seen("radera block"));
  EXPECT_TRUE(seen("kopiera block"));
  EXPECT_EQ(cells(0x0000, 8), "00010203");
  EXPECT_TRUE(prom::state().Saved);
}

TEST_F(HexEditTest, CopyOrEraseReachingPastTheImageIsRefused) {
  struct Case {
    const char* start;
    const char* end;
    const char* keys;
    const char* note;
  } cases[] = {
      {"1FF0", "1FFF", "End Left Left Left Left Left Left Left Ins j", "Blocket 1FF0 - 1FFF ryms inte från 1FF8"},
      {"1FF0", "2005", "Del j", "Blocket 1FF0 - 2005 går utanför PROM:et"},
      {"2005", "1FF0", "Ins j", "Blocket 1FF0 - 2005 går utanför PROM:et"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    testing_support::ResetAll();
    image("1FFF", 2);
    fill(0x1FF0, 0x1FFF, Identity);
    base::settings().HexPrintStart = c.start;
    base::settings().HexPrintEnd = c.end;
    keys("PgUp");
    keys(c.keys);
    keys("Enter");  // the note
    edit();
    EXPECT_TRUE(seen(c.note));
    EXPECT_TRUE(seen("Sista adressen i PROM:et är 1FFF"));
    EXPECT_FALSE(seen("WARNING!")) << "an access beyond the image was tried";
    EXPECT_EQ(cells(0x1FF0, 4), "F0F1");
    EXPECT_EQ(cells(0x1FF8, 4), "F8F9");
    EXPECT_TRUE(prom::state().Saved);
  }
}

TEST_F(HexEditTest, LastPageOfAnImageNotEndingOnAPageShowsOnlyItsCells) {
  image("0123", 2);
  keys("PgDn End");
  edit();
  EXPECT_EQ(cursor(), 0x0123);
  EXPECT_EQ(at(11, 8, 14), " FF FF FF FF  ");
  EXPECT_EQ(at(5, 9, 4), "0130");
  EXPECT_EQ(at(11, 9, 3), "   ");
  keys("End Right");  // the editor opens on page 1 again; past its last cell: page 0
  edit();
  EXPECT_EQ(cursor(), 0x0000);
  EXPECT_FALSE(seen("WARNING!"));
}

TEST_F(HexEditTest, MainMenuOpensTheEditorAndReadsTheRadioTypeBack) {
  program::InitModules();
  radio::InitRadioTypes();
  keys("h F2 0 7 Enter End Left");  // 07FE, the default spacing cell
  text("0304");                      // spacing 3, radio type 4
  keys("Esc");
  keys("a f");  // Avsluta without saving
  EXPECT_FALSE(run([] { program::MainMenu(); }));
  EXPECT_EQ(cells(0x07FE, 4), "0304");
  EXPECT_EQ(radio::state().CurrentRadioType, 4);
  EXPECT_EQ(radio::state().DefaultSpacing, 3);
}

TEST_F(HexEditTest, F1ShowsTheKeysWithTheBlockAndDestination) {
  image("1FFF", 2);
  keys("Down Right F1");
  edit();
  for (const char* line : {"F2    = GoTo", "Tab   = Toggle Hex/ASCII-mode",
                           "Enter = Toggle start/end of block (0000 - 1FFF)", "Del   = Erase block (fill with FF)",
                           "Ins   = Copy block to cursor position (0011)", "F10   = Menu", "Esc   = Exit"})
    EXPECT_TRUE(seen(line)) << line;
  EXPECT_TRUE(seen("Hjälp"));
}

}  // namespace
