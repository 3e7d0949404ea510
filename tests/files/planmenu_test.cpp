// The channel plan lines of the Import/Export menu: export through the name entry, import
// through the picker, refused plans listed in a window that scrolls.
#include <string>

#include "base/format.h"
#include "base/settings.h"
#include "base/current.h"
#include "files/importexport.h"
#include "files/temp_drive.h"
#include "plan/plan.h"
#include "prom/prom.h"
#include "radio/radio.h"
#include "ui/state.h"

namespace {

class PlanMenu : public testing_support::TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    // A drive folder of a fixed name, so that the label on the picker's bottom line stays.
    top = root;
    root = top / "promdisk";
    std::filesystem::create_directory(root);
    platform::state().env["VELK_C"] = root.string();
    radio::InitRadioTypes();
    base::ResetToNoname();
    base::settings().LogFileName = "";
    prom::WRITE_DEC(radio::kRadioTypeCell, "04", 2);  // 144-174 MHz
    prom::WRITE_DEC(radio::kDefaultSpacingCell, "03", 2);
    radio::ReadTypeAndSpacing();
    radio::EncodeHertz(1, radio::RX, 146'012'500, 3);
    radio::EncodeHertz(1, radio::TX, 146'012'500, 3);
    prom::state().Saved = true;
  }
  bool menu() {
    bool imported = false;
    run([&] { imported = files::ImportExportMenu(); });
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
    return imported;
  }
  void TearDown() override {
    root = top;
    TempDriveTest::TearDown();
  }
  std::filesystem::path top;
  static std::string banks() { return prom::READ_DEC(0x0000, 2 * 0x0630) + prom::READ_DEC(0x0800, 2 * 0x0630); }
};

TEST_F(PlanMenu, ExportAsksTheNameAndBeforeReplacing) {
  keys("Down Down Down Enter");  // Exportera kanalplan (CSV)
  keys("Enter");                 // the name entry: C:\NONAME.CSV
  EXPECT_FALSE(menu());
  const std::string written = get("NONAME.CSV");
  EXPECT_EQ(written, plan::Write());
  EXPECT_NE(written.find("\r\n1,,146.012500,,0.000000,"), std::string::npos);
  EXPECT_TRUE(prom::state().Saved) << "an export changes nothing";

  put("NONAME.CSV", "old");
  keys("Down Down Down Enter Enter Esc");  // the overwrite warning, declined
  menu();
  EXPECT_EQ(get("NONAME.CSV"), "old");
}

TEST_F(PlanMenu, ARefusedPlanChangesNothingAndListsEveryBadRow) {
  std::string csv = "Location,Frequency,Duplex,Offset,TStep\r\n";
  for (int ch = 1; ch <= 30; ++ch) csv += std::to_string(ch) + ",146.0" + std::to_string(ch) + "3,,,12.5\r\n";
  put("BAD.CSV", csv);
  const std::string before = banks();
  keys("Down Down Down Down Enter");  // Importera kanalplan (CSV)
  keys("Enter");                      // the picker's first .CSV
  keys("PgDn");                       // the last rows
  keys("Esc");
  EXPECT_FALSE(menu());
  terminal::screen() = host.shown();
  expectGolden("files_plan_refused");
  EXPECT_EQ(banks(), before);
  EXPECT_TRUE(prom::state().Saved);
}

TEST_F(PlanMenu, AGoodPlanIsCodedAndMarksTheImageUnsaved) {
  put("FLEET.CSV",
      "Location,Frequency,Duplex,Offset,TStep\r\n"
      "2,146.012500,+,0.600000,12.5\r\n"
      "3,146.025,off,,\r\n");
  keys("Down Down Down Down Enter Enter");
  keys("Enter");  // "radera 1 kanaler som planen inte har": Nej
  keys("Enter");  // the window with the count and the skipped row
  EXPECT_TRUE(menu());
  EXPECT_TRUE(seen("radera 1 kanaler som planen inte har"));
  EXPECT_TRUE(seen("1 kanaler kodade"));
  EXPECT_TRUE(seen("rad 3: kanal 3 hoppas över (Duplex off)"));
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_EQ(prom::READ_DEC(0x0010, 16), "01010C0900080700");  // channel 2 RX: 146.6125 MHz
  EXPECT_EQ(prom::READ_DEC(0x0000, 16), "01020B0900080700") << "channel 1 left alone";

  // Asked for, the channels the plan leaves out are erased.
  keys("Down Down Down Down Enter Enter j Enter");
  EXPECT_TRUE(menu());
  EXPECT_TRUE(seen("1 kanaler kodade, 1 raderade"));
  EXPECT_EQ(prom::READ_DEC(0x0000, 32), std::string(32, 'F'));
  EXPECT_EQ(prom::READ_DEC(0x0010, 16), "01010C0900080700");
}

// Reasons and notes in the screen language; a plan without channels changes nothing.
TEST_F(PlanMenu, ReasonsFollowTheScreenLanguageAndAnEmptyPlanChangesNothing) {
  put("BAD.CSV", "Location,Frequency\r1,180.0\r");
  keys("Down Down Down Down Enter Enter Enter");
  menu();
  EXPECT_TRUE(seen("rad 2: TX 180.000000 MHz ligger utanför bandet 144 - 174 MHz för VR412-15B"));
  base::settings().ScreenLanguage = 1;
  keys("Down Down Down Down Enter Enter Enter");
  menu();
  EXPECT_TRUE(seen("line 2: TX 180.000000 MHz is outside the band 144 - 174 MHz of VR412-15B"));
  base::settings().ScreenLanguage = 0;

  const std::string before = banks();
  std::filesystem::remove(root / "BAD.CSV");
  put("EMPTY.CSV", "# only a comment\rLocation,Frequency\r");
  keys("Down Down Down Down Enter Enter Enter");
  EXPECT_FALSE(menu());
  EXPECT_TRUE(seen("Inga kanaler i planen, inget ändrat"));
  EXPECT_FALSE(seen("kanaler kodade"));
  EXPECT_EQ(banks(), before);
  EXPECT_TRUE(prom::state().Saved);
}

TEST_F(PlanMenu, TheMenuListsThePlanLinesWithTheirHelp) {
  keys("F1 Esc Esc");
  menu();
  EXPECT_TRUE(seen("Exportera kanalplan (CSV): the channels of both banks as a CSV"));
  terminal::screen() = host.shown();
  expectGolden("files_importexport_menu");
}

}  // namespace
