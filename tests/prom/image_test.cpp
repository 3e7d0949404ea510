#include <string>
#include <vector>

#include "base/settings.h"
#include "prom_fixture.h"
#include "ui/state.h"

namespace {

using prom::READ_DEC;
using prom::WRITE_DEC;
using prom_test::PromTest;

// Cells read for a new image are taken over only when there are as many as it has; else the
// image is made as ever and they are left as they were.
TEST_F(PromTest, MakePromTakesCellsOfTheRightCountOnly) {
  const std::vector<uint8_t> read(0x1000, 0x5A);
  struct {
    const char* end;
    bool taken;
  } cases[] = {{"0FFF", true}, {"1FFF", false}, {"07FF", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    prom::MAKE_PROM("00FF", 2, "FF", true);
    std::vector<uint8_t> take = read;
    EXPECT_EQ(prom::MAKE_PROM(c.end, 2, "FF", true, &take), c.taken);
    const prom::State& p = prom::state();
    ASSERT_EQ(p.cells.size(), std::size_t{prom::HTOD(c.end)} + 1);
    EXPECT_EQ(READ_DEC(0x0100, 2), c.taken ? "5A" : "FF");
    EXPECT_EQ(take.size(), c.taken ? 0x100u : 0x1000u);  // the old cells, or its own
    EXPECT_TRUE(p.ImageExists);
  }
}

TEST_F(PromTest, MakePromLayouts) {
  const struct {
    const char* end;
    uint8_t width;
    const char* erased;
    std::size_t storeCells;
    uint16_t promEnd;
    uint8_t lastPage;
    const char* firstRead;  // READ_DEC(0, 4)
  } cases[] = {
      {"1FFF", 2, "FF", 0x2000, 0x1FFF, 0x1F, "FFFF"},
      {"FFFF", 2, "00", 0x10000, 0xFFFF, 0xFF, "0000"},
      {"00FF", 1, "FF", 0x100, 0x00FF, 0x00, "FFFF"},  // 4-bit cells show the low digit
      {"00FF", 0, "A5", 0x100, 0x00FF, 0x00, "A5A5"},  // a width other than 1 means 8-bit cells
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    prom::MAKE_PROM(c.end, c.width, c.erased, true);
    const prom::State& s = prom::state();
    EXPECT_TRUE(s.ImageExists);
    EXPECT_EQ(s.cells.size(), c.storeCells);
    EXPECT_EQ(s.PromEnd, c.promEnd);
    EXPECT_EQ(s.LastPage, c.lastPage);
    EXPECT_EQ(base::settings().HexPrintEnd.str(), c.end);
    EXPECT_TRUE(s.ChecksumText.empty());
    EXPECT_EQ(READ_DEC(0, 4), c.firstRead);
  }
}

TEST_F(PromTest, TopCellsOfA64KImage) {
  Make("FFFF", 2, "00");
  EXPECT_EQ(READ_DEC(0xFFFE, 4), "0000");
  WRITE_DEC(0xFFFD, "A1B2C3", 6);
  EXPECT_EQ(READ_DEC(0xFFFD, 6), "A1B2C3");
  EXPECT_EQ(prom::state().cells[0xFFFE], 0xB2);
  EXPECT_EQ(prom::state().cells[0xFFFF], 0xC3);
  // A read running over the top wraps to cell 0.
  EXPECT_EQ(READ_DEC(0xFFFF, 4), "C300");

  // Below 64 K the same addresses are beyond the limit.
  Make("1FFF", 2);
  EXPECT_EQ(raw(0xFFFE), -1);
}

TEST_F(PromTest, ReadBeyondTheLimitWarnsAndReturnsWhatWasRead) {
  Make("1FFF", 2);
  EXPECT_EQ(READ_DEC(0, 16), std::string(16, 'F'));
  EXPECT_EQ(READ_DEC(0x1FFF, 2), "FF");
  std::string got = "x";
  keys("Enter BSpace");  // warning window, then continue past the report
  continued([&] { got = READ_DEC(0x1FFE, 6); });
  EXPECT_EQ(got, "FFFF");
  EXPECT_EQ(fatalModule(), "Module: HEXPROM:VARNING");
  EXPECT_EQ(fatalMessage().substr(0, 38), "Error message: Attempt to READ outside");
  EXPECT_EQ(fatalValue(), "8192");  // the address
}

TEST_F(PromTest, ReportEndsTheProgramUnlessContinued) {
  Make("00FF", 2);
  keys("Enter Enter");
  EXPECT_TRUE(run([] { READ_DEC(0x100, 2); }));
}

TEST_F(PromTest, WritesAndTraceLines) {
  const struct {
    uint8_t width;
    uint16_t address;
    const char* text;
    int count;
    std::vector<int> cells;  // from address on
    const char* trace;
  } cases[] = {
      {2, 0x10, "A1B2C3", 6, {0xA1, 0xB2, 0xC3, 0xFF}, "T;A=0010,D=A1 B2 C3;"},
      {2, 0x10, "A1", 2, {0xA1, 0xFF}, "T;A=0010,D=A1;"},
      {1, 0x00, "5A", 2, {5, 10, 0xFF}, "T;A=0000,D=5A;"},
      {1, 0xFE, "12", 2, {1, 2}, "T;A=00FE,D=12;"},
  };
  base::settings().TraceOn = true;
  base::settings().TracePrefix = "T;";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Make("00FF", c.width);
    WRITE_DEC(c.address, c.text, c.count);
    for (std::size_t i = 0; i < c.cells.size(); ++i) EXPECT_EQ(raw(static_cast<uint16_t>(c.address + i)), c.cells[i]);
    EXPECT_EQ(prom::state().TraceLine.str(), c.trace);
    EXPECT_FALSE(prom::state().Saved);
  }
}

TEST_F(PromTest, LongTraceLineIsCutTo80) {
  Make("1FFF", 2);
  base::settings().TraceOn = true;
  base::settings().TracePrefix = "PREFIX:";
  const std::string digits(80, '0');  // cut to 72 digits, 36 cells
  WRITE_DEC(0, digits, 72);
  const std::string line = prom::state().TraceLine.str();
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(line.substr(0, 20), "PREFIX:A=0000,D=00 0");
  EXPECT_EQ(READ_DEC(0x22, 6), "0000FF");
}

TEST_F(PromTest, TraceLineShowsOnTheStatusLineAndGoesToTheOutput) {
  Make("1FFF", 2);
  ui::state().hooks.traceLine = [] { return prom::state().TraceLine.str(); };  // as at start-up
  std::vector<std::string> sent;
  bool accept = true;
  prom::state().TraceOutput = [&](std::string_view line) {
    sent.emplace_back(line);
    return accept;
  };
  WRITE_DEC(0, "11", 2);  // tracing off: nothing built, nothing sent
  EXPECT_TRUE(sent.empty());
  base::settings().TraceOn = true;
  WRITE_DEC(0x20, "2233", 4);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "A=0020,D=22 33;");
  EXPECT_EQ(row(25).substr(0, 23), " Trace: A=0020,D=22 33;");

  // A failing output drops the write.
  prom::state().Saved = true;
  accept = false;
  WRITE_DEC(0x30, "44", 2);
  EXPECT_EQ(sent.back(), "A=0030,D=44;");
  EXPECT_EQ(raw(0x30), 0xFF);
  EXPECT_TRUE(prom::state().Saved);
}

TEST_F(PromTest, BadWritesAreReportedAndWriteNothing) {
  const struct {
    const char* text;
    int count;
    const char* module;
    const char* message;
    const char* value;
  } cases[] = {
      {"A1B", 3, "WRITE_DEC", "ODD", "3"},
      {"A1", 4, "WRITE_DEC", "A=0010 D=A1", "4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Make("1FFF", 2);
    base::settings().TraceOn = true;
    keys("BSpace");
    continued([&] { WRITE_DEC(0x10, c.text, c.count); });
    EXPECT_EQ(fatalModule(), std::string("Module: ") + c.module);
    EXPECT_EQ(fatalMessage(), std::string("Error message: ") + c.message);
    EXPECT_EQ(fatalValue(), c.value);
    // Traced before the checks, but no cell written and still saved.
    EXPECT_EQ(prom::state().TraceLine.str().substr(0, 9), "A=0010,D=");
    EXPECT_EQ(READ_DEC(0x10, 4), "FFFF");
    EXPECT_TRUE(prom::state().Saved);
  }
}

TEST_F(PromTest, CountZeroIsTracedAndWritesNothing) {
  Make("1FFF", 2);
  base::settings().TraceOn = true;
  WRITE_DEC(0x40, "", 0);
  EXPECT_EQ(prom::state().TraceLine.str(), "A=0040,D=;");
  EXPECT_TRUE(prom::state().Saved);
}

TEST_F(PromTest, WriteAcrossTheLimitKeepsWhatWasWrittenAndMarksIt) {
  Make("1FFF", 2);
  prom::Checksum(true);
  keys("Enter BSpace");
  continued([] { WRITE_DEC(0x1FFE, "112233", 6); });
  EXPECT_EQ(fatalMessage().substr(0, 39), "Error message: Attempt to WRITE outside");
  EXPECT_EQ(fatalValue(), "8192");
  EXPECT_EQ(READ_DEC(0x1FFE, 4), "1122");
  // The image did change, so it is unsaved and its checksum stale.
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_TRUE(prom::state().ChecksumText.empty());

  // Entirely beyond: nothing changes.
  Make("1FFF", 2);
  keys("Enter BSpace");
  continued([] { WRITE_DEC(0x2000, "11", 2); });
  EXPECT_TRUE(prom::state().Saved);
}

TEST_F(PromTest, OddReadCountIsReported) {
  Make("1FFF", 2);
  std::string got;
  keys("BSpace");
  continued([&] { got = READ_DEC(0, 3); });
  EXPECT_EQ(fatalModule(), "Module: READ_DEC");
  EXPECT_EQ(fatalMessage(), "Error message: ODD");
  EXPECT_EQ(fatalValue(), "3");
  EXPECT_EQ(got, "FFFF");
}

TEST_F(PromTest, HexTextToNumber) {
  const struct {
    const char* text;
    uint16_t value;
    int reports;  // non-hex characters, each reported and counted as 0
  } cases[] = {
      {"", 0, 0},         {"1FFF", 0x1FFF, 0}, {"12345", 0x1234, 0}, {"FFFF", 0xFFFF, 0},
      {"1f00", 0x1000, 1}, {"G", 0, 1},          {"a1b", 0x010, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (int i = 0; i < c.reports; ++i) keys("BSpace");
    uint16_t got = 1;
    continued([&] { got = prom::HTOD(c.text); });
    EXPECT_EQ(got, c.value);
  }
  keys("BSpace");
  continued([] { EXPECT_EQ(prom::HexDigit('f'), 0); });
  EXPECT_EQ(fatalModule(), "Module: HTOD");
  EXPECT_EQ(fatalMessage(), "Error message: Ej hextecken f");
  EXPECT_EQ(fatalValue(), "102");
}

TEST_F(PromTest, ReadAtAndWriteAtAddTheOffset) {
  Make("1FFF", 2);
  prom::WriteAt("1E00", 0x10, "ABCD", 4);
  EXPECT_EQ(READ_DEC(0x1E10, 4), "ABCD");
  EXPECT_EQ(prom::ReadAt("1E0F", 1, 4), "ABCD");
}

TEST_F(PromTest, CopyCellsHandlesOverlapBothWays) {
  const struct {
    uint16_t source, destination, count;
    const char* after;  // cells 0x100..0x105
  } cases[] = {
      {0x100, 0x101, 4, "0101020304FF"},  // up: copied from the top down
      {0x101, 0x100, 4, "0203040505FF"},  // down: from the bottom up
      {0x100, 0x100, 4, "0102030405FF"},
      {0x100, 0x101, 0, "0102030405FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    Make("1FFF", 2);
    WRITE_DEC(0x100, "0102030405", 10);
    prom::state().Saved = true;
    prom::CopyCells(c.source, c.destination, c.count);
    EXPECT_EQ(READ_DEC(0x100, 12), c.after);
    EXPECT_EQ(prom::state().Saved, c.count == 0);
  }
}

TEST_F(PromTest, CopyCellsOnFourBitCellsAndStopsAtTheLimit) {
  Make("00FF", 1);
  WRITE_DEC(0, "1234", 4);
  prom::CopyCells(0, 2, 4);
  EXPECT_EQ(READ_DEC(0, 8), "121234FF");

  // Copied from the top down, so the first cell beyond the image stops it before any write.
  keys("Enter BSpace");
  continued([] { prom::CopyCells(0, 0xFE, 4); });
  EXPECT_EQ(READ_DEC(0xFE, 2), "FF");
  EXPECT_EQ(fatalValue(), "257");
}

TEST_F(PromTest, FillCells) {
  const struct {
    const char* end;
    uint8_t width;
    const char* start;
    const char* stop;
    const char* value;
    const char* after;  // READ_DEC(0x0E, 8 cells)
  } cases[] = {
      {"1FFF", 2, "0010", "000F", "00", "FFFFFFFFFFFFFFFF"},  // end before start: nothing
      {"1FFF", 2, "0010", "0011", "00", "FFFF0000FFFFFFFF"},
      {"1FFF", 2, "0010", "0010", "5", "FFFF05FFFFFFFFFF"},   // one digit means 05
      {"00FF", 1, "0010", "0012", "0A", "FFAAAFFF"},          // one cell per address
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "-" + c.stop + "=" + c.value);
    Make(c.end, c.width);
    prom::FillCells(c.start, c.stop, c.value);
    EXPECT_EQ(READ_DEC(0x0E, 8 * c.width), c.after);
  }
  EXPECT_TRUE(screenHas("Vänta..."));
}

TEST_F(PromTest, FillCellsToTheTopOfAFourBitImageStaysInside) {
  Make("00FF", 1, "0");
  prom::FillCells("0000", "00FF", "F");
  EXPECT_EQ(READ_DEC(0xFC, 4), "FFFF");
  EXPECT_EQ(raw(0x100), -1);

  keys("Enter BSpace");  // past the end: one warning and the fill stops
  continued([] { prom::FillCells("00FE", "0110", "00"); });
  EXPECT_EQ(READ_DEC(0xFC, 4), "FF00");
}

// A fill over the two top cells of a 64 K image reaches them; with the trace on, every cell of a
// fill is written (and traced) on its own.
TEST_F(PromTest, FillCellsOfA64KImageAndUnderTheTrace) {
  Make("FFFF", 2, "00");
  prom::FillCells("FFF0", "FFFF", "A5");
  EXPECT_EQ(READ_DEC(0xFFEE, 8), "0000A5A5");
  EXPECT_EQ(READ_DEC(0xFFFC, 8), "A5A5A5A5");
  EXPECT_FALSE(prom::state().Saved);

  Make("00FF", 1, "F");
  std::vector<std::string> sent;
  prom::state().TraceOutput = [&](std::string_view line) {
    sent.emplace_back(line);
    return true;
  };
  base::settings().TraceOn = true;
  prom::FillCells("0010", "0012", "3");
  base::settings().TraceOn = false;
  EXPECT_EQ(sent, (std::vector<std::string>{"A=0010,D=3;", "A=0011,D=3;", "A=0012,D=3;"}));
  EXPECT_EQ(READ_DEC(0x0F, 5), "F333F");
}

// A cell text that is no hex is reported as HTOD reports it, and the cell gets what HTOD makes
// of it.
TEST_F(PromTest, WriteOfATextThatIsNoHex) {
  Make("1FFF", 2);
  keys("BSpace");
  continued([] { WRITE_DEC(0x10, "A1G2", 4); });
  EXPECT_EQ(fatalMessage(), "Error message: Ej hextecken G");
  EXPECT_EQ(READ_DEC(0x10, 4), "A102");
  keys("BSpace BSpace");
  continued([] { WRITE_DEC(0x10, "ab", 2); });
  EXPECT_EQ(READ_DEC(0x10, 2), "00");
}

TEST_F(PromTest, HexRowAndCellChars) {
  Make("1FFF", 2);
  WRITE_DEC(0x20, "410DFF7B7D5C07", 14);
  EXPECT_EQ(prom::HexRow("0020"), " 41 0D FF 7B 7D 5C 07 FF FF FF FF FF FF FF FF FF");
  EXPECT_EQ(prom::CellChars(0x20, 3, false), "A. ");
  EXPECT_EQ(prom::CellChars(0x23, 4, false), "{}\\.");
  EXPECT_EQ(prom::CellChars(0x23, 3, true), "äåÖ"_cp);
  EXPECT_EQ(prom::CellChars(0x20, 40, false).size(), 16u);

  Make("00FF", 1);
  WRITE_DEC(0, "5A", 2);
  const std::string row = prom::HexRow("0000");
  EXPECT_EQ(row.size(), 48u);
  EXPECT_EQ(row.substr(0, 9), "  5  A  F");

  keys("Enter BSpace");  // a row cut short at the limit is still 48 columns
  continued([] { EXPECT_EQ(prom::HexRow("00F8"), "  F  F  F  F  F  F  F  F" + std::string(24, ' ')); });
}

TEST_F(PromTest, NationalSwapBothWays) {
  EXPECT_EQ(prom::NationalSwap("}{|][\\ab", true), "åäöÅÄÖab"_cp);
  EXPECT_EQ(prom::NationalSwap("åäöÅÄÖab"_cp, false), "}{|][\\ab");
  EXPECT_EQ(prom::NationalSwap("åäö"_cp, true), "åäö"_cp);
}

TEST_F(PromTest, ImageBeforeCreationIsBeyondEveryAddress) {
  std::string got = "x";
  keys("Enter BSpace");
  continued([&] { got = READ_DEC(0, 2); });
  EXPECT_EQ(got, "");
}

}  // namespace
