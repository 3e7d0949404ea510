#include "ui/message.h"

#include "terminal/screen.h"
#include "support/harness.h"
#include "ui/state.h"
#include "ui/window.h"
#include "ui_support.h"

namespace {

using ui_test::AttrOf;
using ui_test::Cells;

class Message : public testing_support::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ui::DrawDesktop();
  }
  void expectShownGolden(const std::string& name) {
    const terminal::Screen keep = terminal::screen();
    terminal::screen() = host.shown();
    expectGolden(name);
    terminal::screen() = keep;
  }
};

TEST_F(Message, OneTextIsAFiveLineWarning) {
  ui::MessageBox("Datafel", "", 0, ui::Colour::Warning);
  // Width 7 + 10, centred: columns 32..50, rows 10..16, the text on line 3.
  EXPECT_EQ(Cells(32, 9, 19), "      VARNING      ");
  EXPECT_EQ(Cells(32, 10, 1), "┌");
  EXPECT_EQ(Cells(32, 13, 19), "│     Datafel     │");
  EXPECT_EQ(Cells(32, 12, 19), "│" + std::string(17, ' ') + "│");
  EXPECT_EQ(Cells(50, 16, 1), "┘");
  EXPECT_EQ(attr(34, 13), ui::Attr(ui::Colour::Warning));
  // Without a wait the window stays for the caller, shown at once.
  EXPECT_EQ(Cells(host.shown(), 32, 13, 19), "│     Datafel     │");
}

TEST_F(Message, TwoTextsAreASevenLineNote) {
  ui::MessageBox("Filen finns inte", "A:", 0, ui::Colour::Note);
  EXPECT_EQ(ui::state().WindowTop, 9);
  EXPECT_EQ(ui::state().WindowBottom, 17);
  expectGolden("ui_message");
}

TEST_F(Message, TimedWait) {
  const std::string before = dump(true);
  const struct {
    int pauseFirst;
    const char* keys;
    int64_t endsAt;
    std::size_t left;  // script steps not read
  } cases[] = {
      {0, "", 2000, 0},
      {0, "x Tab Down", 2000, 0},  // other keys do not end it
      {0, "Enter", 0, 0},
      {700, "Esc", 700, 0},
      {2500, "Enter", 2000, 2},  // too late: the rest of the pause and Enter are left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const int64_t start = host.nowMs();
    if (c.pauseFirst) pause(c.pauseFirst);
    keys(c.keys);
    ASSERT_FALSE(run([] { ui::MessageBox("Sparat", "", 20, ui::Colour::Warning); }));
    EXPECT_EQ(host.nowMs() - start, c.endsAt);
    EXPECT_EQ(host.pending(), c.left);
    while (host.pending() > 0) host.readKey(-1);
    EXPECT_EQ(dump(true), before);  // gone again
  }
  EXPECT_NE(terminal::RowUtf8(host.shown(), 25).find("Tryck på [Enter] för att fortsätta!"),
            std::string::npos);
}

TEST_F(Message, WaitKeyWithoutLimit) {
  keys("x F2 Tab Enter");
  ASSERT_FALSE(run([] { ui::WaitKey(0); }));
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(ui::state().LastKey, ui::KeyEnter);
}

TEST_F(Message, ConfirmBoxAnswers) {
  auto& s = ui::state();
  const std::string before = dump(true);
  const struct {
    const char* keys;
    bool want;
  } cases[] = {
      {"Esc", false}, {"N", false},       {"n", false},         {"Enter", false},
      {"J", true},    {"j", true},        {"Up Enter", true},   {"Down Enter", true},
      {"x Enter", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    keys(c.keys);
    bool got = !c.want;
    ASSERT_FALSE(run([&] { got = ui::ConfirmBox("lämna programmet utan att spara"_cp); }));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(dump(true), before);
    EXPECT_EQ(s.SaveDepth, 0);
  }
  // The question: rows 8..19, 44 wide inside, with the answer menu on row 14.
  keys("Enter");
  ASSERT_FALSE(run([] { ui::ConfirmBox("radera filen"); }));
  expectShownGolden("ui_confirm");
}

TEST_F(Message, FatalErrorReportAndBackspace) {
  auto& s = ui::state();
  keys("x Down BSpace");
  ASSERT_FALSE(run([] { ui::FatalError("READ_DEC", "Adress utanför PROM"_cp, 65535); }));
  EXPECT_EQ(s.LastKey, ui::KeyBackspace);
  // The report stays drawn: 66 wide inside (value column 15), centred, warning colours.
  EXPECT_EQ(s.WindowLeft, 7);
  EXPECT_EQ(s.WindowRight, 74);
  EXPECT_EQ(s.WindowTop, 8);
  EXPECT_NE(row(17).find("│ Error value: 65535"), std::string::npos);
  expectGolden("ui_fatal");
}

TEST_F(Message, FatalErrorEndsTheProgram) {
  auto& s = ui::state();
  s.StartAttr = 0x1F;
  // An internal error is not a success: exit code 1.
  for (const char* keyed : {"Enter", "F2 Esc"}) {
    SCOPED_TRACE(keyed);
    ui::DrawDesktop();
    stopCode = -1;
    keys(keyed);
    EXPECT_TRUE(run([&] { ui::FatalError("PickList", "Minnesbrist", 1); }));
    EXPECT_EQ(stopCode, 1);
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(row(y), std::string(80, ' ')) << y;
    EXPECT_EQ(attr(40, 12), 0x1F);
    EXPECT_EQ(terminal::screen().textAttr, 0x1F);
    EXPECT_EQ(terminal::screen().cursor, terminal::CursorShape::Normal);
  }
  // Alt-X in the report leaves the program in order: the report returns and the caller unwinds.
  keys("AltX");
  EXPECT_FALSE(run([&] { ui::FatalError("PickList", "Minnesbrist", 1); }));
  EXPECT_TRUE(ui::Leaving());
  EXPECT_NE(dump().find("Module: PickList"), std::string::npos);
}

TEST_F(Message, LabelBoxTakesTheBackground) {
  const struct {
    uint8_t under, box, high;
  } cases[] = {{0x07, 0x07, 0x0F}, {0x00, 0x07, 0x0F}, {0x1E, 0x10, 0x1F}, {0xCE, 0x40, 0x4F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.under));
    terminal::FillCells(1, 1, ' ', c.under, 80 * 25);
    ui::LabelBox(10, 5, "Enter");
    EXPECT_EQ(Cells(10, 5, 9), "┌───────┐");
    EXPECT_EQ(Cells(10, 6, 9), "│ Enter │");
    EXPECT_EQ(Cells(10, 7, 9), "└───────┘");
    for (int x = 10; x <= 17; ++x) EXPECT_EQ(attr(x, 5), c.high) << x;  // top edge
    EXPECT_EQ(attr(18, 5), c.box);
    EXPECT_EQ(attr(10, 6), c.high);  // left edge
    EXPECT_EQ(attr(10, 7), c.high);
    EXPECT_EQ(attr(12, 6), c.box);
    EXPECT_EQ(attr(18, 6), c.box);
    EXPECT_EQ(attr(14, 7), c.box);
  }
}

TEST_F(Message, StatusHints) {
  ui::StatusHint(ui::Hint::Browse);
  EXPECT_EQ(row(25), "                "
                     "Använd ←↑↓→, [Pg Up], [Pg Dn], [Home] och [End]"
                     "                 ");
  ui::StatusHint(ui::Hint::None);
  EXPECT_EQ(row(25), std::string(80, ' '));
}

}  // namespace
