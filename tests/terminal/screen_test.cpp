#include "terminal/screen.h"

#include "platform/text.h"
#include "support/harness.h"

namespace {

using testing_support::ScreenTest;

TEST(Cp437, LiteralAndRoundTrip) {
  EXPECT_EQ("Lämna"_cp, "L\x84mna");
  EXPECT_EQ("åäöÅÄÖ"_cp, "\x86\x84\x94\x8F\x8E\x99");
  EXPECT_EQ("┌─┐│►▒■"_cp, "\xDA\xC4\xBF\xB3\x10\xB1\xFE");
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(platform::Utf8ToCp437(platform::Cp437ToUtf8(all)), all);
  EXPECT_EQ(platform::Utf8ToCp437("€"), "?");
}

TEST(Text, AssignmentCuts) {
  platform::CutText<16> t = "ABCDEFGHIJKLMNOPQRST";
  EXPECT_EQ(t.str(), "ABCDEFGHIJKLMNOP");
  t = "x";
  EXPECT_EQ(t.str(), "x");
}

TEST_F(ScreenTest, CellServicesClipAndRestore) {
  terminal::WriteText(78, 1, "ABCDE", 0x1E);
  EXPECT_EQ(row(1).substr(77), "ABC");
  EXPECT_EQ(attr(80, 1), 0x1E);
  auto saved = terminal::SaveRect(1, 1, 80, 2);
  terminal::FillCells(79, 1, 'x', 0x70, 4);  // wraps onto row 2
  EXPECT_EQ(row(2).substr(0, 2), "xx");
  terminal::ChangeAttr(1, 2, 2, 0x4F);
  EXPECT_EQ(terminal::CharAt(1, 2), 'x');
  EXPECT_EQ(attr(2, 2), 0x4F);
  terminal::RestoreRect(saved);
  EXPECT_EQ(row(1).substr(77), "ABC");
  EXPECT_EQ(row(2).substr(0, 2), "  ");
}

// A fill runs on from row to row and keeps to the screen wherever it starts or ends.
TEST_F(ScreenTest, FillKeepsToTheScreen) {
  struct Case {
    int x, y, count;
  } cases[] = {{1, 1, 80 * 25}, {79, 1, 4}, {1, 25, 200}, {-5, 1, 10}, {1, 0, 85}, {81, 3, 2},
               {1, 26, 5}, {40, 12, 0}, {40, 12, -3}, {1, -1, 200}};
  for (const Case& c : cases) {
    terminal::FillCells(1, 1, ' ', 0x07, 80 * 25);
    terminal::FillCells(c.x, c.y, '#', 0x70, c.count);
    std::string expect(80 * 25, ' ');
    for (int i = 0; i < c.count; ++i) {
      const long at = (c.y - 1) * 80L + (c.x - 1) + i;
      if (at >= 0 && at < 80 * 25) expect[static_cast<std::size_t>(at)] = '#';
    }
    std::string got;
    for (int y = 1; y <= 25; ++y) got += row(y);
    EXPECT_EQ(got, expect) << c.x << "," << c.y << " " << c.count;
    EXPECT_EQ(attr(80, 25), expect.back() == '#' ? 0x70 : 0x07);
  }
}

}  // namespace
