// A command's output as a terminal shows it: what progress drawn with CR and ESC [ K leaves.
#include "chip/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(TerminalLines, AsTheyStandOnATerminal) {
  const struct {
    const char* what;
    std::string output;
    Lines lines;
  } cases[] = {
      {"plain lines, the last without a line feed", "one\ntwo\nthree", {"one", "two", "three"}},
      {"CR LF ends a line as LF does", "one\r\ntwo\r\n", {"one", "two"}},
      {"minipro's progress: CR, ESC [ K, the final OK",
       "Writing Code...  0%\r\x1B[KWriting Code... 10%\r\x1B[KWriting Code... 99%\r\x1B[KWriting Code...  OK\n"
       "Reading Code...  0%\r\x1B[KReading Code...  OK\n",
       {"Writing Code...  OK", "Reading Code...  OK"}},
      {"a CR overwrites only what it writes again", "abcdef\rXY\n", {"XYcdef"}},
      {"ESC [ 0 K erases to the end", "abcdef\rab\x1B[0K\n", {"ab"}},
      {"ESC [ 1 K erases to the start, the cursor's cell too", "abcdef\b\b\x1B[1K\n", {"     f"}},
      {"ESC [ 2 K erases all; writing goes on where the cursor is", "abcdef\x1B[2KZ\n", {"      Z"}},
      {"backspace steps back, not past the start", "ab\b\b\bX\n", {"Xb"}},
      {"a tab to the next multiple of 8", "a\tb\n", {"a       b"}},
      {"colours and other CSI sequences are dropped", "\x1B[1;31mred\x1B[0m \x1B[2Aup\n", {"red up"}},
      {"OSC titles, charset selections and a bell are dropped",
       "\x1B]0;title\a\x1B(Bok\x07\x1B]2;t\x1B\\!\n", {"ok!"}},
      {"an unfinished sequence at the end shows nothing", "done\x1B[", {"done"}},
      {"UTF-8 counts as one cell per character", "åäö\r\xC3\x85\n", {"Åäö"}},
      {"trailing blanks are cut, blank lines kept as empty", "x   \n\n  \ny", {"x", "", "", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(chip::TerminalLines(c.output), c.lines);
  }
}

TEST(TerminalLines, ALineHoldsAtMostTheColumnsGiven) {
  EXPECT_EQ(chip::TerminalLines(std::string(300, 'x') + "\n", 200), Lines{std::string(200, 'x')});
  EXPECT_EQ(chip::TerminalLines("\t\t\tx", 20), Lines{std::string(19, ' ') + "x"});  // a tab stops at the margin
}

}  // namespace
