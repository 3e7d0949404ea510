#include <string>
#include <vector>

#include "base/settings.h"
#include "prom_fixture.h"

namespace {

using prom::READ_DEC;
using prom::WRITE_DEC;
using prom_test::PromTest;

struct RecordRun {
  std::vector<std::string> bodies;  // those with data
  int calls = 0;
};

// One output run as the file writers drive it.
RecordRun Records(uint16_t first, uint16_t last, bool compress, uint16_t cells = 32) {
  RecordRun r;
  prom::SetRecordRange(first, last, cells);
  bool lastTaken = false;
  do {
    std::string body;
    bool hasData = false;
    prom::NextRecord(compress, body, hasData, lastTaken);
    if (hasData) r.bodies.push_back(body);
    ++r.calls;
  } while (!lastTaken && r.calls < 5000);
  return r;
}

TEST_F(PromTest, RecordBodies) {
  const std::string zeros(64, '0');
  const struct {
    const char* name;
    const char* end;
    uint8_t width;
    const char* erased;
    const char* cells;  // written from cell 0 on
    uint16_t first, last;
    bool compress;
    std::vector<std::string> bodies;
    int calls;
  } cases[] = {
      {"plain", "1FFF", 2, "FF", "01020304", 0, 3, false, {"07000001020304EE"}, 1},
      {"six blanks end the record", "1FFF", 2, "FF", "01020304FFFFFFFFFFFF05", 0, 10, true,
       {"07000001020304EE", "04000A05EC"}, 2},
      {"six blanks kept without compression", "1FFF", 2, "FF", "01020304FFFFFFFFFFFF05", 0, 10, false,
       {"0E000001020304FFFFFFFFFFFF05E8"}, 1},
      {"five blanks inside are written", "1FFF", 2, "FF", "01FFFFFFFFFF02", 0, 6, true, {"0A000001FFFFFFFFFF02F7"}, 1},
      {"trailing blanks dropped", "1FFF", 2, "FF", "0102FFFF", 0, 3, true, {"0500000102F7"}, 1},
      {"leading blanks skipped", "1FFF", 2, "FF", "FFFF07", 0, 2, true, {"04000207F2"}, 1},
      {"all blank", "1FFF", 2, "FF", "", 0, 0x3F, true, {}, 1},
      {"another erased value", "1FFF", 2, "00", "FF", 0, 0x3F, true, {"040000FFFC"}, 2},
      {"32 cells a record", "1FFF", 2, "00", "", 0, 0x3F, false,
       {"230000" + zeros + "DC", "230020" + zeros + "BC"}, 2},
      {"4-bit cells", "00FF", 1, "FF", "5A", 0, 1, false, {"050000050AEB"}, 1},
      {"4-bit cells are never left out", "00FF", 1, "FF", "", 0, 3, true, {"0700000F0F0F0FBC"}, 1},
      {"256-cell image to its end", "00FF", 2, "FF", "", 0xFE, 0xFF, false, {"0500FEFFFFFE"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.end, c.width, c.erased);
    const std::string cells = c.cells;
    if (!cells.empty()) WRITE_DEC(0, cells, static_cast<int>(cells.size()));
    const RecordRun r = Records(c.first, c.last, c.compress);
    EXPECT_EQ(r.bodies, c.bodies);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(prom::state().RecordCursor, static_cast<uint16_t>(c.last + 1));
  }
}

TEST_F(PromTest, RecordRunWrapsAtTheTopOfA64KImage) {
  Make("FFFF", 2, "00");
  WRITE_DEC(0xFFFE, "1122", 4);
  const RecordRun r = Records(0xFFFE, 0xFFFF, false);
  EXPECT_EQ(r.bodies, std::vector<std::string>{"05FFFE1122CA"});
  EXPECT_EQ(prom::state().RecordCursor, 0);

  // The whole image, compressed: the two top cells are the only data.
  const RecordRun all = Records(0, 0xFFFF, true);
  EXPECT_EQ(all.bodies, std::vector<std::string>{"05FFFE1122CA"});
  EXPECT_EQ(all.calls, 1);
}

TEST_F(PromTest, RecordSizeIsAtMost32Cells) {
  Make("1FFF", 2, "00");
  EXPECT_EQ(Records(0, 0x3F, false, 0).bodies.size(), 64u);  // 0 is taken as 1
  EXPECT_EQ(Records(0, 0x3F, false, 100).bodies.size(), 2u);
  EXPECT_EQ(Records(0, 0x3F, false, 5).bodies.back(), "07003C00000000BC");
}

TEST_F(PromTest, RecordRunPastTheLimitEnds) {
  Make("00FF", 2);
  WRITE_DEC(0xFE, "1234", 4);
  keys("Enter BSpace");
  RecordRun r;
  continued([&] { r = Records(0xFE, 0x110, false); });
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(fatalValue(), "256");
}

TEST_F(PromTest, WriteSRecord) {
  base::settings().TraceOn = true;
  // 8-bit cells: a traced WRITE_DEC.
  Make("1FFF", 2);
  prom::Checksum(true);
  prom::WriteSRecord(0x10, "A1B2", 2);
  EXPECT_EQ(READ_DEC(0x10, 6), "A1B2FF");
  EXPECT_EQ(prom::state().TraceLine.str(), "A=0010,D=A1 B2;");
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_TRUE(prom::state().ChecksumText.empty());

  // 4-bit cells: each byte stored whole, untraced, Saved left alone.
  Make("00FF", 1);
  prom::state().TraceLine = "";
  prom::Checksum(true);
  prom::WriteSRecord(0, "050A5A", 3);
  EXPECT_EQ(raw(0), 5);
  EXPECT_EQ(raw(1), 10);
  EXPECT_EQ(raw(2), 0x5A);
  EXPECT_EQ(READ_DEC(0, 3), "5AA");
  EXPECT_TRUE(prom::state().TraceLine.empty());
  EXPECT_TRUE(prom::state().Saved);
  EXPECT_TRUE(prom::state().ChecksumText.empty());
}

TEST_F(PromTest, WriteSRecordFailures) {
  // 4-bit: a byte beyond the end is reported and the rest still tried.
  Make("00FF", 1);
  keys("Enter BSpace");
  continued([] { prom::WriteSRecord(0xFE, "010203", 3); });
  EXPECT_EQ(fatalModule(), "Module: HEXPROM:VARNING");
  EXPECT_EQ(fatalMessage().substr(0, 43), "Error message: Attempt to WRI S-REC outside");
  EXPECT_EQ(raw(0xFE), 1);
  EXPECT_EQ(raw(0xFF), 2);

  // Data shorter than its byte count: reported, nothing stored, for either width.
  for (const uint8_t width : {1, 2}) {
    SCOPED_TRACE(int(width));
    Make("00FF", width);
    keys("BSpace");
    continued([] { prom::WriteSRecord(0x10, "0102", 3); });
    EXPECT_EQ(fatalModule(), "Module: WRITE_DEC");
    EXPECT_EQ(fatalValue(), "6");
    EXPECT_EQ(raw(0x10), 0xFF);
  }
}

}  // namespace
