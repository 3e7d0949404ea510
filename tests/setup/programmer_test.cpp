#include <filesystem>
#include <string>

#include "base/current.h"
#include "base/settings.h"
#include "chip/chip.h"
#include "chip/chip_fixture.h"
#include "prom/prom.h"
#include "setup/setup.h"
#include "ui/state.h"
#include "ui/window.h"

namespace {

class ProgrammerMenu : public testing_support::ChipTest {
 protected:
  void SetUp() override {
    ChipTest::SetUp();
    ui::InitToolkit();
    base::ResetToNoname();
    prom::state().Saved = true;
    base::settings().Signature = "Kalle";
    platform::state().env["VELK_C"] = dir.string();
    base::settings().LogFileName = "C:\\HISTORY.LOG";
  }
  // Runs the settings menu until the keys run out, for a look at a window inside.
  void upTo(const char* keyNames) {
    keys(keyNames);
    try {
      replaced = setup::SettingsMenu();
    } catch (const terminal::HarnessStop& s) {
      EXPECT_TRUE(s.scriptExhausted);
    }
  }
  // Runs it to its end.
  void menu(const char* keyNames) {
    keys(keyNames);
    EXPECT_FALSE(run([this] { replaced = setup::SettingsMenu(); }));
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
  }
  // Runs an action of the menu: its keys, then, typed once the result window shows, the rest.
  void action(const char* keyNames, const char* afterwards) {
    keys(keyNames);
    pause(1);
    menu(afterwards);
  }
  bool replaced = false;
};

TEST_F(ProgrammerMenu, Screen) {
  upTo("p");
  expectGolden("setup_programmer_menu");
}

TEST_F(ProgrammerMenu, HelpListsEveryLineAndTheVariables) {
  upTo("p F1");
  EXPECT_TRUE(seen("Enhetsnamn: kretsens namn för programmeraren, {device} i kommandot"));
  EXPECT_TRUE(seen("Miljön före start: VELK_PROG_WRITE, _READ, _BLANK, _TIMEOUT, _DEVICE"));
}

TEST_F(ProgrammerMenu, CommandsAsTheyStand) {
  platform::state().env["VELK_PROG_BLANK"] = "";
  platform::state().env["VELK_PROG_TIMEOUT"] = "2 min";
  upTo("p k");
  EXPECT_TRUE(seen("  fakeprog.sh -p {device} -w {file}"));
  EXPECT_TRUE(seen("  (inte satt)"));
  EXPECT_TRUE(seen("Tidsgräns (VELK_PROG_TIMEOUT): 120 s"));
  EXPECT_TRUE(seen("VELK_PROG_TIMEOUT är inget antal sekunder: 120 s gäller."));
  EXPECT_TRUE(seen("Enhetsnamn: 27C64 (från PROM-typen)"));
}

TEST_F(ProgrammerMenu, AMismatchShowsTheCellsWithBothValues) {
  fault("stuck");
  upTo("p p");
  expectGolden("setup_programmer_mismatch");
  EXPECT_FALSE(std::filesystem::exists(dir / "HISTORY.LOG"));
  expectNothingLeft();
}

TEST_F(ProgrammerMenu, AGoodProgrammingIsLoggedAndLeavesTheImage) {
  const std::string before = chip::ImageBytes();
  action("p p", "Enter Esc Esc");
  EXPECT_TRUE(seen("Kretsen är programmerad och verifierad."));
  EXPECT_TRUE(seen("Kommando fakeprog.sh, slutstatus 0."));
  const std::string log = read("HISTORY.LOG");
  EXPECT_NE(log.find("NONAME"), std::string::npos) << log;
  EXPECT_NE(log.find("PROM 27C64 programmerad, checksumma " + prom::state().ChecksumText.str()), std::string::npos)
      << log;
  EXPECT_EQ(chip::ImageBytes(), before);
  EXPECT_TRUE(prom::state().Saved);
  EXPECT_FALSE(replaced);
}

// Esc ends the command whatever was typed before it; the keys typed during the wait are dropped,
// so the result window stays until a key typed after it.
TEST_F(ProgrammerMenu, EscEndsAHangingCommandAtOnce) {
  for (const char* typed : {"Esc", "Down Enter Esc", "Down Enter Esc Esc Esc"}) {
    SCOPED_TRACE(typed);
    fault("hang");
    std::filesystem::remove(dir / "log.pids");
    keys("p p");
    keys(typed);
    action("", "Enter Esc Esc");
    EXPECT_TRUE(seen("Programmerar kretsen ..."));
    EXPECT_TRUE(seen("Programmerar kretsen: avbrutet med Esc; kommandot avslutat."));
    EXPECT_TRUE(seen("Kretsen kan vara delvis programmerad."));
    EXPECT_TRUE(seen("fakeprog: waiting for the programmer"));
    EXPECT_TRUE(prom::state().Saved);
    expectNothingLeft();
  }
}

TEST_F(ProgrammerMenu, ReadingAChipReplacesTheImage) {
  std::string chipBytes(8192, '\xFF');
  chipBytes[5] = '\x12';
  write("chip.bin", chipBytes);
  action("p l", "Enter Esc Esc");
  EXPECT_TRUE(seen("Kretsen är inläst: 2000h bytes."));
  EXPECT_EQ(chip::ImageBytes(), chipBytes);
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_TRUE(replaced);
}

TEST_F(ProgrammerMenu, AWrongSizeLeavesTheImage) {
  write("chip.bin", std::string(1000, '\0'));
  const std::string before = chip::ImageBytes();
  action("p l", "Enter Esc Esc");
  EXPECT_TRUE(seen("Fel längd: 03E8h bytes lästa, ingen storlek i tabellen."));
  EXPECT_TRUE(seen("Bilden är oförändrad."));
  EXPECT_EQ(chip::ImageBytes(), before);
  EXPECT_FALSE(replaced);
}

TEST_F(ProgrammerMenu, TheDeviceNameIsSetApartAndTheEnvironmentGoesFirst) {
  keys("p e");
  for (int i = 0; i < 5; ++i) keys("Del");
  text("27C256");
  menu("Enter Esc Esc");
  EXPECT_EQ(base::settings().ProgDevice.str(), "27C256");
  EXPECT_EQ(chip::DeviceName(), "27C256");
  // The environment's name goes first and is shown, but is not copied into the setting.
  platform::state().env["VELK_PROG_DEVICE"] = "AT27C512R@DIP28";
  EXPECT_EQ(chip::DeviceName(), "AT27C512R@DIP28");
  keys("p e End");
  text("A");
  menu("Enter Esc Esc");
  EXPECT_TRUE(seen("Enhetsnamn: AT27C512R@DIP28 (VELK_PROG_DEVICE)"));
  EXPECT_EQ(base::settings().ProgDevice.str(), "27C256A");
}

}  // namespace
