// The print menu, the batch menu and the printer settings.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings.h"
#include "platform/files.h"
#include "terminal/screen.h"
#include "print/print.h"
#include "print/print_support.h"
#include "prom/prom.h"
#include "ui/window.h"

namespace {

using testing_support::PrintTest;

class Menus : public PrintTest {
 protected:
  int printMenu(std::string_view keyNames) {
    keys(keyNames);
    int result = -1;
    EXPECT_FALSE(run([&] { result = print::PrintMenu(); }));
    EXPECT_EQ(host.pending(), 0u);
    return result;
  }
};

TEST_F(Menus, PrintMenuNamesBothDestinations) {
  auto& set = base::settings();
  set.PrintDest1 = print::kLpt1;
  set.PrintDest2 = print::kFile;
  set.Copies = 2;
  EXPECT_EQ(printMenu("Esc"), print::kPrintNothing);
  terminal::screen() = host.shown();
  expectGolden("print_menu");
}

TEST_F(Menus, APlainPrintoutGoesBackToTheMainMenuWithItsDestination) {
  auto& set = base::settings();
  set.PrintDest1 = print::kCom1;
  set.Printer1 = print::kEpson;
  set.PrintDest2 = print::kFile;
  set.Printer2 = print::kNone;
  EXPECT_EQ(printMenu("Enter"), print::kPrintPlan);
  EXPECT_EQ(set.PrintDest, print::kCom1);
  EXPECT_EQ(set.PrinterType, print::kEpson);
  EXPECT_EQ(printMenu("Down Enter"), print::kPrintPlan);
  EXPECT_EQ(set.PrintDest, print::kFile);
  EXPECT_EQ(set.PrinterType, print::kNone);
  // The next pass of the menu is on destination 1 again.
  EXPECT_EQ(printMenu("Esc"), print::kPrintNothing);
  EXPECT_EQ(set.PrintDest, print::kCom1);
}

TEST_F(Menus, OpeningThePrintMenuSealsAnEditedImage) {
  prom::WRITE_DEC(0x0100, "12", 2);
  ASSERT_FALSE(prom::state().Saved);
  EXPECT_EQ(printMenu("Esc"), print::kPrintNothing);
  EXPECT_EQ(prom::READ_DEC(0x1F00, 20), "4241534531322E484558");  // "BASE12.HEX"
  prom::Checksum(true);
  EXPECT_EQ(prom::state().ChecksumText.str(), base::Hex4(prom::kChecksumTarget));
}

TEST_F(Menus, CopiesAndLanguage) {
  auto& set = base::settings();
  // Copies: typed; anything but a number gives 0.
  EXPECT_EQ(printMenu("Down Down Down Down Down Enter 3 Enter Esc"), print::kPrintNothing);
  EXPECT_EQ(set.Copies, 3);
  keys("Down Down Down Down Down Enter");
  text(" ");
  EXPECT_EQ(printMenu("Enter Esc"), print::kPrintNothing);
  EXPECT_EQ(set.Copies, 0);
  // Language: the print menu offers only Swedish; the printer settings switch to English, and
  // the print menu's item then brings Swedish back.
  EXPECT_EQ(printMenu("Up Up Up Enter Esc"), print::kPrintNothing);  // item 7; the menu stays
  EXPECT_EQ(set.PrintLanguage, 0);
  EXPECT_EQ(printMenu("Up Up Enter Up Enter Esc Esc"), print::kPrintNothing);
  EXPECT_EQ(set.PrintLanguage, 1);
  EXPECT_TRUE(seen("Utskriftsspråk:    English"));
  EXPECT_EQ(printMenu("Up Up Up Enter Esc"), print::kPrintNothing);
  EXPECT_EQ(set.PrintLanguage, 0);
}

TEST_F(Menus, ALabelPrintoutClosesTheMenuAHexPrintoutReturnsToIt) {
  auto& set = base::settings();
  set.PrintDest1 = print::kNul;
  EXPECT_EQ(printMenu("Down Down Enter"), print::kPrintNothing);
  EXPECT_EQ(print::state().CopyNo, 1);
  print::state().CopyNo = 0;
  keys("Down Down Down Enter");
  answers("Esc Esc");  // leave the limits menu, then the print menu
  int result = -1;
  ASSERT_FALSE(run([&] { result = print::PrintMenu(); }));
  EXPECT_EQ(result, print::kPrintNothing);
  EXPECT_TRUE(seen("Limits"));
  EXPECT_EQ(print::state().PageNo, 0);  // ejected
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

// Alt-X in the limits asked in the middle of a hex printout to a file: the job ends unasked,
// the half-made printout is dropped, and the menus close on the way out.
TEST_F(Menus, LeavingInAJobDialogEndsTheJob) {
  base::settings().PrintDest1 = print::kFile;
  keys("Down Down Down Enter");
  answers("Enter AltX");  // the file name as proposed, then Alt-X in the limits menu
  ASSERT_FALSE(run([] { print::PrintMenu(); }));
  EXPECT_TRUE(ui::Leaving());
  EXPECT_TRUE(print::state().PrintAbort);
  EXPECT_FALSE(std::filesystem::exists(root / "BASE12.TXT"));
  EXPECT_EQ(platform::OpenFileCount(), 0);
  EXPECT_EQ(host.pending(), 0u);
}

// A hex printout on the screen preview: once the limits are asked, the preview shows the dump
// alone, and the print menu comes back as it was.
TEST_F(Menus, AHexPreviewShowsTheDumpAloneAndTheMenuComesBackWhole) {
  host.setSmallFontRows(43);
  host.recordFrames(true);
  auto& set = base::settings();
  set.PrintDest1 = print::kCon;
  set.HexPrintStart = "0000";
  set.HexPrintEnd = "00FF";
  keys("Down Down Down");
  answers("Enter Esc");  // HEX utskrift, leave the limits menu
  pause(5000);            // past the preview's pause at the page end
  keys("Esc");            // then leave the print menu
  ASSERT_FALSE(run([] { print::PrintMenu(); }));
  const auto& frames = host.frames();
  auto rows = [](const std::string& f) { return std::count(f.begin(), f.end(), '\n'); };
  std::size_t firstLimits = frames.size(), lastLimits = 0, lastPreview = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].find("Limits") == std::string::npos) continue;
    firstLimits = std::min(firstLimits, i);
    lastLimits = i;
  }
  for (std::size_t i = lastLimits + 1; i < frames.size(); ++i) {
    if (rows(frames[i]) == 43) {
      lastPreview = i;
      EXPECT_EQ(frames[i].find("Limits"), std::string::npos) << frames[i];
      EXPECT_EQ(frames[i].find("utskrift pågår"), std::string::npos) << frames[i];
    }
  }
  ASSERT_LT(firstLimits, frames.size());
  ASSERT_GT(firstLimits, 0u);
  ASSERT_GT(lastPreview, lastLimits) << "the dump was previewed";
  // The menu as the printout began and after it ended.
  ASSERT_GT(frames.size(), lastPreview + 1);
  std::size_t menu = firstLimits;
  while (menu > 0 && frames[--menu].find("Utskriftsmeny") == std::string::npos) {
  }
  EXPECT_EQ(frames.back(), frames[menu]);
}

// Only the channel plan counts its pages beforehand: a hex dump or a label sheet printed after
// one shows no total, neither the plan's nor 0.
TEST_F(Menus, OnlyAChannelPlanShowsAPageTotal) {
  BuildPlan(99);
  auto& set = base::settings();
  set.PageLength = 20;
  set.PrintDest = print::kNul;
  ASSERT_FALSE(run(print::PrintChannelPlan));
  ASSERT_EQ(print::state().PageTotal, 4);
  set.PrintDest1 = print::kFile;
  set.HexPrintStart = "0000";
  set.HexPrintEnd = "00FF";
  keys("Down Down Down Enter");  // HEX utskrift
  answers("Enter Esc Esc");       // the file name, leave the limits menu, then the print menu
  ASSERT_FALSE(run([] { print::PrintMenu(); }));
  const std::string out = get("BASE12.TXT");
  EXPECT_NE(out.find("Sida 1\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("(4)"), std::string::npos);
  EXPECT_EQ(out.find("(0)"), std::string::npos);
  EXPECT_EQ(print::state().PageTotal, 0);

  print::state().PageTotal = 4;
  set.PrintDest1 = print::kNul;
  EXPECT_EQ(printMenu("Down Down Enter"), print::kPrintNothing);  // Etikett för PROM
  EXPECT_EQ(print::state().PageTotal, 0);
}

TEST_F(Menus, BatchMenuMarksUntilThePickerIsClosedThenNamesTheKind) {
  std::vector<int> picker = {2, 0, 5, 5};
  int calls = 0;
  print::state().hooks.markFiles = [&] { return picker[static_cast<std::size_t>(calls++)]; };
  // Mark twice (the picker closes after three and one calls), then labels.
  EXPECT_EQ(printMenu("Down Down Down Down Enter Enter Enter Down Down Enter"), print::kPrintBatchLabels);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(printMenu("Down Down Down Down Enter Down Enter"), print::kPrintBatchPlain);
  EXPECT_EQ(printMenu("Down Down Down Down Enter Esc"), print::kPrintNothing);
  terminal::screen() = host.shown();
  expectGolden("print_batch_menu");
}

TEST_F(Menus, PrinterSettings) {
  auto& set = base::settings();
  const struct {
    uint8_t before, after;
  } lengths[] = {{5, 66}, {9, 66}, {10, 10}, {254, 254}, {255, 66}};
  for (const auto& c : lengths) {
    set.PageLength = c.before;
    keys("Esc");
    ASSERT_FALSE(run(print::PrintSettingsMenu));
    EXPECT_EQ(set.PageLength, c.after) << int(c.before);
  }
  terminal::screen() = host.shown();
  expectGolden("print_settings_menu");

  // Margin 300 stops at 255; printer 2 becomes HP Laser; destination 2 COM2; character set
  // 7-bit ASCII; a set-up string as typed.
  keys("Home Enter 3 0 0 Enter");
  keys("Down Down Down Down Enter Down Down Enter");
  keys("Down Enter Down Enter");
  keys("Down Down Down Enter Up Up Enter");
  keys("Home Down Enter");
  text("\\027&l1O");
  keys("Enter Esc");
  ASSERT_FALSE(run(print::PrintSettingsMenu));
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(set.LeftMargin, 255);
  EXPECT_EQ(set.Printer2, print::kHpLaser);
  EXPECT_EQ(set.Charset, 1);
  EXPECT_EQ(set.PrintDest2, print::kCom2);
  EXPECT_EQ(set.SetupString.str(), "\\027&l1O");
}

}  // namespace
