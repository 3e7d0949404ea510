#include "platform/host.h"
#include "terminal/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace {

using namespace platform;
using namespace terminal;

TEST(SourceDateEpoch, OnlyValuesThatGiveADate) {
  struct Case {
    const char* value;
    bool date;
    int year, month, day;
  } cases[] = {
      {"0", true, 1970, 1, 1},
      {"1798000000", true, 2026, 12, 23},
      {"-1", true, 1969, 12, 31},
      {"253402300799", true, 9999, 12, 31},  // the last second a four-digit year holds
      {"253402300800", false, 0, 0, 0},
      {"-62135596801", false, 0, 0, 0},  // the day before year 1
      {"99999999999999999999", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"-", false, 0, 0, 0},
      {"+5", false, 0, 0, 0},
      {" 5", false, 0, 0, 0},
      {"12a", false, 0, 0, 0},
      {"1.5", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto d = EpochDate(c.value);
    ASSERT_EQ(d.has_value(), c.date);
    if (!d) continue;
    EXPECT_EQ(d->year, c.year);
    EXPECT_EQ(d->month, c.month);
    EXPECT_EQ(d->day, c.day);
  }

  // A value that was let through anyway (a test's environment) never becomes the date.
  state() = {};
  state().env["SOURCE_DATE_EPOCH"] = "99999999999999";
  EXPECT_GE(Today().year, 2024);
  EXPECT_LE(Today().year, 9999);
  state() = {};
}

TEST(ProcessContext, HostNamesBecomeCodePage437) {
  state() = {};
  std::string velkC = "VELK_C=/srv/prom/Mappen f\xC3\xB6r \xC3\xA5r 1996";  // UTF-8 ö å
  std::string velk = "VELK=/etc/r\xC3\xA4ttelser";
  std::string lpt = "VELK_LPT1=|lp -d kontor-\xC3\xB6st";
  std::string sde = "SOURCE_DATE_EPOCH=1798000000";
  std::string home = "HOME=/home/\xC3\xB6";
  std::string other = "USER=\xC3\xB6";
  char* envp[] = {velkC.data(), velk.data(), lpt.data(), sde.data(), home.data(), other.data(), nullptr};
  StartProblems p = TakeProcessContext({"/home/tekniker/prom/\xC3\xA5\xC3\xA4\xC3\xB6.R40"}, envp);
  EXPECT_EQ(p.error, "");
  EXPECT_TRUE(p.warnings.empty());
  EXPECT_EQ(state().args, (std::vector<std::string>{"/home/tekniker/prom/\x86\x84\x94.R40"}));
  EXPECT_EQ(GetEnv("VELK_C"), "/srv/prom/Mappen f\x94r \x86r 1996");
  EXPECT_EQ(GetEnv("VELK"), "/etc/r\x84ttelser");
  // Only the host reads device targets: they stay as they came. Variables the program never
  // reads are not taken over.
  EXPECT_EQ(GetEnv("VELK_LPT1"), "|lp -d kontor-\xC3\xB6st");
  EXPECT_EQ(GetEnv("USER"), std::nullopt);
  EXPECT_EQ(GetEnv("HOME"), "/home/\x94");  // a folder of the setup folder's
  EXPECT_EQ(GetEnv("SOURCE_DATE_EPOCH"), "1798000000");
  // The drive's host folder is the name the host gave.
  EXPECT_EQ(DriveFolder('C'), "/srv/prom/Mappen f\xC3\xB6r \xC3\xA5r 1996");
  // A three-letter extension in Swedish letters counts as three characters.
  p = TakeProcessContext({"\xC3\xA5\xC3\xA4\xC3\xB6"}, envp);
  EXPECT_EQ(state().args, (std::vector<std::string>{"\x86\x84\x94"}));
  state() = {};
}

TEST(ProcessContext, NamesCodePage437CannotHoldAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string env;
    std::string error;
  } cases[] = {
      {{"\xE6\x97\xA5\xE6\x9C\xAC.R40"}, "",
       "\"\xE6\x97\xA5\xE6\x9C\xAC.R40\": the name holds characters that code page 437 cannot hold"},
      {{"latin1-\xE5.R40"}, "", "\"latin1-\xE5.R40\": the name holds characters that code page 437 cannot hold"},
      {{"tab\there"}, "", "\"tab\there\": the name holds characters that code page 437 cannot hold"},
      {{}, "VELK_D=/srv/\xE2\x82\xAC",
       "VELK_D=/srv/\xE2\x82\xAC: the name holds characters that code page 437 cannot hold"},
      {{}, "VELK=/srv/\xC0\x81", "VELK=/srv/\xC0\x81: the name holds characters that code page 437 cannot hold"},
      {{}, "VELK_LPT2=/dev/\xE2\x82\xAC", ""},  // a device target is not a name of the program
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.error);
    state() = {};
    std::string e = c.env;
    char* envp[] = {e.empty() ? nullptr : e.data(), nullptr};
    StartProblems p = TakeProcessContext(c.args, envp);
    EXPECT_EQ(p.error, c.error);
  }
  state() = {};
}

TEST(ProcessContext, ADateEpochThatIsNoDateIsDroppedWithAWarning) {
  for (std::string value : {"99999999999999", "yesterday", ""}) {
    SCOPED_TRACE(value);
    state() = {};
    std::string e = "SOURCE_DATE_EPOCH=" + value;
    char* envp[] = {e.data(), nullptr};
    StartProblems p = TakeProcessContext({}, envp);
    EXPECT_EQ(p.error, "");
    EXPECT_FALSE(GetEnv("SOURCE_DATE_EPOCH").has_value());
    if (value.empty()) {
      EXPECT_TRUE(p.warnings.empty());  // an empty value means unset
    } else {
      EXPECT_EQ(p.warnings,
                (std::vector<std::string>{"SOURCE_DATE_EPOCH=" + value +
                                          " is not a date; the system clock is used"}));
    }
  }
  state() = {};
}

TEST(HeadlessHost, PeekLeavesTheKeyWaiting) {
  terminal::HeadlessHost h;
  EXPECT_EQ(h.peekKey(), std::nullopt);
  h.pause(10);  // time without keys first: nothing waits yet
  h.push({'a', 0x1E});
  EXPECT_EQ(h.peekKey(), std::nullopt);
  h.delay(10);
  EXPECT_EQ(h.peekKey(), (platform::Key{'a', 0x1E}));
  EXPECT_EQ(h.peekKey(), (platform::Key{'a', 0x1E}));
  EXPECT_EQ(h.pending(), 1u);
  EXPECT_EQ(h.readKey(0), (platform::Key{'a', 0x1E}));
  EXPECT_EQ(h.peekKey(), std::nullopt);
}

}  // namespace
