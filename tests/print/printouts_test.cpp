// Printouts to a file, byte for byte against files checked by hand.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/current.h"
#include "files/promfile.h"
#include "print/print.h"
#include "print/print_support.h"
#include "prom/prom.h"

namespace {

using testing_support::PrintTest;

using Printout = PrintTest;

TEST_F(Printout, ChannelPlanOf35ChannelsOnHpLaserInTwoCopies) {
  // 1..40 less four erased channels and channel 17, whose receiver lies outside the band;
  // channel 20 lies on both band limits.
  BuildPlan(40, {3, 33, 38, 39});
  SetChannel(17, 146.2, 100.0);
  SetChannel(20, 144.0, 174.0);
  auto& set = base::settings();
  set.PrinterType = print::kHpLaser;
  set.Copies = 2;
  const std::string out = printToFile(print::PrintChannelPlan);
  expectPrintout(out, "plan35_hp.txt");
  EXPECT_EQ(print::state().PageTotal, 1);
  EXPECT_EQ(print::state().CopyNo, 2);
}

TEST_F(Printout, ChannelPlanOf99ChannelsOnEpsonOverTwoPagesInEnglish) {
  BuildPlan(99);
  auto& set = base::settings();
  set.PrinterType = print::kEpson;
  set.PageLength = 40;
  set.PrintLanguage = 1;
  set.ResetString = "\\027@\\012";
  const std::string out = printToFile(print::PrintChannelPlan);
  expectPrintout(out, "plan99_epson.txt");
  EXPECT_EQ(print::state().PageTotal, 2);
}

TEST_F(Printout, LabelSheetOf13CopiesOnHpLaser) {
  auto& set = base::settings();
  set.PrinterType = print::kHpLaser;
  set.Copies = 13;
  const std::string out = printToFile([] { print::PrintLabel(false); });
  expectPrintout(out, "labels13_hp.txt");
}

// The hex printout as the print menu runs it, with the range already set.
void HexJob() {
  auto& s = print::state();
  s.CopyNo = 0;
  print::BeginPrint();
  do {
    print::NextCopy();
    print::PrintHexDump();
    print::EjectAndReset();
  } while (s.CopyNo != base::settings().Copies && !s.PrintAbort);
  print::EndPrint();
}

TEST_F(Printout, HexDumpOfA4BitRangeOnPrinterTypeNone) {
  prom::MAKE_PROM("00FF", 1, "F", true);
  for (int a = 0; a < 0x40; ++a) prom::WRITE_DEC(static_cast<uint16_t>(a), base::Hex4(static_cast<uint16_t>(a)).substr(3), 1);
  auto& set = base::settings();
  set.PrinterType = print::kNone;
  set.LeftMargin = 0;
  set.HexPrintStart = "0008";
  set.HexPrintEnd = "0037";
  const std::string out = printToFile(HexJob);
  expectPrintout(out, "hex4bit_none.txt");
}

TEST_F(Printout, HexDumpPagesOnEpsonWithAShortPage) {
  prom::WRITE_DEC(0x0010, "4D6F7272656E6C756E64", 20);       // "Morrenlund"
  prom::WRITE_DEC(0x0020, "070E0F111213181B7F80", 20);       // codes a printer would act on
  auto& set = base::settings();
  set.PrinterType = print::kEpson;
  set.PageLength = 20;
  set.HexPrintStart = "0000";
  set.HexPrintEnd = "00FF";
  const std::string out = printToFile(HexJob);
  expectPrintout(out, "hex8bit_epson_pages.txt");
  EXPECT_EQ(print::state().PageNo, 0);  // ejected
}

TEST_F(Printout, PromInfoBoxNeedsEightLinesLeft) {
  auto& set = base::settings();
  set.PrinterType = print::kNone;
  set.LeftMargin = 0;
  set.PageLength = 30;
  auto& s = print::state();
  const std::string out = printToFile([&] {
    print::BeginPrint();
    print::PageHeader();
    s.LineNo = 23;  // 7 left: no room
    print::PromInfoBox();
    EXPECT_EQ(s.LineNo, 23);
    s.LineNo = 22;  // 8 left: two blank lines and the box, ending on the last line
    print::PromInfoBox();
    EXPECT_EQ(s.LineNo, 30);
    base::settings().DocNo1 = "";
    s.LineNo = 22;  // without documents the reference heading goes
    print::PromInfoBox();
    print::EndPrint();
  });
  expectPrintout(out, "infobox_none.txt");
}

}  // namespace

namespace {

// PLAN35.R40, the file the end-to-end test prints: the 35-channel plan saved by the program
// (R40_UPDATE_GOLDEN=1 writes it again); loading it gives back the same table.
TEST_F(Printout, TheEndToEndFixtureHoldsThe35ChannelPlan) {
  BuildPlan(40, {3, 33, 38, 39});
  SetChannel(17, 146.2, 100.0);
  SetChannel(20, 144.0, 174.0);
  const std::vector<std::string> rows = print::ChannelTableRows();
  ASSERT_EQ(rows.size(), 34u);
  const std::string fixture = std::string(R40_GOLDEN_DIR) + "/../print/fixtures/PLAN35.R40";
  if (const char* u = std::getenv("R40_UPDATE_GOLDEN"); u && *u == '1') {
    auto& f = base::currentFile();
    f.CurrentName = f.SavedName = "PLAN35";
    f.FileComment = "Bas 35, kanalplan";
    f.CommentTable = {};
    f.CommentTable[1] = {"2026-12-01", "TEKNIKER", f.FileComment.str()};
    f.CommentCount = 1;
    f.FileRevision = 1;
    files::SavePromFile(fixture, 0, prom::state().PromEnd, true, true);
    ASSERT_TRUE(prom::state().Saved);
  }
  radio::InitRadioTypes();
  ASSERT_TRUE(files::LoadPromFile(fixture, true));
  radio::ReadTypeAndSpacing();
  EXPECT_EQ(print::ChannelTableRows(), rows);
}

}  // namespace
