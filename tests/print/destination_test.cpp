#include "print/print.h"

#include "support/harness.h"
#include "ui/state.h"

namespace {

using testing_support::ScreenTest;

using Destination = ScreenTest;

TEST_F(Destination, EnterTakesTheChoiceEscKeepsTheValue) {
  const struct {
    const char* keys;
    uint8_t start, want;
  } cases[] = {
      {"Enter", 4, 4},        // preselected: COM1 stays COM1
      {"Down Down Enter", 1, 3},
      {"Up Enter", 0, 7},     // wraps from NUL to FILE
      {"Down Esc", 6, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    keys(c.keys);
    uint8_t dest = c.start;
    ASSERT_FALSE(run([&] { print::PickDestination(53, 8, dest); }));
    EXPECT_EQ(dest, c.want);
  }
  keys("Enter");
  uint8_t dest = 7;
  ASSERT_FALSE(run([&] { print::PickDestination(53, 8, dest); }));
  EXPECT_TRUE(seen("Destination"));
  EXPECT_TRUE(seen("FILE"));
}

}  // namespace
