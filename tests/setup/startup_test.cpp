// Start-up and shutdown as far as the configuration, the signature and the file history go.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "files/promfile.h"
#include "prom/prom.h"
#include "program/program.h"
#include "setup/setup_fixture.h"

namespace {

using testing_support::Lines;

class StartUpTest : public testing_support::SetupTest {
 protected:
  // A new process on the same folders.
  void restart() {
    testing_support::ResetAll();
    platform::state().env["VELK_C"] = root.string();
    platform::state().env["VELK"] = "C:\\SETUP";
  }
  bool shownSince(std::size_t frame, const std::string& text) const {
    const auto& f = host.frames();
    for (std::size_t i = frame; i < f.size(); ++i)
      if (f[i].find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(StartUpTest, FirstStartAsksForTheSignatureAndTheNextGoesStraightOn) {
  text("Bo ");
  keys("Enter");
  text("Kalle");
  keys("Enter");
  keys("Enter a");  // the welcome screen, Avsluta
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
  EXPECT_TRUE(seen("To personalize your copy of the R40 program, enter"));
  EXPECT_NE(cfg("R40.CFG").find("O:01  Egen signatur:         Kalle\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root / "SETUP" / "VELK.CFG"));

  restart();
  const std::size_t from = host.frames().size();
  keys("Enter a");
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
  EXPECT_FALSE(shownSince(from, "To personalize"));
  EXPECT_EQ(base::settings().Signature.str(), "Kalle");
}

TEST_F(StartUpTest, HistoryStartFileAndTheHistoryStoredAtShutdown) {
  std::filesystem::copy_file(std::string(R40_GOLDEN_DIR) + "/../e2e/fixtures/BASE12.R40", root / "BASE12.R40");
  // Shutdown reads the file again before it writes it: the prefix typed below is not kept.
  putCfg("R40.CFG", Lines({"F:03  Spara filhistorik:     Yes", "O:01  Egen signatur:         SIG",
                           "T:02  Trace prefix string:   ", "Q:01  File history:          BASE12.R40    Bas 12"}));
  keys("Enter");  // the welcome screen
  keys("i a");    // Inställningar, Trace prefix string: changed but not saved
  text("XX");
  keys("Enter Esc");
  keys("a");  // Avsluta
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
  EXPECT_EQ(base::currentFile().CurrentName.str(), "BASE12");

  const std::string saved = cfg("R40.CFG");
  EXPECT_NE(saved.find("Q:01  File history:          BASE12.R40    Bas 12 G\x94teborg, kanalplan 1\r\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("Q:02  File history:          \r\n"), std::string::npos);
  EXPECT_NE(saved.find("T:02  Trace prefix string:   \r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("O:01  Egen signatur:         SIG\r\n"), std::string::npos);

  // With the history off, shutdown leaves the file alone; an empty history names no start file.
  restart();
  putCfg("R40.CFG", Lines({"O:01  Egen signatur:         SIG"}));
  keys("Enter a");
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
  EXPECT_EQ(cfg("R40.CFG"), Lines({"O:01  Egen signatur:         SIG"}));
  restart();
  putCfg("R40.CFG", Lines({"F:03  Spara filhistorik:     Yes", "O:01  Egen signatur:         SIG"}));
  const std::size_t from = host.frames().size();
  keys("Enter a");
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
  EXPECT_FALSE(shownSince(from, "Can't find"));
}

// A configuration that names a trace device and then stops at a bad entry: the device is open
// from the start, so a trace switched on with Ctrl-T reaches it.
TEST_F(StartUpTest, TraceDeviceBeforeABadEntryIsOpenedAtStart) {
  platform::state().env["VELK_LPT1"] = (root / "lpt1.out").string();
  putCfg("R40.CFG", Lines({"O:01  Egen signatur:         SIG", "T:01  Trace destination:     LPT1",
                           "X:1a  Broken:                whatever"}));
  keys("Enter CtrlT h");  // the welcome screen, trace on, the hex editor
  text("42");
  pause(100);       // typed after the write: an Esc waiting at it would cancel it
  keys("Esc a f");  // leave it, Avsluta without saving
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
  EXPECT_EQ(get("lpt1.out"), Lines({"A=0000,D=42;"}));
  EXPECT_FALSE(seen("FELMEDDELANDE"));
}

// A setup folder of 200 characters, given as a host path or as a DOS path, holds the history log
// and the configuration file under their whole names; a start file given as a host path of 150
// characters loads, and a save back to it logs its line.
TEST_F(StartUpTest, LongSetupFolderAndHostStartPath) {
  const std::string startDir = (root / std::string(150 - root.string().size() - 11, 'p')).string();
  const std::string start = startDir + "/START.R40";
  ASSERT_EQ(start.size(), 150u);
  const std::string hostSetup = (root / std::string(200 - root.string().size() - 1, 'h')).string();
  ASSERT_EQ(hostSetup.size(), 200u);
  const std::string dosName(197, 'V');
  struct {
    const char* what;
    std::string velk;
    std::filesystem::path folder;
  } cases[] = {{"a host path", hostSetup, hostSetup}, {"a DOS path", "C:\\" + dosName, root / dosName}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    std::filesystem::create_directories(startDir);
    std::filesystem::create_directories(c.folder);
    platform::state().env["VELK"] = c.velk;
    put(start.substr(root.string().size() + 1), "#1,RT1,1FFF,FF,2,A,004\r\n#2,2026-12-01,SIG,Lang\r\nS1040010AA41\r\n");
    std::ofstream(c.folder / "R40.CFG", std::ios::binary) << Lines({"O:01  Egen signatur:         SIG"});
    keys("Enter a");
    EXPECT_FALSE(run([&] { EXPECT_EQ(program::RunProgram({start}), 0); }));
    EXPECT_EQ(base::currentFile().CurrentPath.str(), start);
    EXPECT_EQ(base::currentFile().FileRevision, 4);
    EXPECT_EQ(prom::READ_DEC(0x10, 2), "AA");

    // Saved back to the path it came from: no question, and the log line in the setup folder.
    prom::state().Saved = false;
    text("andrad");
    keys("Enter");
    run([&] { files::SavePromFile(start, 0, prom::state().PromEnd, true, false); });
    EXPECT_EQ(host.pending(), 0u) << "the change note was asked for";
    EXPECT_TRUE(prom::state().Saved);
    EXPECT_EQ(base::currentFile().FileRevision, 5);
    std::ifstream in(c.folder / "HISTORY.LOG", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, "2026-12-22  C:START.R40;5      Lang\r\n");
    EXPECT_FALSE(seen("Not a valid DOS file name"));
    EXPECT_FALSE(seen("FELMEDDELANDE"));

    // The configuration file under the long folder, with the log's plain name.
    ASSERT_TRUE(setup::WriteConfig(false));
    std::ifstream cfgIn(c.folder / "R40.CFG", std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(cfgIn)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("F:08  Loggfilnamn:           HISTORY.LOG\r\n"), std::string::npos);
  }
}

TEST_F(StartUpTest, TraceFileIsClosedAtShutdown) {
  putCfg("R40.CFG", Lines({"O:01  Egen signatur:         SIG"}));
  keys("Enter");                  // the welcome screen
  keys("i t Up Enter Enter Esc");  // Inställningar, Trace destination FILE, OK, leave
  keys("a");
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
  EXPECT_EQ(get("TRACE.TXT"), Lines({"TA:QNBTEST;"}));
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

}  // namespace

namespace {

// Alt-X deep in a screen leaves without the save question and without the shutdown, so the
// configuration file stays as it was; the run still comes back with exit code 0.
TEST_F(StartUpTest, AltXUnwindsWithoutTheShutdown) {
  const std::string before = Lines({"F:03  Spara filhistorik:     Yes", "O:01  Egen signatur:         SIG"});
  putCfg("R40.CFG", before);
  keys("Enter h");  // the welcome screen, the hex editor
  text("42");
  keys("F2 AltX J");  // a cell changed; in the Go To entry Alt-X, answered yes
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_FALSE(seen("Återgå till huvudmenyn"));
  EXPECT_EQ(cfg("R40.CFG"), before);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(row(y), std::string(80, ' ')) << y;

  // At the signature prompt of a first start: nothing asked again, nothing written.
  restart();
  std::filesystem::remove(root / "SETUP" / "R40.CFG");
  keys("AltX");
  EXPECT_FALSE(run([] { EXPECT_EQ(program::RunProgram({}), 0); }));
  EXPECT_FALSE(std::filesystem::exists(root / "SETUP" / "R40.CFG"));
}

}  // namespace
