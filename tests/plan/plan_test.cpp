#include "plan/plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "platform/text.h"
#include "prom/prom.h"
#include "radio/radio.h"
#include "support/harness.h"

namespace {

using radio::RX;
using radio::TX;

class PlanTest : public testing_support::ScreenTest {
 protected:
  // An empty image of radio type row type whose default spacing is code.
  void image(int type, int spacing) {
    radio::InitRadioTypes();
    prom::WRITE_DEC(radio::kRadioTypeCell, base::Hex2(static_cast<uint8_t>(type)), 2);
    prom::WRITE_DEC(radio::kDefaultSpacingCell, base::Hex2(static_cast<uint8_t>(spacing)), 2);
    radio::ReadTypeAndSpacing();
  }
  static std::string record(int number, radio::Direction d) {
    radio::state().CurrentBank = static_cast<uint8_t>(number / 100);
    const std::string r = prom::READ_DEC(radio::ChannelAddress(number % 100, d), 16);
    radio::state().CurrentBank = 0;
    return r;
  }
  static void put(int number, radio::Direction d, const std::string& digits) {
    radio::state().CurrentBank = static_cast<uint8_t>(number / 100);
    prom::WRITE_DEC(radio::ChannelAddress(number % 100, d), digits, 16);
    radio::state().CurrentBank = 0;
  }
  static std::string banks() { return prom::READ_DEC(0x0000, 2 * 0x0630) + prom::READ_DEC(0x0800, 2 * 0x0630); }
  // Every cell from the first channel to the last, the type and spacing cells between included.
  static std::string channelArea() {
    std::string s;
    for (uint16_t at = 0; at < 0x0E30; at += 32) s += prom::READ_DEC(at, 64);
    return s;
  }
  plan::Plan read(const std::string& csv) {
    return plan::Read(csv, radio::state().CurrentRadioType, radio::state().DefaultSpacing, plan::Holdings());
  }
  static std::vector<std::string> texts(const std::vector<plan::Problem>& v, plan::Language l = plan::English) {
    std::vector<std::string> out;
    for (const plan::Problem& p : v) out.push_back(plan::ProblemText(p, l));
    return out;
  }
};

// Every channel of both banks in use, with each spacing, simplex and split: written, then read
// into an empty image of the same radio type, the records come back byte for byte; each row
// at another spacing than the file's is told.
TEST_F(PlanTest, AFullPlanComesBackByteForByte) {
  image(4, 3);
  int other = 0;
  for (int number : {1, 101}) {
    radio::state().CurrentBank = static_cast<uint8_t>(number / 100);
    for (int ch = 1; ch <= 99; ++ch) {
      const auto code = static_cast<uint8_t>(1 + (ch + number) % 5);
      const int64_t tx = 150'000'000 + (ch * 37 + number) % 400 * radio::StepHertz(code);
      const int64_t rx = ch % 3 == 0 ? tx : ch % 3 == 1 ? tx - 4'600'000 : tx + 3 * radio::StepHertz(code);
      radio::EncodeHertz(ch, RX, rx, code);
      radio::EncodeHertz(ch, TX, tx, code);
      other += code != 5;
    }
  }
  radio::state().CurrentBank = 0;
  const std::string want = banks();
  const std::string csv = plan::Write();
  EXPECT_EQ(csv.substr(0, plan::kHeader.size() + 2), std::string(plan::kHeader) + "\r\n");
  EXPECT_NE(csv.find("\r\n199,,"), std::string::npos);

  image(4, 5);
  const plan::Plan p = read(csv);
  ASSERT_TRUE(p.ok()) << plan::ProblemText(p.bad.front());
  EXPECT_EQ(p.rows.size(), 198u);
  EXPECT_EQ(p.otherSpacing, other);
  EXPECT_EQ(p.notes.size(), static_cast<std::size_t>(other));
  EXPECT_EQ(plan::Apply(p, false).coded, 198);
  EXPECT_EQ(banks(), want);
  EXPECT_EQ(plan::Write(), csv);
}

// The rows of a written plan, as the mobiles see the base, with every column CHIRP needs.
TEST_F(PlanTest, RowsAreSeenFromTheMobiles) {
  image(4, 3);
  radio::EncodeHertz(5, RX, 146'012'500, 3);
  radio::EncodeHertz(5, TX, 146'012'500, 3);
  radio::EncodeHertz(6, RX, 150'000'000, 1);
  radio::EncodeHertz(6, TX, 155'000'000, 1);
  radio::EncodeHertz(7, TX, 160'000'000, 4);  // RX record erased
  const std::string tail = ",,88.5,88.5,023,NN,023,Tone->Tone,";
  EXPECT_EQ(plan::Write(), std::string(plan::kHeader) + "\r\n" +
                               "5,,146.012500,,0.000000" + tail + "NFM,12.50,,50W,,,,,\r\n" +
                               "6,,155.000000,split,150.000000" + tail + "FM,25.00,,50W,,,,,\r\n" +
                               "7,,160.000000,off,0.000000" + tail + "NFM,10.00,,50W,RX record empty,,,,\r\n");
}

// A plan as CHIRP saves one (its header and column order, 50W, comment lines where they stood,
// TStep 5.00 and 6.25 as tuning steps), with each line end, and the same plan as a spreadsheet
// with Swedish settings saves it: ';' fields, decimal commas, a byte-order mark. The records
// were worked out on paper from the synthesizer counts.
TEST_F(PlanTest, PlansFromChirpAndSwedishSpreadsheetsCodeTheRecordsWorkedOut) {
  const std::vector<std::string> chirp = {
      "# Kanalplan bas 7, från CHIRP",
      std::string(plan::kHeader),
      "1,Simplex,146.012500,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,NFM,5.00,,50W,,,,,",
      "2,Fem,146.000000,,0.600000,,88.5,88.5,023,NN,023,Tone->Tone,NFM,5.00,,50W,,,,,",
      "# the repeaters",
      "3,Steg,146.025000,,0.600000,,88.5,88.5,023,NN,023,Tone->Tone,NFM,6.25,,50W,,,,,",
      "4,\"Repeater, north\",146.612500,-,0.600000,Tone,88.5,88.5,023,NN,023,Tone->Tone,NFM,12.50,,50W,,,,,",
      "6,Blandad,146.500000,split,146.512500,,88.5,88.5,023,NN,023,Tone->Tone,FM,25.00,,50W,,,,,",
      "105,Fjärran,150.000000,split,155.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,25.00,,50W,,,,,",
      "\"# a comment CHIRP wrote back quoted\"",
  };
  struct {
    int number;
    const char *tx, *rx;
  } want[] = {
      {1, "0102060B00080700", "01020B0900080700"},    // 146.0125: not on TStep's 5 kHz, the file's 12.5
      {2, "0001080C010C0201", "00030408010C0201"},    // 146.000 on TStep's 5 kHz
      {3, "0202060B00080700", "02020B0900080700"},    // 146.025: 6.25 is no spacing, the file's 12.5
      {4, "0101070B00080700", "01020B0900080700"},    // 146.6125, receives 146.0125
      {6, "04020B05000C0300", "09000C0900080700"},    // 146.500 at 25 kHz, receives 146.5125 at 12.5
      {105, "00030D05000C0300", "08010305000C0300"},  // 150.000 at 25 kHz, receives 155.000
  };
  const std::vector<std::string> notes = {
      "line 4: channel 2 coded with 5 kHz spacing; the file's default is 12.5 kHz",
      "line 8: channel 6 coded with RX at 12.5 kHz and TX at 25 kHz spacing; the file's default is 12.5 kHz",
      "line 9: channel 105 coded with 25 kHz spacing; the file's default is 12.5 kHz",
  };
  // As a spreadsheet saves it: ';' between fields and a decimal comma in every number.
  std::vector<std::string> swedish;
  for (const std::string& line : chirp) {
    std::string s;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') quoted = !quoted;
      const bool decimal = c == '.' && i > 0 && line[i - 1] >= '0' && line[i - 1] <= '9';
      s += quoted ? c : c == ',' ? ';' : decimal ? ',' : c;
    }
    swedish.push_back(s);
  }
  swedish[0] = "\xEF\xBB\xBF" + swedish[0];
  ASSERT_EQ(swedish[2], "1;Simplex;146,012500;;0,000000;;88,5;88,5;023;NN;023;Tone->Tone;NFM;5,00;;50W;;;;;");
  ASSERT_EQ(swedish[6].rfind("4;\"Repeater, north\";146,612500;-;0,600000;", 0), 0u);

  struct {
    const char* what;
    const std::vector<std::string>& lines;
    std::string end;
  } cases[] = {
      {"CHIRP, LF", chirp, "\n"},          {"CHIRP, CR LF", chirp, "\r\n"},
      {"CHIRP, CR only", chirp, "\r"},     {"spreadsheet, CR LF", swedish, "\r\n"},
      {"spreadsheet, CR only", swedish, "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string csv;
    for (const std::string& line : c.lines) csv += line + c.end;
    image(4, 3);  // 144-174 MHz, 12.5 kHz
    radio::EncodeHertz(10, RX, 170'000'000, 1);
    radio::EncodeHertz(10, TX, 170'000'000, 1);
    const plan::Plan p = read(csv);
    ASSERT_TRUE(p.ok()) << plan::ProblemText(p.bad.front());
    EXPECT_EQ(texts(p.notes), notes);
    EXPECT_EQ(p.otherSpacing, 3);
    // Fed a byte at a time, a CR LF split between two pieces still ends one line.
    plan::Reader bytes(4, 3, plan::Holdings());
    for (char b : csv) bytes.Feed(std::string_view(&b, 1));
    bytes.Finish();
    EXPECT_EQ(texts(bytes.result().notes), notes);
    EXPECT_EQ(bytes.result().rows.size(), 6u);

    EXPECT_EQ(plan::Apply(p, false).coded, 6);
    for (const auto& w : want) {
      SCOPED_TRACE(w.number);
      EXPECT_EQ(record(w.number, TX), w.tx);
      EXPECT_EQ(record(w.number, RX), w.rx);
    }
    EXPECT_EQ(record(10, TX), "00010A06000C0300") << "left alone";
    // Asked to, the channels the plan does not name are erased.
    EXPECT_EQ(plan::Apply(p, true).erased, 1);
    EXPECT_EQ(record(10, RX), std::string(16, 'F'));
  }
}

// An image holds what no plan would code (a channel of two spacings, a record erased, digits in
// the positions the equipment ignores, a channel outside the band): its export applied onto it
// leaves every cell of the channel area as it was, and into an empty image gives the same
// frequencies.
TEST_F(PlanTest, AnyImageComesBackFromItsExportCellForCell) {
  image(4, 3);
  radio::EncodeHertz(1, RX, 146'500'000, 1);  // 25 kHz
  radio::EncodeHertz(1, TX, 146'512'500, 3);  // 12.5 kHz
  radio::EncodeHertz(2, TX, 147'000'000, 3);  // RX erased
  put(3, RX, "71523B6940080700");            // 146.0125 with the ignored digits set
  put(3, TX, "0102060B00080700");
  put(4, RX, "01060A0900080700");            // N one less, A = 97: 146.0125 the long way round
  put(4, TX, "0102060B00080700");
  radio::state().CurrentBank = 1;
  radio::EncodeHertz(5, RX, 180'000'000, 1);  // channel 105, outside 144-174 MHz
  radio::EncodeHertz(5, TX, 180'000'000, 1);
  radio::state().CurrentBank = 0;
  put(7, TX, "0102060B00FFFFFF");            // no known spacing; RX erased
  const std::string before = channelArea();
  const std::string csv = plan::Write();
  EXPECT_NE(csv.find("\r\n1,,146.512500,split,146.500000,,88.5,88.5,023,NN,023,Tone->Tone,FM,25.00,,50W,,"),
            std::string::npos);

  for (const bool erase : {false, true}) {
    SCOPED_TRACE(erase);
    const plan::Plan p = read(csv);
    ASSERT_TRUE(p.ok()) << plan::ProblemText(p.bad.front());
    EXPECT_EQ(texts(p.notes),
              (std::vector<std::string>{"line 3: channel 2 skipped (Duplex off)",
                                        "line 6: channel 7 skipped (Duplex off)",
                                        "line 7: channel 105 left as it is: TX 180.000000 MHz is outside the band "
                                        "144 - 174 MHz of VR412-15B"}));
    EXPECT_EQ(p.otherSpacing, 0);
    const plan::Applied a = plan::Apply(p, erase);
    EXPECT_EQ(a.coded, 4);
    EXPECT_EQ(a.erased, 0);
    EXPECT_EQ(channelArea(), before);
  }

  // The same frequencies by the rules of the plan: RX 146.5 on TStep's 25 kHz, TX 146.5125
  // on the file's 12.5 kHz; the channel outside the band is refused there.
  const std::vector<plan::Held> held = plan::Holdings();
  image(4, 3);
  const plan::Plan p = read(csv);
  ASSERT_EQ(texts(p.bad),
            (std::vector<std::string>{"line 7: TX 180.000000 MHz is outside the band 144 - 174 MHz of VR412-15B"}));
  image(4, 3);
  std::string inBand = csv;
  const std::size_t row = inBand.find("\r\n105,") + 2;
  inBand.erase(row, inBand.find("\r\n", row) + 2 - row);
  const plan::Plan q = read(inBand);
  ASSERT_TRUE(q.ok()) << plan::ProblemText(q.bad.front());
  plan::Apply(q, false);
  EXPECT_EQ(record(1, RX), "04000E04000C0300");
  EXPECT_EQ(record(1, TX), "0900070B00080700");
  const std::vector<plan::Held> back = plan::Holdings();
  for (int n : {1, 3, 4}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(back[n].set);
    EXPECT_EQ(back[n].tx, held[n].tx);
    EXPECT_EQ(back[n].rx, held[n].rx);
  }
}

// A row naming what its channel holds keeps both records, its TStep notwithstanding; a row that
// changes a frequency codes both by the rules.
TEST_F(PlanTest, OnlyChangedChannelsAreCoded) {
  image(4, 3);
  radio::EncodeHertz(1, RX, 146'500'000, 1);
  radio::EncodeHertz(1, TX, 146'500'000, 1);
  radio::EncodeHertz(2, RX, 146'500'000, 1);
  radio::EncodeHertz(2, TX, 146'500'000, 1);
  const plan::Plan p = read(
      "Location,Frequency,TStep\n"
      "1,146.5,12.5\n"
      "2,146.525,\n");
  ASSERT_TRUE(p.ok());
  EXPECT_TRUE(p.rows[0].keep);
  EXPECT_FALSE(p.rows[1].keep);
  EXPECT_TRUE(p.notes.empty());
  plan::Apply(p, false);
  EXPECT_EQ(record(1, TX), "04020B05000C0300") << "kept at 25 kHz";
  EXPECT_EQ(record(2, TX), "0A00070B00080700") << "146.525 at the file's 12.5 kHz";
}

TEST_F(PlanTest, BadRowsAreListedAndNothingIsCoded) {
  const std::string head = "Location,Frequency,Duplex,Offset,TStep\r\n";
  struct {
    const char* what;
    std::string rows;
    std::string want;  // the first problem
  } cases[] = {
      {"off every grid", "1,146.013,,,12.5\r\n", "line 2: TX 146.013000 MHz is not on the 12.5 kHz grid (nearest 146.012500)"},
      {"off every grid by less than a hertz", "1,146.0125001,,,12.5\r\n",
       "line 2: TX 146.0125001 MHz is not on the 12.5 kHz grid (nearest 146.012500)"},
      {"off every grid, a tuning step", "1,146.00625,,,6.25\r\n",
       "line 2: TX 146.006250 MHz is not on the 25 kHz grid (nearest 146.000000)"},
      {"outside the band", "1,180.000000,,,25\r\n",
       "line 2: TX 180.000000 MHz is outside the band 144 - 174 MHz of VR412-15B"},
      {"an offset leaving the band", "1,144.000000,-,0.6,25\r\n",
       "line 2: RX 143.400000 MHz is outside the band 144 - 174 MHz of VR412-15B"},
      {"a negative frequency", "1,-146.0,,,25\r\n",
       "line 2: TX -146.000000 MHz is outside the band 144 - 174 MHz of VR412-15B"},
      {"text in a number field", "1,abc,,,25\r\n", "line 2: Frequency \"abc\" is not a number"},
      {"a decimal comma in a comma file", "1,\"146,0\",,,25\r\n", "line 2: Frequency \"146,0\" is not a number"},
      {"text in the TStep", "1,146.0,,,fast\r\n", "line 2: TStep \"fast\" is not a number"},
      {"text in the channel number", "x1,146.0,,,25\r\n", "line 2: Location \"x1\" is not a channel number"},
      {"channel 100", "100,146.0,,,25\r\n", "line 2: Location 100 is no channel (1-99, 101-199)"},
      {"channel 0", "0,146.0,,,25\r\n", "line 2: Location 0 is no channel (1-99, 101-199)"},
      {"a channel twice", "7,146.0,,,25\r\n7,147.0,,,25\r\n", "line 3: channel 7 is also on line 2"},
      {"an unknown duplex", "1,146.0,x,0.6,25\r\n", "line 2: Duplex \"x\" is none of +, -, split, off or empty"},
      {"no offset", "1,146.0,+,,25\r\n", "line 2: Offset is empty"},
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

  // Every bad row is listed, each with its line; the good rows are kept but not applied. Without
  // a default spacing an empty TStep takes the coarsest grid, and says so.
  image(4, 6);
  const plan::Plan p = read(head + "1,146.0,,,25\r\n2,146.02,,,\r\n3,146.0,,,25\r\n4,146.0001,,,5\r\n5,1,,,\r\n");
  EXPECT_EQ(texts(p.bad), (std::vector<std::string>{
                              "line 5: TX 146.000100 MHz is not on the 5 kHz grid (nearest 146.000000)",
                              "line 6: TX 1.000000 MHz is outside the band 144 - 174 MHz of VR412-15B"}));
  EXPECT_EQ(texts(p.notes), (std::vector<std::string>{
                                "line 2: channel 1 coded with 25 kHz spacing; the file has no default spacing",
                                "line 3: channel 2 coded with 10 kHz spacing; the file has no default spacing",
                                "line 4: channel 3 coded with 25 kHz spacing; the file has no default spacing"}));
}

// The reasons the program shows in its own language, code page 437.
TEST_F(PlanTest, ReasonsAndNotesAreToldInSwedishToo) {
  image(4, 3);
  const plan::Plan p = read(
      "Location,Frequency,Duplex,Offset,TStep\n"
      "1,146.0,,,25\n"
      "12,146.0125,,,12.5\n"
      "5,455.000000,,,12.5\n"
      "x,146.0,off,,\n"
      "6,146.0,q,,\n"
      "12,146.025,,,12.5\n"
      "8,146.0,,,fast\n"
      "9,146.0,split,146.503,12.5\n");
  EXPECT_EQ(texts(p.bad, plan::Swedish),
            (std::vector<std::string>{
                std::string("rad 4: TX 455.000000 MHz ligger utanför bandet 144 - 174 MHz för VR412-15B"_cp),
                std::string("rad 5: Location \"x\" är inget kanalnummer"_cp),
                std::string("rad 6: Duplex \"q\" är inget av +, -, split, off eller tomt"_cp),
                std::string("rad 7: kanal 12 finns redan på rad 3"_cp),
                std::string("rad 8: TStep \"fast\" är inget tal"_cp),
                std::string("rad 9: RX 146.503000 MHz ligger inte på 12.5 kHz-rastret (närmast 146.500000)"_cp),
            }));
  EXPECT_EQ(texts(p.notes, plan::Swedish),
            (std::vector<std::string>{std::string("rad 2: kanal 1 kodad med 25 kHz kanalavstånd; filens standard är 12.5 kHz"_cp)}));
  // A field of the file is shown in code page 437 in either language.
  EXPECT_EQ(plan::ProblemText(read("Location,Frequency\nFjärran,146.0\n").bad.at(0)),
            std::string("line 2: Location \"Fjärran\" is not a channel number"_cp));
  prom::MAKE_PROM("07FF", 2, "FF", true);
  EXPECT_EQ(plan::Unfit(plan::Swedish), std::string("PROM:et slutar vid 07FF, före kanalbankernas slut vid 0E2F"_cp));
}

// A file with nothing to code is no plan, and says why; one that is no CSV plan at all says why.
TEST_F(PlanTest, FilesThatAreNoPlanSayWhy) {
  image(4, 1);
  for (const std::string& nothing :
       {std::string(), std::string("\r\n\r\n"), std::string(plan::kHeader) + "\r", std::string("# only\r# comments\r"),
        std::string("\xEF\xBB\xBF# a comment\nLocation,Frequency\n# and no rows\n")}) {
    SCOPED_TRACE(nothing);
    const plan::Plan p = read(nothing);
    EXPECT_TRUE(p.empty());
    EXPECT_FALSE(p.ok());
    EXPECT_TRUE(p.bad.empty());
  }
  const plan::Plan off = read("Location,Frequency,Duplex\n3,146.0,off\n");
  EXPECT_TRUE(off.empty());
  EXPECT_EQ(texts(off.notes), std::vector<std::string>{"line 2: channel 3 skipped (Duplex off)"});

  struct {
    const char* what;
    std::string file;
    std::string want;
  } cases[] = {
      {"no Frequency column", "Location,Name,Duplex\r\n1,A,\r\n", "line 1: no Frequency column in the header line"},
      {"neither column", "# a comment first\r\nName\r\n", "line 2: no Location and Frequency column in the header line"},
      {"a header not UTF-8", "Location,Frequency,\xFF\r\n", "line 1: not UTF-8 text"},
  };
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
  for (int i = 0; i < 10'000; ++i) rows += "1,146.0\n# and a comment\n";
  plan::Plan p = read(rows);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(plan::ProblemText(p.bad.back()), "line 2002: more than 1000 rows; the rest is not read");

  plan::Reader r(4, 1);
  r.Feed("Location,Frequency\r1,146.0\r2,");
  const std::string mb(1 << 20, '7');
  for (int i = 0; i < 100; ++i) r.Feed(mb);
  r.Feed("\r3,146.025\r");
  r.Finish();
  ASSERT_EQ(r.result().bad.size(), 1u);
  EXPECT_EQ(plan::ProblemText(r.result().bad[0]), "line 3: longer than 1024 characters");
  EXPECT_EQ(r.result().rows.size(), 2u);
}

TEST_F(PlanTest, ImagesWithoutTheChannelLayoutAreUnfit) {
  radio::InitRadioTypes();
  EXPECT_EQ(plan::Unfit(), "");
  prom::MAKE_PROM("0FFF", 1, "F", true);
  EXPECT_EQ(plan::Unfit(), "a 4-bit PROM has no channel layout");
  prom::MAKE_PROM("07FF", 2, "FF", true);
  EXPECT_EQ(plan::Unfit(), "the PROM ends at 07FF, before the channel banks end at 0E2F");
}

}  // namespace
