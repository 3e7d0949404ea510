#include <filesystem>
#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "prom/prom.h"
#include "setup/setup.h"
#include "setup/setup_fixture.h"
#include "ui/state.h"
#include "ui/window.h"

namespace {

class SettingsMenuTest : public testing_support::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    ui::InitToolkit();
    base::ResetToNoname();
    base::settings().Signature = "Kalle";
  }
  // Runs the settings menu to its end; the keys must leave it.
  void menu(const char* keyNames) {
    keys(keyNames);
    EXPECT_FALSE(run([] { setup::SettingsMenu(); }));
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
  }
  // Runs until the keys run out, for a look at a screen inside.
  void upTo(const char* keyNames, void (*fn)()) {
    keys(keyNames);
    try {
      fn();
    } catch (const terminal::HarnessStop& s) {
      EXPECT_TRUE(s.scriptExhausted);
    }
  }
};

TEST_F(SettingsMenuTest, Screen) {
  base::settings().TracePrefix = "T;";
  upTo("", [] { setup::SettingsMenu(); });
  expectGolden("setup_settings_menu");
}

TEST_F(SettingsMenuTest, SaveWritesBothFilesAndLeaves) {
  base::settings().TracePrefix = "T;";
  menu("Up Enter");  // item 14 (the bar starts on 15)
  EXPECT_NE(cfg("R40.CFG").find("T:02  Trace prefix string:   T;\r\n"), std::string::npos);
  EXPECT_NE(cfg("VELK.CFG").find("T:02  Trace prefix string:   T;\r\n"), std::string::npos);
  EXPECT_EQ(cfg("VELK.CFG").find("Q:01"), std::string::npos);

  // Leaving without saving keeps the change in memory only; the reload brings the saved value.
  keys("a");  // Trace prefix string: the entry opens at the item
  text("NEW");
  menu("Enter Esc");
  EXPECT_EQ(base::settings().TracePrefix.str(), "NEW");
  menu("h Esc");  // Hämta sparade inställningar
  EXPECT_EQ(base::settings().TracePrefix.str(), "T;");
}

TEST_F(SettingsMenuTest, SavingIntoAMissingFolderIsToldAndTheMenuStays) {
  platform::state().env["VELK"] = "C:\\GONE";
  menu("Up Enter Enter Enter Esc");  // save: one window per file, then the menu again
  EXPECT_TRUE(seen("Felorsak: Path not found"));
}

TEST_F(SettingsMenuTest, NormalSettingsAfterConfirmation) {
  auto& f = base::currentFile();
  f.CurrentName = "BASE12";
  f.FileComment = "Bas 12";
  base::UpdateFileId();
  base::settings().PageLength = 40;
  menu("s n Esc");  // Sätt normalinställningar, "Nej...?"
  EXPECT_EQ(f.CurrentName.str(), "BASE12");
  EXPECT_EQ(base::settings().PageLength, 40);
  menu("s j Esc");
  EXPECT_EQ(f.CurrentName.str(), "NONAME");
  EXPECT_EQ(f.FileComment.str(), "(C) Morrenlund 2026");
  EXPECT_EQ(f.FileId.str(), "C:NONAME.R40;1");
  EXPECT_EQ(base::settings().PageLength, 64);
  EXPECT_EQ(base::settings().Signature.str(), "");
}

TEST_F(SettingsMenuTest, Folders) {
  auto& s = base::settings();
  upTo("f", [] { setup::SettingsMenu(); });
  expectGolden("setup_folders_menu");

  keys("f s");  // Standardmapp: a bare drive stays as it is
  text("d:");
  keys("Enter");
  keys("s");  // a folder gets its backslash
  text("c:\\prom");
  keys("Enter");
  keys("u End BSpace BSpace BSpace Enter");  // an emptied folder stays empty
  keys("a Esc");  // the autostart file proposes the default folder and the current file
  keys("r k");    // toggles
  menu("Esc Esc");
  EXPECT_EQ(s.DefaultFolder.str(), "C:\\PROM\\");
  EXPECT_EQ(s.DriveLetter, 'C');
  EXPECT_EQ(s.PrintFolder.str(), "");
  EXPECT_EQ(s.AutostartFile.str(), "C:\\PROM\\NONAME.R40");
  EXPECT_TRUE(s.SaveFileHistory);
  EXPECT_TRUE(s.CompressFiles);

  keys("f s");
  text("d:");
  menu("Enter Esc Esc");
  EXPECT_EQ(s.DefaultFolder.str(), "D:");
  EXPECT_EQ(s.DriveLetter, 'D');
}

TEST_F(SettingsMenuTest, PromInfoAndReferenceDocuments) {
  keys("r z");  // PROM-info, Z-position
  text("Z12");
  keys("Enter");
  menu("p Esc Esc");  // Printout toggles
  EXPECT_TRUE(seen("8 * 1FFF"));
  EXPECT_EQ(base::settings().ZPosition.str(), "Z12");
  EXPECT_FALSE(base::settings().PromInfoPrintout);

  keys("e 2");  // Referensdokument, Doc no 2
  text("EN 300 086");
  menu("Enter Esc Esc");
  EXPECT_TRUE(seen("Referensdokument"));
  EXPECT_EQ(base::settings().DocNo2.str(), "EN 300 086");
}

TEST_F(SettingsMenuTest, PrinterSettingsOpenThePrinterMenu) {
  menu("u Esc Esc");
  EXPECT_TRUE(seen("Typ av skrivare 1"));
}

TEST_F(SettingsMenuTest, DevicesWindowShowsWhereEachDeviceLeads) {
  platform::state().env["VELK_LPT1"] = "|lp -d verkstad";
  platform::state().env["VELK_COM2"] = "";
  // The device window is reached through the programmer menu.
  upTo("p u", [] { setup::SettingsMenu(); });
  expectGolden("setup_devices");
}

TEST_F(SettingsMenuTest, SignatureIsAskedUntilItHasThreeCharacters) {
  auto& s = base::settings();
  s.Signature = "";
  upTo("", [] { setup::SignaturePrompt(); });
  expectGolden("setup_signature_prompt");

  text("Bo ");
  keys("Enter");
  text("AB  ");
  keys("Enter Esc");  // Esc keeps asking
  text("  Kalle Anka  ");
  keys("Enter");
  EXPECT_FALSE(run([] { setup::SignaturePrompt(); }));
  EXPECT_EQ(s.Signature.str(), "Kalle Anka");
  EXPECT_NE(cfg("R40.CFG").find("O:01  Egen signatur:         Kalle Anka\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root / "SETUP" / "VELK.CFG"));
}

}  // namespace
