#include "base/modules.h"
#include "program/program.h"

#include "base/settings.h"
#include "radio/radio.h"
#include "base/current.h"
#include "prom/prom.h"
#include "files/temp_drive.h"
#include "support/harness.h"
#include "ui/state.h"

namespace {

// A signed configuration in the setup folder, so a start goes straight to the welcome screen.
class ProgramTest : public testing_support::TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    platform::state().env["VELK"] = root.string();
    put("R40.CFG", "O:01  Egen signatur:         TEKNIKER\r\n");
  }
};

TEST_F(ProgramTest, CommandLineChoosesStartFileOrExtension) {
  struct {
    const char* what;
    std::vector<std::string> args;
    const char* autostart;
    bool history;
    const char* startFile;
    const char* extension;
  } cases[] = {
      {"nothing", {}, "", false, "", "R40"},
      {"autostart", {}, "C:\\PROM\\A.R40", true, "C:\\PROM\\A.R40", "R40"},
      {"history", {}, "", true, "C:\\TEST.R40", "R40"},
      {"extension", {"ABC"}, "", false, "", "ABC"},
      {"short name", {"AB"}, "", false, "AB", "R40"},
      {"four letters", {"ABCD"}, "", false, "ABCD", "R40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ResetAll();
    auto& s = base::settings();
    s.AutostartFile = c.autostart;
    s.SaveFileHistory = c.history;
    s.FileHistory[0] = "TEST.R40      Provfil";
    program::EvaluateCommandLine(c.args);
    EXPECT_EQ(program::state().StartFile.str(), c.startFile);
    EXPECT_EQ(base::currentFile().FileExtension.str(), c.extension);
  }
}

TEST_F(ProgramTest, TwoArgumentsGiveTheReport) {
  keys("BSpace");  // Backspace goes on from the report, which stays drawn
  EXPECT_FALSE(run([] { program::EvaluateCommandLine({"A", "B"}); }));
  EXPECT_NE(dump().find("Module: Huvudmeny"), std::string::npos);
  EXPECT_NE(dump().find("Error message: Too many parameters"), std::string::npos);
  EXPECT_NE(dump().find("Error value:     2"), std::string::npos) << dump();

  keys("Enter");
  EXPECT_TRUE(run([] { program::EvaluateCommandLine({"A", "B"}); }));
  EXPECT_EQ(stopCode, 1);
}

TEST_F(ProgramTest, StartUpRegistersModulesInOrder) {
  program::InitModules();
  const char* want[] = {"Glob_Dec: 2000-04-24", "HexProm:  1996-03-22", "FileMenu: 2000-08-06",
                        "Print:    2000-04-24", "Hex_Edit: 1993-12-04", "SetUp:    2000-04-24"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(base::modules().Registry[i].str(), want[i]);
  EXPECT_EQ(base::currentFile().FileId.str(), "C:NONAME.R40;1");
}

// The whole start: welcome for 15 s without keys, the main menu, Avsluta.
TEST_F(ProgramTest, WelcomeTimesOutThenMainMenuThenAvsluta) {
  pause(15100);
  keys("a");
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
}

TEST_F(ProgramTest, MainMenuScreen) {
  keys("Enter");  // closes the welcome screen
  keys("Down");
  bool stopped = run([&] {
    try {
      program::RunProgram({});
    } catch (const terminal::HarnessStop& s) {
      if (!s.scriptExhausted) throw;
    }
  });
  EXPECT_FALSE(stopped);
  EXPECT_NE(row(1).find("C:NONAME.R40;1 \u2551 (C) Morrenlund 2026"), std::string::npos) << row(1);
  expectGolden("core_mainmenu");
}

}  // namespace

namespace {

class MainMenuTest : public testing_support::ScreenTest {};

TEST_F(MainMenuTest, KodningSealsTheImageOnlyWhenItChanged) {
  program::InitModules();
  radio::InitRadioTypes();
  keys("k Esc a");  // Kodning, leave at once, Avsluta
  EXPECT_FALSE(run([] { program::MainMenu(); }));
  EXPECT_EQ(prom::READ_DEC(radio::kIdBlockAddress, 32), std::string(32, 'F'));
  EXPECT_TRUE(prom::state().Saved);

  keys("k r Home Down Down Down Enter Esc");  // radio type row 4, then back to the main menu
  keys("a å");  // Avsluta, then back from the save warning: the menu stays, on Filer
  keys("a f");  // Avsluta without saving
  EXPECT_FALSE(run([] { program::MainMenu(); }));
  EXPECT_NE(prom::READ_DEC(radio::kIdBlockAddress, 32), std::string(32, 'F'));
  prom::Checksum(true);
  EXPECT_EQ(prom::state().ChecksumText.str(), "5A5A");
  EXPECT_NE(row(1).find("R40;1*"), std::string::npos) << row(1);
  EXPECT_EQ(program::state().MainMenuChoice, 6);
  EXPECT_TRUE(seen("Återgå till huvudmenyn"));
}

}  // namespace
