#include "plan/plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "prom/prom.h"
#include "radio/radio.h"
#include "support/harness.h"

namespace {

using core::RX;
using core::TX;

class PlanTest : public testing_support::ScreenTest {
 protected:
  // An empty image of radio type row type whose default spacing is code.
  void image(int type, int spacing) {
    core::InitRadioTypes();
    prom::WRITE_DEC(core::kRadioTypeCell, base::Hex2(static_cast<uint8_t>(type)), 2);
    prom::WRITE_DEC(core::kDefaultSpacingCell, base::Hex2(static_cast<uint8_t>(spacing)), 2);
    core::ReadTypeAndSpacing();
  }
  static std::string record(int number, core::Direction d) {
    core::radio().CurrentBank = static_cast<uint8_t>(number / 100);
    const std::string r = prom::READ_DEC(core::ChannelAddress(number % 100, d), 16);
    core::radio().CurrentBank = 0;
    return r;
  }
  static std::string banks() { return prom::READ_DEC(0x0000, 2 * 0x0630) + prom::READ_DEC(0x0800, 2 * 0x0630); }
  plan::Plan read(const std::string& csv) {
    return plan::Read(csv, core::radio().CurrentRadioType, core::radio().DefaultSpacing);
  }
};

// Every channel of both banks in use, with each spacing, simplex and split: written, then read
// into an empty image of the same radio type, the records come back byte for byte.
TEST_F(PlanTest, AFullPlanComesBackByteForByte) {
  image(4, 3);
  for (int number : {1, 101}) {
    core::radio().CurrentBank = static_cast<uint8_t>(number / 100);
    for (int ch = 1; ch <= 99; ++ch) {
      const auto code = static_cast<uint8_t>(1 + (ch + number) % 5);
      const int64_t tx = 150'000'000 + (ch * 37 + number) % 400 * core::StepHertz(code);
      const int64_t rx = ch % 3 == 0 ? tx : ch % 3 == 1 ? tx - 4'600'000 : tx + 3 * core::StepHertz(code);
      core::EncodeHertz(ch, RX, rx, code);
      core::EncodeHertz(ch, TX, tx, code);
    }
  }
  core::radio().CurrentBank = 0;
  const std::string want = banks();
  const std::string csv = plan::Write();
  EXPECT_EQ(csv.substr(0, plan::kHeader.size() + 2), std::string(plan::kHeader) + "\r\n");
  EXPECT_NE(csv.find("\r\n199,,"), std::string::npos);

  image(4, 5);
  const plan::Plan p = read(csv);
  ASSERT_TRUE(p.ok()) << plan::ProblemText(p.bad.front());
  EXPECT_EQ(p.rows.size(), 198u);
  EXPECT_EQ(plan::Apply(p, false).coded, 198);
  EXPECT_EQ(banks(), want);
  EXPECT_EQ(plan::Write(), csv);
}

// The rows of a written plan, as the mobiles see the base.
TEST_F(PlanTest, RowsAreSeenFromTheMobiles) {
  image(4, 3);
  core::EncodeHertz(5, RX, 146'012'500, 3);
  core::EncodeHertz(5, TX, 146'012'500, 3);
  core::EncodeHertz(6, RX, 150'000'000, 1);
  core::EncodeHertz(6, TX, 155'000'000, 1);
  core::EncodeHertz(7, TX, 160'000'000, 4);  // RX record erased
  const std::string tail = ",,88.5,88.5,023,NN,023,Tone->Tone,";
  EXPECT_EQ(plan::Write(), std::string(plan::kHeader) + "\r\n" +
                               "5,,146.012500,,0.000000" + tail + "NFM,12.50,,,,,,,\r\n" +
                               "6,,155.000000,split,150.000000" + tail + "FM,25.00,,,,,,,\r\n" +
                               "7,,160.000000,off,0.000000" + tail + "NFM,10.00,,,RX record empty,,,,\r\n");
}

// A repeater fleet written by hand as such files are shared: a byte-order mark, columns in
// another order, quoted fields, + and - offsets, an empty TStep. The records were worked out
// on paper from the synthesizer counts.
TEST_F(PlanTest, AHandWrittenFleetCodesTheRecordsWorkedOut) {
  image(4, 3);  // 144-174 MHz, 12.5 kHz
  core::EncodeHertz(10, RX, 170'000'000, 1);
  core::EncodeHertz(10, TX, 170'000'000, 1);
  const std::string csv =
      "\xEF\xBB\xBF" "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,Mode,TStep,Comment,Extra\r\n"
      "1,\"Kanal, ett\",146.012500,,0.000000,,88.5,88.5,NFM,12.50,,x\r\n"
      "2,RPT,146.0125,+,0.600000,Tone,88.5,88.5,NFM,12.5,\"\"\"quoted\"\"\",\r\n"
      "105,Fjärran,147.000000,-,0.600000,,88.5,88.5,FM,25.00,,\n"
      "\r\n"
      "3,SPLIT,150.000000,split,155.000000,,88.5,88.5,NFM,,,\r\n"
      "4,OFF,151.000000,off,0.000000,,88.5,88.5,NFM,12.50,TX record empty,\r\n";
  const plan::Plan p = read(csv);
  ASSERT_TRUE(p.ok()) << plan::ProblemText(p.bad.front());
  ASSERT_EQ(p.notes.size(), 1u);
  EXPECT_EQ(plan::ProblemText(p.notes[0]), "line 7: channel 4 skipped (Duplex off)");
  EXPECT_EQ(plan::Apply(p, false).coded, 4);
  struct {
    int number;
    const char *tx, *rx;
  } want[] = {
      {1, "0102060B00080700", "01020B0900080700"},    // 146.0125 simplex
      {2, "0102060B00080700", "01010C0900080700"},    // receives 146.6125
      {105, "08030B05000C0300", "00000E04000C0300"},  // 147.000, receives 146.400
      {3, "00020B0B00080700", "0003060A00080700"},    // the file's 12.5 kHz; receives 155.000
      {4, "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF"},    // skipped
      {10, "00010A06000C0300", "00030C05000C0300"},  // left alone
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.number);
    EXPECT_EQ(record(w.number, TX), w.tx);
    EXPECT_EQ(record(w.number, RX), w.rx);
  }
  // Asked to, the channels the plan does not name are erased; a skipped row names its channel.
  EXPECT_EQ(plan::Apply(p, true).erased, 1);
  EXPECT_EQ(record(10, RX), std::string(16, 'F'));
  EXPECT_EQ(record(1, TX), "0102060B00080700");
}

TEST_F(PlanTest, BadRowsAreListedAndNothingIsCoded) {
  const std::string head = "Location,Frequency,Duplex,Offset,TStep\r\n";
  struct {
    const char* what;
    std::string rows;
    std::string want;  // the first problem
  } cases[] = {
      {"off the grid", "1,146.013,,,12.5\r\n",
       "line 2: TX 146.013000 MHz is not on the 12.5 kHz grid; the nearest is 146.012500 MHz"},
      {"off the grid by less than a hertz", "1,146.0125001,,,12.5\r\n",
       "line 2: TX 146.0125001 MHz is not on the 12.5 kHz grid; the nearest is 146.012500 MHz"},
      {"outside the band", "1,180.000000,,,25\r\n",
       "line 2: TX 180.000000 MHz is outside the band 144 - 174 MHz of VR412-15B"},
      {"an offset leaving the band", "1,144.000000,-,0.6,25\r\n",
       "line 2: RX 143.400000 MHz is outside the band 144 - 174 MHz of VR412-15B"},
      {"text in a number field", "1,abc,,,25\r\n", "line 2: Frequency \"abc\" is not a number"},
      {"a negative frequency", "1,-146.0,,,25\r\n", "line 2: Frequency \"-146.0\" is not a number"},
      {"text in the channel number", "x1,146.0,,,25\r\n", "line 2: Location \"x1\" is not a channel number"},
      {"channel 100", "100,146.0,,,25\r\n", "line 2: Location 100 is no channel (1-99, 101-199)"},
      {"channel 0", "0,146.0,,,25\r\n", "line 2: Location 0 is no channel (1-99, 101-199)"},
      {"a channel twice", "7,146.0,,,25\r\n7,147.0,,,25\r\n", "line 3: channel 7 is also on line 2"},
      {"an unknown duplex", "1,146.0,x,0.6,25\r\n", "line 2: Duplex \"x\" is none of +, -, split, off or empty"},
      {"no offset", "1,146.0,+,,25\r\n", "line 2: Offset is empty"},
      {"a spacing the radio lacks", "1,146.0,,,6.25\r\n",
       "line 2: TStep \"6.25\" kHz is not a spacing of the radio (25, 15, 12.5, 10 or 5 kHz)"},
      {"two reasons in one row", "1,abc,+,x,25\r\n",
       "line 2: Frequency \"abc\" is not a number; Offset \"x\" is not a number"},
      {"an empty frequency", "1,,,,25\r\n", "line 2: Frequency is empty"},
      {"not UTF-8", "1,146.0,,,25,\x84ndrad\r\n", "line 2: not UTF-8 text"},
      {"a quote not closed", "1,\"146.0,,,25\r\n", "line 2: a quoted field is not closed on its line"},
      {"a long line", "1,146.0,,,25," + std::string(2000, 'x') + "\r\n", "line 2: longer than 1024 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    image(4, 1);
    const plan::Plan p = read(head + c.rows + "2,146.025,,,25\r\n");
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(plan::ProblemText(p.bad.front()), c.want);
  }

  // Every bad row is listed, each with its line; the good rows are kept but not applied.
  image(4, 6);
  const plan::Plan p = read(head + "1,146.0,,,25\r\n2,146.0,,,\r\n3,146.0,,,25\r\n4,146.0001,,,5\r\n");
  ASSERT_EQ(p.bad.size(), 2u);
  EXPECT_EQ(plan::ProblemText(p.bad[0]), "line 3: TStep is empty and the file has no default spacing");
  EXPECT_EQ(p.bad[1].line, 5);
}

TEST_F(PlanTest, FilesThatAreNoPlanSayWhy) {
  struct {
    const char* what;
    std::string file;
    std::string want;
  } cases[] = {
      {"empty", "", "line 1: no header line naming the columns (Location, Frequency, ...)"},
      {"no Frequency column", "Location,Name,Duplex\r\n1,A,\r\n", "line 1: no Frequency column in the header line"},
      {"neither column", "Name\r\n", "line 1: no Location and Frequency column in the header line"},
      {"a header not UTF-8", "Location,Frequency,\xFF\r\n", "line 1: not UTF-8 text"},
  };
  image(4, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const plan::Plan p = read(c.file);
    ASSERT_EQ(p.bad.size(), 1u);
    EXPECT_EQ(plan::ProblemText(p.bad[0]), c.want);
  }
  // No radio type, no band to check against.
  image(11, 1);
  EXPECT_EQ(plan::ProblemText(read("Location,Frequency\r\n").bad.at(0)),
            "the PROM has no radio type; choose one before a plan is read");
}

// 10,000 rows and a 100 MB line: read with bounded memory, stopped or skipped with their line.
TEST_F(PlanTest, HugeInputIsBounded) {
  image(4, 1);
  std::string rows = "Location,Frequency\n";
  for (int i = 0; i < 10'000; ++i) rows += "1,146.0\n";
  plan::Plan p = read(rows);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(plan::ProblemText(p.bad.back()), "line 1002: more than 1000 rows; the rest is not read");

  plan::Reader r(4, 1);
  r.Feed("Location,Frequency\n1,146.0\n2,");
  const std::string mb(1 << 20, '7');
  for (int i = 0; i < 100; ++i) r.Feed(mb);
  r.Feed("\n3,146.025\n");
  r.Finish();
  ASSERT_EQ(r.result().bad.size(), 1u);
  EXPECT_EQ(plan::ProblemText(r.result().bad[0]), "line 3: longer than 1024 characters");
  EXPECT_EQ(r.result().rows.size(), 2u);
}

TEST_F(PlanTest, ImagesWithoutTheChannelLayoutAreUnfit) {
  core::InitRadioTypes();
  EXPECT_EQ(plan::Unfit(), "");
  prom::MAKE_PROM("0FFF", 1, "F", true);
  EXPECT_EQ(plan::Unfit(), "a 4-bit PROM has no channel layout");
  prom::MAKE_PROM("07FF", 2, "FF", true);
  EXPECT_EQ(plan::Unfit(), "the PROM ends at 07FF, before the channel banks end at 0E2F");
}

}  // namespace
