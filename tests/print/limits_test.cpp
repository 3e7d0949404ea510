// The hex printout range: two in-place hex fields under the "Limits" menu.
#include "print/limits.h"

#include "base/settings.h"
#include "terminal/screen.h"
#include "support/harness.h"

namespace {

class LimitsTest : public testing_support::ScreenTest {};

TEST_F(LimitsTest, EditsStartAndEndInPlace) {
  auto& s = base::settings();
  s.HexPrintStart = "0000";
  s.HexPrintEnd = "1FFF";
  keys("s");
  text("01a0");  // hex digits are upper-cased
  keys("Enter");
  keys("e");
  text("3");
  keys("Esc");  // Esc gives the old end back
  keys("Esc");
  EXPECT_FALSE(run([] { print::LimitsMenu(); }));
  EXPECT_EQ(s.HexPrintStart.str(), "01A0");
  EXPECT_EQ(s.HexPrintEnd.str(), "1FFF");
  // The window sits at column 55, row 18, values in column 64.
  EXPECT_NE(row(19).find("│ Start: 01A0 │"), std::string::npos) << row(19);
  EXPECT_EQ(terminal::CharAt(55, 19), 0xB3);
  EXPECT_EQ(terminal::CharAt(64, 19), '0');
}

TEST_F(LimitsTest, ValuesAreNotCheckedAgainstTheImage) {
  auto& s = base::settings();
  s.HexPrintEnd = "1FFF";
  keys("e");
  text("FFFF");
  keys("Enter Esc");
  EXPECT_FALSE(run([] { print::LimitsMenu(); }));
  EXPECT_EQ(s.HexPrintEnd.str(), "FFFF");
}

}  // namespace
