// The engine's texts and tables, the screen preview, Esc during a job and the copy count.
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "base/settings.h"
#include "platform/files.h"
#include "terminal/screen.h"
#include "print/print.h"
#include "print/print_support.h"
#include "support/harness.h"
#include "base/format.h"

namespace {

using testing_support::K;
using testing_support::PrintTest;

std::string HexBytes(std::string_view s) {
  std::string out;
  for (char c : s) out += (out.empty() ? "" : " ") + base::Hex2(static_cast<uint8_t>(c));
  return out;
}

TEST(PrintTexts, DecodeEscapes) {
  const struct {
    const char* typed;
    const char* bytes;  // hex
  } cases[] = {
      {"\\027E", "1B 45"},
      {"  \\027E  ", "1B 45"},            // blanks trimmed at both ends
      {"\\27E", "00"},                    // three characters taken, "27E" is no number
      {"A\\27", "41 1B"},                 // at the end fewer are left: they still count
      {"\\0271\\012", "1B 31 0C"},
      {"\\999", "E7"},                    // kept in a byte
      {"\\", "00"},
      {"", ""},
      {"x\\abcy", "78 00 79"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(HexBytes(print::DecodeEscapes(c.typed)), c.bytes);
  }
  // Cut to 40 bytes.
  std::string many;
  for (int i = 0; i < 20; ++i) many += "\\065\\066";
  EXPECT_EQ(print::DecodeEscapes(many).size(), 40u);
}

TEST(PrintTexts, ControlTableOfTheThreePrinterTypes) {
  // The 13 entries, joined with "|", as hex.
  const char* want[3] = {
      "0C|0D 0A|||||||||||",
      "0C|0D 0A|1B 45|1B 46|1B 57 01|1B 57 00|1B 4D|1B 50|1B 0F|12|1B 33 11 1B 53 01|1B 33 24 1B 54|1B 40",
      "0C|0D 0A|1B 28 73 33 42|1B 28 73 30 42|"
      "1B 28 38 55 1B 28 73 31 70 31 34 76 73 33 62 34 54|"
      "1B 28 31 30 55 1B 28 73 70 31 30 68 31 32 76 73 62 33 54|"
      "1B 26 6B 34 53|1B 26 6B 30 53|1B 26 6B 32 53|1B 26 6B 30 53|1B 26 6C 35 43|1B 26 6C 36 44|1B 45",
  };
  for (int type = 0; type < 3; ++type) {
    std::string joined;
    for (int e = 0; e < print::kControlEntries; ++e)
      joined += (e > 0 ? "|" : "") + HexBytes(print::ControlTable[type][e]);
    EXPECT_EQ(joined, want[type]) << "printer type " << type;
  }
  EXPECT_EQ(print::ControlTable[2][print::kLargeOn].size(), 17u);
}

TEST(PrintTexts, SeparatorFollowsTheCharacterSet) {
  auto& set = base::settings();
  const char want[3] = {'\xC4', '-', '\xF6'};
  for (uint8_t cs = 0; cs < 3; ++cs) {
    set.Charset = cs;
    EXPECT_EQ(print::SeparatorLine(5), std::string(5, want[cs]));
  }
  EXPECT_EQ(print::SeparatorLine(200).size(), 80u);
  set = {};
}

TEST(PrintTexts, ShortComment) {
  EXPECT_EQ(print::ShortComment("Bas, kanalplan"), "Bas");
  EXPECT_EQ(print::ShortComment(",Bas"), ",Bas");
  EXPECT_EQ(print::ShortComment("Utan komma men alldeles för lång"), "Utan komma men alldele");
}

using Engine = PrintTest;

TEST_F(Engine, ACopyCountOfZeroPrintsNothing) {
  BuildPlan(3);
  auto& set = base::settings();
  set.Copies = 0;
  set.PrintDest = print::kFile;
  // No name dialog, no job: the runs need no key.
  ASSERT_FALSE(run(print::PrintChannelPlan));
  ASSERT_FALSE(run([] { print::PrintLabel(false); }));
  print::state().hooks.markedFiles = [] { return std::vector<std::string>{"C:\\BASE12.R40"}; };
  ASSERT_FALSE(run([] { print::PrintBatch(true); }));
  EXPECT_FALSE(seen("Filnamn"));
  EXPECT_TRUE(get("BASE12.TXT").empty());
}

TEST_F(Engine, TheDryRunCountsPagesOnTheNullDevice) {
  BuildPlan(99);
  auto& set = base::settings();
  set.PageLength = 20;
  set.PrintDest = print::kNul;
  ASSERT_FALSE(run(print::PrintChannelPlan));
  EXPECT_EQ(print::state().PageTotal, 4);
  EXPECT_TRUE(seen("Destination: NUL"));
  EXPECT_EQ(set.PrintDest, print::kNul);
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(Engine, ProgressWindowDuringAJob) {
  base::settings().PrintDest = print::kNul;
  base::settings().Copies = 3;
  ASSERT_FALSE(run([] {
    print::BeginPrint();
    print::NextCopy();
    print::PageHeader();
    print::PrintLine("x");
  }));
  expectGolden("print_progress");
  print::EndPrint();
}

TEST_F(Engine, TheScreenPreviewUsesTheSmallFont) {
  BuildPlan(2);
  host.setSmallFontRows(43);
  auto& set = base::settings();
  set.PrintDest = print::kCon;
  set.PrinterType = print::kHpLaser;
  ASSERT_FALSE(run(print::PrintChannelPlan));
  // Page number, line number and the bar before each line; no printer codes on the screen.
  EXPECT_TRUE(seen(" 1   1 │Morrenlund"));
  EXPECT_TRUE(seen(" 1  11 │Radiotyp: R44  VR412-15B"));
  EXPECT_TRUE(seen(" 1  20 │02  146.0125 150.6250 │"));
  EXPECT_TRUE(seen(" 1  64 │                                     └─"));
  EXPECT_FALSE(seen("←"));
  bool tall = false;
  for (const auto& f : host.frames()) tall = tall || std::count(f.begin(), f.end(), '\n') == 43;
  EXPECT_TRUE(tall) << "the preview had 43 rows";
  EXPECT_EQ(terminal::screen().rows, 25);  // back to the normal screen
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

// A job whose output can be compared when it is interrupted: 20 counted lines.
void Lines() {
  print::BeginPrint();
  print::NextCopy();
  for (int i = 1; i <= 20; ++i) print::PrintLine("line " + std::to_string(i));
  print::EjectAndReset();
  print::EndPrint();
}

TEST_F(Engine, EscThenEnterContinuesWithoutALostLine) {
  base::settings().PrinterType = print::kEpson;
  const std::string whole = printToFile(Lines);
  std::filesystem::remove(root / "BASE12.TXT");
  testing_support::PollHost polls(host);
  platform::SetHost(&polls);
  polls.pressAfterPolls(15, {K("Esc"), K("Enter")});
  const std::string resumed = printToFile(Lines);
  EXPECT_TRUE(seen("FEL VID UTSKRIFT!"));
  EXPECT_EQ(resumed, whole);
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(Engine, EscTwiceCancelsAndClosesTheDestination) {
  base::settings().PrinterType = print::kEpson;
  const std::string whole = printToFile(Lines);
  ASSERT_EQ(whole.substr(whole.size() - 3), "\x0C\x1B@");
  std::filesystem::remove(root / "BASE12.TXT");
  testing_support::PollHost polls(host);
  platform::SetHost(&polls);
  polls.pressAfterPolls(15, {K("Esc"), K("Esc")});
  const std::string cut = printToFile(Lines);
  EXPECT_TRUE(seen("FEL VID UTSKRIFT!"));
  ASSERT_LT(cut.size(), whole.size());
  EXPECT_EQ(whole.substr(0, cut.size()), cut);
  EXPECT_EQ(cut.find('\x0C'), std::string::npos) << "no form feed or reset after the cancel";
  EXPECT_TRUE(print::state().PrintAbort);
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

// A printout to FILE meets a full disk (a file size limit stands in for it) at the line that does
// not fit: the print error window offers to go on once there is room, or to cancel, which leaves
// no partial printout and an older one as it was.
TEST_F(Engine, AFullDiskStopsAFilePrintoutAtTheLineThatDoesNotFit) {
  base::settings().PrinterType = print::kEpson;
  const std::string whole = printToFile(Lines);
  ASSERT_GT(whole.size(), 100u);
  signal(SIGXFSZ, SIG_IGN);  // as the program has it: the write fails instead
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (const char* answer : {"Esc", "Enter"}) {
    SCOPED_TRACE(answer);
    put("BASE12.TXT", "OLD\r\n");
    const bool goOn = std::string(answer) == "Enter";
    rlimit small = saved;
    small.rlim_cur = whole.size() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing_support::PollHost polls(host);
    // Room again once the window is up.
    bool windowUp = false;
    polls.onFlush = [&](const terminal::Screen& shown) {
      if (terminal::Dump(shown, false).find("FEL VID UTSKRIFT!") == std::string::npos) return;
      windowUp = true;
      setrlimit(RLIMIT_FSIZE, &saved);
    };
    platform::SetHost(&polls);
    base::settings().PrintDest = print::kFile;
    answers(std::string("Enter Enter ") + answer);  // the name, overwriting, the error window
    EXPECT_FALSE(run(Lines));
    platform::SetHost(&host);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(windowUp);
    EXPECT_EQ(get("BASE12.TXT"), goOn ? whole : "OLD\r\n");
    EXPECT_EQ(print::state().PrintAbort, !goOn);
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(platform::OpenFileCount(), 0);
    print::state().PrintAbort = false;
  }
  signal(SIGXFSZ, SIG_DFL);
}

TEST_F(Engine, ErrorWindow) {
  base::settings().PrintDest = print::kLpt2;  // no device behind it
  pause(1);
  keys("Esc");
  ASSERT_FALSE(run([] {
    print::BeginPrint();
    EXPECT_TRUE(print::state().PrintAbort);
  }));
  terminal::screen() = host.shown();
  expectGolden("print_error_window");
  print::EndPrint();
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

}  // namespace
