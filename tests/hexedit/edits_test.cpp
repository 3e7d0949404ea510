// The hex editor's search, go to address, undo and redo, changed cells and live unsaved mark,
// driven by keys.
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/current.h"
#include "files/temp_drive.h"
#include "hexedit/hexedit.h"
#include "hexedit/hexedit_fixture.h"
#include "prom/prom.h"
#include "support/pattern.h"
#include "base/format.h"
#include "ui/window.h"

namespace {

using hexedit_test::HexEditTest;

// Cell a := the byte of text at offset a - at, the image then counted as saved.
void Put(uint16_t at, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    prom::WRITE_DEC(static_cast<uint16_t>(at + i), base::Hex2(static_cast<uint8_t>(bytes[i])), 2);
  prom::state().Saved = true;
}

// Keys by name, each taken by the editor's key step as HexEditor takes it, so that a test can
// look at the screen between them within one visit; "Pause" lets file work end first.
void Press(terminal::HeadlessHost& host, std::string_view names) {
  std::istringstream in{std::string(names)};
  std::string w;
  while (in >> w) {
    if (w == "Pause")
      host.pause(1);
    else
      host.push(testing_support::K(w));
  }
  while (host.pending() != 0) {
    hexedit::PrepareKey();
    hexedit::EditorKey(ui::ReadEditKeyCode());
  }
  hexedit::PrepareKey();
}

// The top line as the program shows it: a named file, its unsaved mark from the image.
void WireTopLine() {
  auto& h = ui::state().hooks;
  h.fileId = [] { return std::string("C:BAS12.R40;1"); };
  h.fileComment = [] { return std::string("Bas 12"); };
  h.saved = [] { return prom::state().Saved; };
}

TEST_F(HexEditTest, SearchHitOnALaterPage) {
  image("1FFF", 2);
  Put(0x1234, "\xA5\x5A");
  keys("F3");
  text("a55a");
  keys("Enter");
  edit();
  EXPECT_EQ(hexedit::state().CurrentPage, 0x12);
  EXPECT_EQ(cursor(), 0x1234);
  expectGolden("hexedit_search_hit");
}

TEST_F(HexEditTest, SearchWrapsPastTheEndWithANote) {
  image("1FFF", 2);
  Put(0x0100, "\xA5\x5A");
  keys("F5 1 3 0 0 Enter F3");
  text("A5 5A");
  keys("Enter");
  edit();
  // The note stays, whatever time goes by, until Enter or Esc.
  EXPECT_TRUE(shows("Sökningen fortsatte från PROM:ets första cell"));
  EXPECT_TRUE(shows("Tryck på [Enter] för att fortsätta!"));

  // The Enter that closes it does nothing else: no block is marked.
  for (const char* close : {"Enter", "Esc"}) {
    SCOPED_TRACE(close);
    testing_support::ResetAll();
    image("1FFF", 2);
    Put(0x0100, "\xA5\x5A");
    keys("F5 1 3 0 0 Enter F3");
    text("A5 5A");
    keys("Enter");
    keys(close);
    edit();
    EXPECT_FALSE(shows("Sökningen fortsatte"));
    EXPECT_EQ(cursor(), 0x0100);
    EXPECT_EQ(hexedit::state().CurrentPage, 1);
    EXPECT_FALSE(hexedit::state().Marking);
    expectGolden("hexedit_search_wrap");
  }
}

TEST_F(HexEditTest, SearchWithoutMatch) {
  image("1FFF", 2);
  keys("Right F3");
  text("\"xyz\"");
  keys("Enter");
  edit();
  EXPECT_TRUE(shows("Hittades inte"));  // until Enter or Esc
  EXPECT_TRUE(shows("\"xyz\""));

  testing_support::ResetAll();
  image("1FFF", 2);
  keys("Right F3");
  text("\"xyz\"");
  keys("Enter Enter");
  edit();
  EXPECT_FALSE(hexedit::state().Marking);
  expectGolden("hexedit_search_none");  // the cursor where it was, after the note
}

TEST_F(HexEditTest, SearchCases) {
  struct Case {
    const char* what;
    const char* end;
    uint8_t width;
    const char* keys;   // before F3; then the typed search, then after
    const char* typed;  // UTF-8
    const char* after;
    uint16_t cursor;
    const char* shown;  // a text the screen showed, or ""
  } cases[] = {
      {"text with å, case counts", "1FFF", 2, "", "\"Åsa\"", "Enter", 0x0800, ""},
      {"F3 Enter finds the next", "1FFF", 2, "", "\"Åsa\"", "Enter F3 Enter", 0x0900, ""},
      {"the entry starts with the last search", "1FFF", 2, "", "\"Åsa\"", "Enter F3 Enter F3 Enter Enter", 0x0800,
       "Sökningen fortsatte"},
      {"Esc leaves the cursor", "1FFF", 2, "Right", "\"Åsa\"", "Esc", 0x0001, ""},
      {"half a byte", "1FFF", 2, "Right", "A5 5", "Enter Enter", 0x0001, "Skriv hexbyte (A5 5A) eller en text"},
      {"4-bit: a digit per cell", "00FF", 1, "", "3 4", "Enter", 0x0034, ""},
      {"4-bit: no text", "00FF", 1, "", "\"Åsa\"", "Enter Enter", 0x0000, "Ett PROM med 4-bitars celler har ingen text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ResetAll();
    image(c.end, c.width);
    if (c.width == 2) {
      Put(0x0800, "\x8F" "sa");
      Put(0x0880, "\x8F" "SA");
      Put(0x0900, "\x8F" "sa");
    } else {
      fill(0x0000, 0x00FF, [](uint16_t) { return uint8_t{0}; });
      fill(0x0034, 0x0035, [](uint16_t a) { return static_cast<uint8_t>(a - 0x31); });  // 3 4
    }
    keys(c.keys);
    keys("F3");
    text(c.typed);
    keys(c.after);
    edit();
    EXPECT_EQ(cursor(), c.cursor);
    if (*c.shown) {
      EXPECT_TRUE(seen(c.shown)) << c.shown;
    }
    EXPECT_TRUE(prom::state().Saved) << "a search changes nothing";
  }
}

TEST_F(HexEditTest, GoToTheLastAddress) {
  image("1FFF", 2);
  keys("F5 1 F F F Enter");
  edit();
  EXPECT_EQ(cursor(), 0x1FFF);
  expectGolden("hexedit_goto");
}

TEST_F(HexEditTest, GoToOutsideTheImageIsRefused) {
  image("1FFF", 2);
  keys("Right F5 2 0 0 0 Enter");
  edit();
  EXPECT_TRUE(shows("Adressen 2000 ligger utanför PROM:et"));
  EXPECT_TRUE(shows("PROM:et har adresserna 0000 - 1FFF"));
  testing_support::ResetAll();
  image("1FFF", 2);
  keys("Right F5 2 0 0 0 Enter Enter");
  edit();
  expectGolden("hexedit_goto_outside");  // the cursor where it was, after the note

  // The cursor stays after the note and after Esc; the last address typed is offered again.
  testing_support::ResetAll();
  image("1FFF", 2);
  keys("Right F5 2 0 0 0 Enter Enter F5 Esc F5 Enter");
  edit();
  EXPECT_EQ(cursor(), 0x0001);
  EXPECT_EQ(hexedit::state().JumpText.str(), "2000");
  EXPECT_TRUE(seen("VARNING"));
}

TEST_F(HexEditTest, EntriesAndNotesInEnglishWhenTheScreenIs) {
  image("1FFF", 2);
  base::settings().ScreenLanguage = 1;
  keys("F3");
  text("\"xyz\"");
  keys("Enter Enter F3");
  text("A5 5");
  keys("Enter Enter F5 2 0 0 0 Enter Enter F5 Esc");
  edit();
  for (const char* shown : {"Search (hex or \"text\"):", "Not found", "Cannot search for that",
                            "Type hex bytes (A5 5A) or a text in quotes (\"text\")", "Go to address:",
                            "Address 2000 is outside the PROM", "The PROM holds 0000 - 1FFF"})
    EXPECT_TRUE(seen(shown)) << shown;
  EXPECT_EQ(cursor(), 0x0000);
}

TEST_F(HexEditTest, ChangedCellsAfterTypingAndAfterUndo) {
  image("1FFF", 2);
  WireTopLine();
  ui::TopLine();
  run([&] {
    hexedit::OpenEditor();
    hexedit::PrepareKey();
    Press(host, "Down a 5");
    EXPECT_EQ(row(1).rfind(" C:BAS12.R40;1*║", 0), 0u) << "the unsaved mark with the first change";
    Press(host, "b 6 PgDn PgUp");  // the page drawn again
    EXPECT_EQ(attr(12, 7), slot(ui::Colour::ChangedCell));
    EXPECT_EQ(attr(15, 7), slot(ui::Colour::ChangedCell));
    EXPECT_EQ(attr(18, 7), slot(ui::Colour::Field));
    expectGolden("hexedit_changed_typed");

    Press(host, "CtrlZ");
    EXPECT_EQ(cursor(), 0x0011);
    EXPECT_EQ(attr(15, 7), slot(ui::Colour::Field));
    EXPECT_EQ(attr(12, 7), slot(ui::Colour::ChangedCell));
    expectGolden("hexedit_changed_undo");

    Press(host, "CtrlZ");
    EXPECT_EQ(attr(12, 7), slot(ui::Colour::Field));
    EXPECT_TRUE(prom::state().Saved);
    EXPECT_EQ(row(1).rfind(" C:BAS12.R40;1 ║", 0), 0u) << "the mark goes with the last undo";
  });

  // The block colour wins over the changed colour.
  testing_support::ResetAll();
  image("1FFF", 2);
  text("c7");
  keys("Home Enter Right Right Enter");
  edit();
  EXPECT_EQ(attr(12, 6), slot(ui::Colour::Title));
  EXPECT_EQ(attr(18, 6), slot(ui::Colour::Title));
}

// A cell is drawn at once as a redraw draws it: typed back to its value as last loaded or
// saved it loses the changed colour, digits and character; a block copy marks both columns.
TEST_F(HexEditTest, ChangedMarksFollowTheCellsAtOnce) {
  image("1FFF", 2);
  run([&] {
    hexedit::OpenEditor();
    hexedit::PrepareKey();
    Press(host, "Down a 5");
    EXPECT_EQ(attr(12, 7), slot(ui::Colour::ChangedCell));
    EXPECT_EQ(attr(62, 7), slot(ui::Colour::ChangedCell));
    Press(host, "Left f f");
    for (int x : {12, 13, 14, 62}) EXPECT_EQ(attr(x, 7), slot(ui::Colour::Field)) << x;
    EXPECT_EQ(at(12, 7, 2), "FF");
  });

  testing_support::ResetAll();
  image("1FFF", 2);
  Put(0x0000, "AB");
  keys("Enter Right Enter Down Left Ins j");
  edit();
  EXPECT_EQ(cells(0x0010, 4), "4142");
  for (int x : {12, 15, 62, 63}) EXPECT_EQ(attr(x, 7), slot(ui::Colour::ChangedCell)) << x;
  EXPECT_EQ(attr(64, 7), slot(ui::Colour::Field));
}

TEST_F(HexEditTest, ChangedCellsStayAcrossVisitsUntilTheImageChangesElsewhere) {
  image("1FFF", 2);
  text("c7");
  keys("Esc");
  edit();
  keys("CtrlZ Esc");  // the history is that of one visit
  edit();
  EXPECT_EQ(attr(12, 6), slot(ui::Colour::ChangedCell));
  EXPECT_EQ(cells(0x0000, 2), "C7");

  prom::WRITE_DEC(0x0100, "00", 2);  // as the channel editor writes
  keys("Esc");
  edit();
  EXPECT_EQ(attr(12, 6), slot(ui::Colour::Field)) << "no mark that might be wrong";

  text("d8");
  keys("Esc");
  edit();
  prom::state().Saved = true;  // as a save does
  keys("Esc");
  edit();
  EXPECT_EQ(attr(12, 6), slot(ui::Colour::Field));
}

TEST_F(HexEditTest, NewKeysInTheHelpAndOnlyInTheEditor) {
  image("1FFF", 2);
  keys("F1");
  edit();
  for (const char* line : {"F3    = Search hex (A5 5A) or \"text\"; F3 Enter = next", "F5    = Go to address",
                           "^Z    = Undo", "^Y    = Redo"})
    EXPECT_TRUE(seen(line)) << line;

  keys("F5 CtrlZ CtrlY Enter");
  ui::KeyCode got = ui::KeyNone;
  run([&] { got = ui::ReadKeyCode(); });
  EXPECT_EQ(got, ui::KeyEnter) << "other readers pass over them";
  for (auto [name, code] : {std::pair{"F5", ui::KeyF5}, {"CtrlZ", ui::KeyCtrlZ}, {"CtrlY", ui::KeyCtrlY}}) {
    keys(name);
    run([&] { got = ui::ReadEditKeyCode(); });
    EXPECT_EQ(got, code) << name;
  }
}

TEST_F(HexEditTest, NewPromEndsTheHistory) {
  image("1FFF", 2);
  text("c7");
  keys("F10 p Enter j");
  pause(3000);  // the note about the new PROM
  keys("Esc CtrlZ");
  edit();
  EXPECT_EQ(prom::state().PromEndText.str(), "FFFF");
  EXPECT_EQ(cells(0x0000, 2), "FF");
  EXPECT_TRUE(hexedit::state().Edits.undo.empty());
  EXPECT_EQ(attr(12, 6), slot(ui::Colour::Field));
}

TEST_F(HexEditTest, UndoAndRedoWriteThroughTheTrace) {
  image("1FFF", 2);
  base::settings().TraceOn = true;
  keys("Down");
  text("a5");
  keys("CtrlZ");
  edit();
  EXPECT_EQ(prom::state().TraceLine.str(), "A=0010,D=FF;");
  EXPECT_EQ(cursor(), 0x0010);
  keys("CtrlY");  // a new visit: nothing to redo
  edit();
  EXPECT_EQ(cells(0x0010, 2), "FF");
}

// Each case's steps are made one by one, then all undone and all redone: after every key the
// image equals the one after the matching step, cell for cell, and it counts as saved exactly
// when every step is undone.
class UndoTest : public testing_support::TempDriveTest {
 protected:
  std::vector<uint8_t> image() const { return hexedit::ImageCells(0, prom::state().PromEnd); }
  void press(std::string_view names) { Press(host, names); }
};

TEST_F(UndoTest, SequencesGoBackAndForthCellForCell) {
  struct Step {
    const char* move;    // keys that change nothing
    const char* change;  // the key (with its dialog) that is one step
  };
  struct Case {
    const char* what;
    const char* end;
    uint8_t width;
    const char* block;  // start and end, "" for none
    std::vector<Step> steps;
  } cases[] = {
      {"typed cells", "1FFF", 2, "", {{"Down", "a 5"}, {"", "b 6"}, {"Left Left", "c 7"}, {"Tab", "H"}}},
      {"4-bit cells", "00FF", 1, "", {{"", "7"}, {"", "8"}, {"Left", "9"}}},
      {"copies over overlapping ranges", "1FFF", 2, "0100 010F",
       {{"F5 0 1 0 8 Enter", "Ins j"}, {"F5 0 0 F 8 Enter", "Ins j"}, {"", "F10 c"}}},
      {"erases", "1FFF", 2, "0110 011F",
       {{"", "Del j"}, {"F5 0 1 1 4 Enter", "a 5"}, {"", "F10 e"}}},
      {"block reads", "1FFF", 2, "", {{"", "F10 g Enter Pause Esc"}, {"F5 0 1 2 1 Enter", "0 0"},
                                      {"", "F10 g Enter Pause Esc"}}},
      {"a whole 64 K erase is one step", "FFFF", 2, "0000 FFFF", {{"Right", "Del j"}, {"", "1 2"}}},
  };
  put("TEMP.HEX", "S1070120A1B2C3D4ED\r\nS9030000FC\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ResetAll();
    platform::state().env["VELK_C"] = root.string();
    base::settings().ExportFolder = "C:\\";
    if (std::string(c.end) == "FFFF") {
      testing_support::FillPattern64K();
    } else {
      prom::MAKE_PROM(c.end, c.width, "FF", true);
      for (uint32_t a = 0x0100; a <= std::min<uint32_t>(0x01FF, prom::state().PromEnd); ++a) {
        const auto v = static_cast<uint8_t>(a * 3);
        prom::WRITE_DEC(static_cast<uint16_t>(a), c.width == 2 ? base::Hex2(v) : base::Hex2(v).substr(1), c.width);
      }
    }
    prom::state().Saved = true;
    if (*c.block) {
      base::settings().HexPrintStart = std::string(c.block, 4);
      base::settings().HexPrintEnd = std::string(c.block + 5, 4);
    }
    std::vector<std::vector<uint8_t>> images{image()};
    std::vector<uint16_t> before, after;  // the cursor around each step
    run([&] {
      hexedit::OpenEditor();
      hexedit::PrepareKey();
      for (const Step& s : c.steps) {
        press(s.move);
        before.push_back(hexedit::state().CursorAddress);
        press(s.change);
        after.push_back(hexedit::state().CursorAddress);
        images.push_back(image());
        EXPECT_FALSE(prom::state().Saved);
      }
      const std::size_t n = c.steps.size();
      for (std::size_t k = n; k-- > 0;) {
        press("CtrlZ");
        EXPECT_EQ(image(), images[k]) << "undo of step " << k + 1;
        EXPECT_EQ(hexedit::state().CursorAddress, before[k]) << "undo of step " << k + 1;
        EXPECT_EQ(prom::state().Saved, k == 0);
      }
      press("CtrlZ");  // nothing left to undo
      EXPECT_EQ(image(), images[0]);
      for (std::size_t k = 0; k < n; ++k) {
        press("CtrlY");
        EXPECT_EQ(image(), images[k + 1]) << "redo of step " << k + 1;
        EXPECT_EQ(hexedit::state().CursorAddress, after[k]) << "redo of step " << k + 1;
        EXPECT_FALSE(prom::state().Saved);
      }
      press("CtrlY");
      EXPECT_EQ(image(), images[n]);
      // A change after an undo leaves nothing to redo.
      press("CtrlZ");
      press(c.width == 2 ? "Home 5 5" : "Home 5");
      const std::vector<uint8_t> changed = image();
      press("CtrlY");
      EXPECT_EQ(image(), changed);
    });
    for (std::size_t k = 1; k < images.size(); ++k) EXPECT_NE(images[k], images[k - 1]) << "step " << k << " changed nothing";
  }
}

TEST_F(UndoTest, ABlockReadThatChangesTheLayoutEndsTheHistory) {
  base::settings().ExportFolder = "C:\\";
  prom::MAKE_PROM("1FFF", 2, "FF", true);
  prom::state().Saved = true;
  put("TEMP.HEX", "#1,RT1,00FF,F,1,C,042,1.63,,,,,E\r\nS1040010A744\r\n");
  run([&] {
    hexedit::OpenEditor();
    hexedit::PrepareKey();
    press("a 5 F10 g Enter Pause Esc");
    ASSERT_EQ(prom::state().PromEndText.str(), "00FF");
    const std::vector<uint8_t> read = image();
    press("CtrlZ");
    EXPECT_EQ(image(), read);
  });
  EXPECT_FALSE(seen("WARNING!"));
  EXPECT_EQ(prom::READ_DEC(0x0010, 1), "7");
}

}  // namespace
