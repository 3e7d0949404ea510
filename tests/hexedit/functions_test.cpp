// The special functions menu, the PROM size menu and the program information.
#include <string>

#include "base/currentfile.h"
#include "base/settings.h"
#include "radio/radio.h"
#include "hexedit/hexedit_fixture.h"
#include "program/program.h"

namespace {

using hexedit_test::HexEditTest;

uint8_t Identity(uint16_t a) { return static_cast<uint8_t>(a); }

class SpecialTest : public HexEditTest {
 protected:
  void SetUp() override {
    HexEditTest::SetUp();
    image("1FFF", 2);
  }
  // The menu on its own, as F10 opens it; it must close by itself.
  void menu() {
    EXPECT_FALSE(run([] { hexedit::SpecialFunctions(); }));
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
  }
  // The menu, left waiting for a key: the screen is what the user sees then.
  void look() {
    run([] {
      try {
        hexedit::SpecialFunctions();
      } catch (const terminal::HarnessStop& s) {
        if (!s.scriptExhausted) throw;
      }
    });
  }
  bool asked() const { return seen("Du kommer nu att"); }
};

TEST_F(SpecialTest, MenuFromF10) {
  base::currentFile().FileRevision = 12;
  keys("Down F10");
  edit();
  EXPECT_TRUE(seen("Copy Block [Ins] 0000 - 1FFF to 0010"));
  expectGolden("hexedit_functions");
}

TEST_F(SpecialTest, ValuesAreEditedInPlaceAndTheMenuStays) {
  auto& s = base::settings();
  auto& h = hexedit::state();
  keys("b 0 1 2 0 Enter");  // Start of Block
  keys("n 0 1 3 5 Enter");  // End of Block
  keys("u 0 2 0 0 Enter");  // Cursor Position
  keys("d 0 0 Enter");      // Default in PROM
  keys("r");
  text("b");
  keys("Enter");            // Prom Rev
  keys("f 7 Enter");        // File Rev
  keys("t 0 5 Enter");      // Go To
  keys("l");                // Screen Language
  keys("Esc");
  menu();
  EXPECT_EQ(s.HexPrintStart.str(), "0120");
  EXPECT_EQ(s.HexPrintEnd.str(), "0135");
  EXPECT_EQ(h.BlockStart, 0x0120);
  EXPECT_EQ(h.BlockEnd, 0x0135);
  EXPECT_EQ(h.DestText.str(), "0200");
  EXPECT_EQ(h.CursorAddress, 0x0200);
  EXPECT_EQ(prom::state().ErasedText.str(), "00");
  EXPECT_EQ(prom::state().ErasedByte, 0);
  EXPECT_EQ(base::currentFile().PromRevision, 'b');
  EXPECT_EQ(base::currentFile().FileRevision, 7);
  EXPECT_TRUE(seen("File Rev:        007"));
  EXPECT_EQ(h.CurrentPage, 5);
  EXPECT_EQ(h.GoToText.str(), "05");
  EXPECT_EQ(s.ScreenLanguage, 1);
  EXPECT_TRUE(seen("Screen Language: English"));
  EXPECT_TRUE(seen("Quit"));
  EXPECT_TRUE(prom::state().Saved);
}

TEST_F(SpecialTest, EntriesLeftWithEscOrOutOfRangeChangeNothing) {
  auto& h = hexedit::state();
  prom::state().ErasedText = "F";  // as a 4-bit file may give it
  h.CurrentPage = 3;
  keys("d Esc");            // a two-digit field would give back 00
  keys("t 4 0 Enter");      // page 40 is beyond the last page 1F
  keys("f 0 Enter Enter");  // revision 0 is none: a note, closed by a key
  keys("Esc");
  menu();
  EXPECT_EQ(prom::state().ErasedText.str(), "F");
  EXPECT_EQ(h.CurrentPage, 3);
  EXPECT_EQ(h.GoToText.str(), "40");
  EXPECT_EQ(base::currentFile().FileRevision, 1);
  EXPECT_TRUE(seen("Filrevisionen måste vara 1 - 999"));
}

// The header line is split at its commas: a comma as the PROM revision would shift every field
// after it when the file is read again.
TEST_F(SpecialTest, ACommaIsNoPromRevision) {
  struct Case {
    int language;
    const char* note;
  } cases[] = {{0, "Ett kommatecken kan inte vara PROM-revision"}, {1, "A comma cannot be a PROM revision"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    testing_support::ResetAll();
    image("1FFF", 2);
    base::settings().ScreenLanguage = c.language;
    base::currentFile().PromRevision = 'C';
    keys("r");
    text(",");
    keys("Enter Enter Esc");
    menu();
    EXPECT_TRUE(seen(c.note));
    EXPECT_EQ(base::currentFile().PromRevision, 'C');
  }
}

TEST_F(SpecialTest, EraseAndCopyLinesActWithoutAskingAndCloseTheMenu) {
  auto& s = base::settings();
  auto& h = hexedit::state();
  fill(0x0120, 0x0135, Identity);
  s.HexPrintStart = "0120";
  s.HexPrintEnd = "0135";
  h.BlockStart = 0x0120;
  h.BlockEnd = 0x0135;
  h.CursorAddress = 0x0200;
  h.DestText = "0200";
  keys("c");
  menu();
  EXPECT_EQ(cells(0x0200, 44), cells(0x0120, 44));
  EXPECT_TRUE(h.RedrawPage);

  keys("e");
  menu();
  EXPECT_EQ(cells(0x0120, 44), std::string(44, 'F'));
  EXPECT_EQ(cells(0x0200, 2), "20");
  EXPECT_FALSE(asked());

  // While a block is being marked both do nothing, and the menu closes all the same.
  h.Marking = true;
  keys("e");
  menu();
  keys("c");
  menu();
  EXPECT_EQ(cells(0x0200, 2), "20");
}

TEST_F(SpecialTest, EscClosesWithoutAction) {
  keys("Esc");
  menu();
  EXPECT_TRUE(prom::state().Saved);
  EXPECT_FALSE(hexedit::state().RedrawPage);
}

TEST_F(SpecialTest, ChecksumShortOrLong) {
  struct Case {
    bool longSum;
    const char* shown;
  } cases[] = {{false, "Get CheckSum:    DFA6"}, {true, "Get CheckSum:    001FDFA6"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    testing_support::ResetAll();
    image("1FFF", 2);
    prom::WRITE_DEC(0x0010, "A5", 2);
    base::settings().LongChecksum = c.longSum;
    keys("h Esc");
    menu();
    EXPECT_TRUE(seen(c.shown));
    EXPECT_EQ(prom::state().ChecksumText.str(), "DFA6");
  }
}

// A sum worked out before an edit or a new PROM is no sum of the image after it.
TEST_F(SpecialTest, LongChecksumIsNeverStale) {
  base::settings().LongChecksum = true;
  prom::Checksum(true);
  ASSERT_EQ(prom::state().FullChecksumText.str(), "001FE000");
  prom::WRITE_DEC(0x0010, "A5", 2);
  keys("Esc");
  menu();
  EXPECT_FALSE(seen("001FE000"));
  EXPECT_EQ(prom::state().FullChecksumText.str(), "");
  keys("h Esc");
  menu();
  EXPECT_TRUE(seen("Get CheckSum:    001FDFA6"));
  prom::MAKE_PROM("00FF", 2, "FF", true);
  EXPECT_EQ(prom::state().FullChecksumText.str(), "");
}

TEST_F(SpecialTest, PromSizeTexts) {
  EXPECT_EQ(hexedit::PromSizeText(1), "00FF * 4 =   1020 bits =  0.12 KByte");
  EXPECT_EQ(hexedit::PromSizeText(10), "1FFF * 8 =  65528 bits =  8.00 KByte");
  EXPECT_EQ(hexedit::PromSizeText(13), "FFFF * 8 = 524280 bits = 64.00 KByte");
}

TEST_F(SpecialTest, NewPromOnlyAfterEnterAndYes) {
  prom::WRITE_DEC(0x0010, "A5", 2);
  keys("p Esc");              // the size menu left with Esc
  keys("p Home Enter n");     // No in the confirmation
  keys("p Home Enter Esc");   // Esc in the confirmation
  keys("Esc");
  menu();
  EXPECT_EQ(prom::state().PromEndText.str(), "1FFF");
  EXPECT_EQ(cells(0x0010, 2), "A5");

  keys("Down F10 p Home Enter j");
  pause(2600);  // the note "A new PROM is created..." stays about 2.5 seconds
  keys("Esc");
  edit();
  EXPECT_TRUE(seen("Skapa nytt tomt PROM"));
  EXPECT_TRUE(seen("A new PROM is created..."));
  EXPECT_TRUE(seen("Size = 00FF"));
  const auto& p = prom::state();
  EXPECT_EQ(p.PromEndText.str(), "00FF");
  EXPECT_EQ(p.CellWidth, 1);
  EXPECT_EQ(p.LastPage, 0);
  EXPECT_EQ(cells(0x0000, 16), std::string(16, 'F'));
  EXPECT_EQ(cells(0x00FF, 1), "F");
  EXPECT_EQ(base::settings().HexPrintEnd.str(), "00FF");
  EXPECT_EQ(hexedit::state().CurrentPage, 0);
  EXPECT_EQ(cursor(), 0x0000);
  EXPECT_EQ(at(11, 6, 6), "  F  F");
  EXPECT_EQ(at(3, 23, 20), "  0000:  ■ Hex = F  ");
}

TEST_F(SpecialTest, ProgramInfoListsTheRegistryInOrder) {
  program::InitModules();
  radio::InitRadioTypes();
  keys("i p");
  look();  // waits in the "Prog rev" window
  const char* want[] = {"Glob_Dec: 2000-04-24", "HexProm:  1996-03-22", "FileMenu: 2000-08-06",
                        "Print:    2000-04-24", "Hex_Edit: 1993-12-04", "SetUp:    2000-04-24",
                        "R40:      2004-02-27"};
  int title = 0;
  for (int y = 1; y <= 25 && !title; ++y)
    if (row(y).find(" Prog rev ") != std::string::npos) title = y;
  ASSERT_NE(title, 0) << dump();
  for (int k = 0; k < 7; ++k) EXPECT_NE(row(title + 2 + k).find(want[k]), std::string::npos) << row(title + 2 + k);
  EXPECT_NE(row(title + 9).find("└"), std::string::npos) << "exactly seven entries";
}

TEST_F(SpecialTest, ProgramInfoReachesAboutAndWelcome) {
  keys("i a Enter c Enter Esc Esc");
  menu();
  EXPECT_TRUE(seen("About VELK"));
  EXPECT_TRUE(seen("Welcome to R40 Personality Programming Tool"));
  EXPECT_TRUE(seen("Program Revisions"));
}

}  // namespace
