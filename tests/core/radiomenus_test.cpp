// The pick lists of the radio type and the channel spacing.
#include "core/radiomenus.h"

#include <string>

#include "prom/prom.h"
#include "radio/radio.h"
#include "support/harness.h"
#include "ui/state.h"

namespace {

using prom::READ_DEC;

class RadioMenus : public testing_support::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    radio::InitRadioTypes();
    prom::state().Saved = true;
  }
};

TEST_F(RadioMenus, SelectRadioTypeWritesItsCell) {
  const struct {
    const char* keys;
    uint8_t startType;
    uint8_t type;
    const char* cell;
    bool saved;
  } cases[] = {
      {"Enter", 11, 11, "FF", false},  // "---------": FF, still no type
      {"Up Up Up Up Up Up Up Enter", 11, 4, "04", false},
      {"Down Enter", 9, 10, "0A", false},
      {"Down Down Enter", 10, 10, "FF", true},  // the closing item
      {"Up Esc", 5, 5, "FF", true},
      {"Up Ins Up Enter", 5, 3, "03", false},  // other ending keys show the menu again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    radio::InitRadioTypes();
    prom::state().Saved = true;
    radio::state().CurrentRadioType = c.startType;
    keys(c.keys);
    EXPECT_FALSE(run([] { core::SelectRadioType(); }));
    EXPECT_EQ(radio::state().CurrentRadioType, c.type);
    EXPECT_EQ(READ_DEC(radio::kRadioTypeCell, 2), c.cell);
    EXPECT_EQ(prom::state().Saved, c.saved);
  }
  // The last menu as drawn: its title, the first type with its band, the last two rows.
  for (const char* shown : {"Välj radiotyp", "│ R42  VR412-08A:  66 -  80 │", "480 - 520 │", "│ R40  ---------:"})
    EXPECT_NE(dump().find(shown), std::string::npos) << shown << "\n" << dump();
}

TEST_F(RadioMenus, SelectSpacingReturnsTheChoice) {
  const struct {
    const char* keys;
    uint8_t current;
    uint8_t result;
  } cases[] = {
      {"Enter", 3, 3},
      {"Up Up Enter", 3, 1},
      {"Down Down Enter", 4, 4},  // item 6, the unknown spacing, keeps the current code
      {"Down Esc", 2, 2},
      {"Down Del Down Enter", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    uint8_t got = 0;
    keys(c.keys);
    EXPECT_FALSE(run([&] { got = core::SelectSpacing(c.current).value_or(c.current); }));
    EXPECT_EQ(got, c.result);
  }
  for (const char* shown : {"Kanalavstånd", "│ 25.0 KHz ", "│ 12.5 KHz ", "│  0.0 KHz "})
    EXPECT_NE(dump().find(shown), std::string::npos) << shown << "\n" << dump();
}

// Frequency coding: the records digit for digit, where they go, and what they decode to.

}  // namespace
