#include "setup/config.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/settings.h"
#include "radio/radio.h"
#include "files/comments.h"
#include "base/current.h"
#include "program/program.h"
#include "setup/normal.h"
#include "setup/setup.h"
#include "setup/setup_fixture.h"
#include "ui/state.h"

namespace {

using testing_support::Lines;
using testing_support::SetupTest;

std::string Expected(const std::string& name) {
  std::ifstream in(std::string(R40_GOLDEN_DIR) + "/../setup/expected/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every stored field away from its start-up value, texts at their full length.
base::Settings Changed() {
  base::Settings s;
  s.PrintDest = 5;
  s.LeftMargin = 99;
  s.PrintLanguage = 1;
  s.PrinterType = 1;
  s.Charset = 2;
  s.SetupString = "\\027E\\027(s1p" + std::string(25, 'S');
  s.ResetString = std::string(38, 'R');
  s.PageLength = 255;
  s.Printer1 = 0;
  s.Printer2 = 1;
  s.PrintDest1 = 3;
  s.PrintDest2 = 6;
  s.LongChecksum = true;
  const std::string deep = std::string(75, 'A') + "\\";
  s.AutostartFile = "D:\\" + std::string(72, 'B') + ".R40";
  s.DefaultFolder = "D:\\" + deep;
  s.SaveFileHistory = true;
  s.PrintFolder = "E:\\" + deep;
  s.FileFilter = "*.ABC";
  s.ShowExtraComments = false;
  s.LogFileName = "F:\\" + std::string(68, 'L') + "\\LOG.TXT";
  s.ExportFolder = "G:\\" + deep;
  s.TraceFolder = "H:\\" + deep;
  s.TempFolder = "I:\\" + deep;
  s.ImportFolder = "J:\\" + deep;
  s.CompressFiles = true;
  s.BackChar = 0xB0;
  s.Sound = true;
  s.Relief = false;
  for (int i = 1; i <= 9; ++i)
    s.FileHistory[static_cast<std::size_t>(i - 1)] =
        "FILE" + std::to_string(i) + ".R40     " + std::string(46, static_cast<char>('a' + i));
  s.Signature = "Kalle Anka \x86\x84\x94 ABC";
  s.TraceDest = 6;  // CON: tracing comes on, nothing is opened
  s.TracePrefix = "TRACE PREFIX 16!";
  s.PromInfoPrintout = false;
  s.ZPosition = "Z123";
  s.PromType = "27C512-120 CERDI";
  s.PartNo = "123 456 789 012 34";
  return s;
}

std::vector<std::string> Written(const base::Settings& s, bool common) {
  return setup::ConfigLines(s, common, "R40", "22 December 2026");
}

TEST_F(SetupTest, StartUpValuesGiveTheExpectedFiles) {
  program::InitModules();
  setup::NormalSettings();
  radio::InitRadioTypes();
  base::settings().FileFilter = "*." + base::currentFile().FileExtension;
  ASSERT_TRUE(setup::WriteConfig(false));
  ASSERT_TRUE(setup::WriteConfig(true));
  EXPECT_EQ(cfg("R40.CFG"), Expected("R40.CFG"));
  EXPECT_EQ(cfg("VELK.CFG"), Expected("VELK.CFG"));
  // Written beside and swapped in: nothing else is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root / "SETUP")) ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(SetupTest, EveryFieldRoundTripsThroughTheOwnFile) {
  const base::Settings want = Changed();
  base::settings() = want;
  ASSERT_TRUE(setup::WriteConfig(false));
  base::settings() = {};
  setup::ReadConfig(true);
  const auto& s = base::settings();
  // Every stored field is in the lines, so equal lines mean equal fields.
  EXPECT_EQ(Written(s, false), Written(want, false));
  // Longer than 56 characters, read back whole.
  EXPECT_EQ(s.DefaultFolder.size(), 79u);
  EXPECT_EQ(s.FileHistory[8].size(), 60u);
  EXPECT_EQ(s.DriveLetter, 'D');
  EXPECT_TRUE(s.TraceOn);
}

// The printer settings take margins up to 255; each one comes back from the file as it was.
TEST_F(SetupTest, EveryLeftMarginAndPageLengthComesBack) {
  for (const int value : {0, 7, 99, 100, 255}) {
    SCOPED_TRACE(value);
    base::settings() = {};
    base::settings().LeftMargin = static_cast<uint8_t>(value);
    base::settings().PageLength = static_cast<uint8_t>(value);
    ASSERT_TRUE(setup::WriteConfig(false));
    base::settings() = {};
    setup::ReadConfig(true);
    EXPECT_EQ(base::settings().LeftMargin, value);
    EXPECT_EQ(base::settings().PageLength, value);
  }
}

// The entries that may hold a host path are written and read whole; every other value keeps its
// 80 columns, and the files written before (an expanded log name, values cut at 80) read as they
// always did.
TEST_F(SetupTest, HostPathEntriesRoundTripWholeAndOldFilesReadAsBefore) {
  base::Settings want = Changed();
  want.AutostartFile = "/" + std::string(300, 'a') + "/" + std::string(100, 'b') + "/START.R40";
  want.LogFileName = "/" + std::string(250, 'l') + "/" + std::string(250, 'm') + "/LOG.TXT";
  base::settings() = want;
  ASSERT_TRUE(setup::WriteConfig(false));
  EXPECT_NE(cfg("R40.CFG").find("F:08  Loggfilnamn:           " + want.LogFileName.str() + "\r\n"), std::string::npos);
  base::settings() = {};
  setup::ReadConfig(true);
  const auto& s = base::settings();
  EXPECT_EQ(s.AutostartFile.str(), want.AutostartFile.str());
  EXPECT_EQ(s.LogFileName.str(), want.LogFileName.str());
  EXPECT_EQ(Written(s, false), Written(want, false));
  EXPECT_EQ(files::HistoryLogPath(), want.LogFileName.str());

  // As the previous version wrote and read them.
  base::settings() = {};
  const std::string folder100 = "D:\\" + std::string(96, 'F') + "\\";
  putCfg("R40.CFG", Lines({
                        "F:01  Autostart filnamn:     C:\\PROM\\AUTO.R40",
                        "F:02  Standardmapp:          " + folder100,
                        "F:08  Loggfilnamn:           C:\\SETUP\\HISTORY.LOG",
                        "Q:01  File history:          A.R40         " + std::string(80, 'q'),
                        "O:01  Egen signatur:         " + std::string(100, 'S'),
                    }));
  setup::ReadConfig(true);
  EXPECT_EQ(s.AutostartFile.str(), "C:\\PROM\\AUTO.R40");
  EXPECT_EQ(s.DefaultFolder.str(), folder100.substr(0, 79));
  EXPECT_EQ(s.LogFileName.str(), "C:\\SETUP\\HISTORY.LOG");
  EXPECT_EQ(files::HistoryLogPath(), "C:\\SETUP\\HISTORY.LOG");
  EXPECT_EQ(s.FileHistory[0].str(), "A.R40         " + std::string(46, 'q'));
  EXPECT_EQ(s.Signature.str(), std::string(16, 'S'));

  // The plain default lies in the setup folder; a name with a folder stays where it says.
  base::settings().LogFileName = "HISTORY.LOG";
  EXPECT_EQ(files::HistoryLogPath(), "C:\\SETUP\\HISTORY.LOG");
  base::settings().LogFileName = "LOGG\\HISTORY.LOG";
  EXPECT_EQ(files::HistoryLogPath(), "LOGG\\HISTORY.LOG");
}

// A line of any length costs no more than its value's field: the rest is read past, and the
// next line is read as usual.
TEST_F(SetupTest, AnEndlessLineKeepsItsFieldAndTheRestIsSkipped) {
  const std::string huge(3 * 1024 * 1024, 'x');
  putCfg("R40.CFG", Lines({"F:08  Loggfilnamn:           /" + huge, "O:01  Egen signatur:         " + huge,
                           "Morrenlund " + huge, "T:02  Trace prefix string:   AFTER"}));
  setup::ReadConfig(true);
  const auto& s = base::settings();
  EXPECT_EQ(s.LogFileName.str(), "/" + std::string(setup::kMaxHostPath - 1, 'x'));
  EXPECT_EQ(s.Signature.str(), std::string(16, 'x'));
  EXPECT_EQ(s.TracePrefix.str(), "AFTER");
}

TEST_F(SetupTest, TheCommonFileLeavesTheProgramsOwnEntriesAlone) {
  const base::Settings want = Changed();
  base::settings() = want;
  ASSERT_TRUE(setup::WriteConfig(true));
  base::settings() = {};
  setup::ReadConfig(true);  // no R40.CFG: VELK.CFG is read
  const auto& s = base::settings();
  const base::Settings start;
  EXPECT_EQ(s.AutostartFile.str(), start.AutostartFile.str());
  EXPECT_EQ(s.FileFilter.str(), start.FileFilter.str());
  EXPECT_EQ(s.FileHistory[0].str(), "");
  EXPECT_EQ(s.PromInfoPrintout, start.PromInfoPrintout);
  EXPECT_EQ(s.ZPosition.str(), start.ZPosition.str());
  EXPECT_EQ(s.PromType.str(), start.PromType.str());
  EXPECT_EQ(s.PartNo.str(), start.PartNo.str());
  // Everything else came back.
  base::Settings merged = want;
  merged.AutostartFile = start.AutostartFile.str();
  merged.FileFilter = start.FileFilter.str();
  merged.FileHistory = start.FileHistory;
  merged.PromInfoPrintout = start.PromInfoPrintout;
  merged.ZPosition = start.ZPosition.str();
  merged.PromType = start.PromType.str();
  merged.PartNo = start.PartNo.str();
  EXPECT_EQ(Written(s, false), Written(merged, false));
}

TEST_F(SetupTest, TraceFileDestinationIsNotStored) {
  base::Settings s;
  s.TraceDest = 7;
  for (bool common : {false, true})
    for (const auto& line : Written(s, common)) EXPECT_NE(line.rfind("T:01", 0), 0u) << line;
}

TEST_F(SetupTest, HandWrittenFile) {
  const std::string folder60 = "D:\\" + std::string(56, 'M') + "\\";
  ASSERT_EQ(folder60.size(), 60u);
  struct {
    const char* what;
    bool brokenEntry;
  } cases[] = {{"read to the end", false}, {"stops at a non-number entry", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    base::settings() = {};
    ui::state().Colours = ui::ColoursOf(ui::ColourSet::ColourScreen);
    std::string text = Lines({
        "Handskriven",
        "",
        "F:02  Standardmapp:          D:\\FIRST\\",
        "P:08  PageLen:               70",
        "F:02  Standardmapp:          " + folder60,
        "P:01  Print dest:            NUL",  // its blank lost in an editor: no match
        "S:03  Relief:                yes",
        "F:07  Visa extra kommentar:  No",
        "P:02  LM:                    **",
        "P:04  Printer:               Epson",
        "P:03  Language:              English",
        "S:01  Back_Ch:",
        "C:05  Colour:                78",
        "Q:02  File history:          TEST.R40      Provfil",
        "p:05  lower-case group:      7-bit ASCII",
        "A:",
    });
    if (c.brokenEntry) text += Lines({"X:1a  Broken:                whatever"});
    text += Lines({"O:01  Egen signatur:         LAST"});
    putCfg("R40.CFG", text);

    setup::ReadConfig(true);
    const auto& s = base::settings();
    EXPECT_EQ(s.DefaultFolder.str(), folder60);
    EXPECT_EQ(s.PageLength, 70);
    EXPECT_EQ(s.PrintDest, 1);
    EXPECT_FALSE(s.Relief);
    EXPECT_FALSE(s.ShowExtraComments);
    EXPECT_EQ(s.LeftMargin, 0);
    EXPECT_EQ(s.PrinterType, 2);
    EXPECT_EQ(s.PrintLanguage, 1);
    EXPECT_EQ(s.BackChar, 0xB1);
    EXPECT_EQ(s.Charset, 0);
    EXPECT_EQ(ui::Attr(ui::Colour::GridCursor), 78);
    EXPECT_EQ(s.FileHistory[1].str(), "TEST.R40      Provfil");
    // Entries after the broken one are not read, and the closing steps are not run.
    EXPECT_EQ(s.Signature.str(), c.brokenEntry ? "" : "LAST");
    EXPECT_EQ(s.DriveLetter, c.brokenEntry ? 'C' : 'D');
  }
  EXPECT_FALSE(seen("FELMEDDELANDE"));
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(SetupTest, OwnFileFirstThenTheCommonOneThenNothing) {
  const std::string own = Lines({"O:01  Egen signatur:         OWN"});
  const std::string common = Lines({"O:01  Egen signatur:         COMMON", "T:02  Trace prefix string:   P"});
  putCfg("VELK.CFG", common);
  putCfg("r40.cfg", own);  // found whatever its case
  setup::ReadConfig(true);
  EXPECT_EQ(base::settings().Signature.str(), "OWN");
  EXPECT_EQ(base::settings().TracePrefix.str(), "");

  std::filesystem::remove(root / "SETUP" / "r40.cfg");
  setup::ReadConfig(true);
  EXPECT_EQ(base::settings().Signature.str(), "COMMON");
  EXPECT_EQ(base::settings().TracePrefix.str(), "P");

  std::filesystem::remove(root / "SETUP" / "VELK.CFG");
  base::settings().Signature = "KEPT";
  setup::ReadConfig(true);
  EXPECT_EQ(base::settings().Signature.str(), "KEPT");
  EXPECT_FALSE(seen("FELMEDDELANDE"));
}

TEST_F(SetupTest, HistoryIsReadOnlyWhenAsked) {
  putCfg("R40.CFG", Lines({"Q:01  File history:          FROMFILE.R40", "O:01  Egen signatur:         SIG"}));
  base::settings().FileHistory[0] = "INMEMORY.R40";
  setup::ReadConfig(false);
  EXPECT_EQ(base::settings().FileHistory[0].str(), "INMEMORY.R40");
  EXPECT_EQ(base::settings().Signature.str(), "SIG");
  setup::ReadConfig(true);
  EXPECT_EQ(base::settings().FileHistory[0].str(), "FROMFILE.R40");
}

TEST_F(SetupTest, IoErrorsAreToldAndTheProgramGoesOn) {
  // Missing setup folder: the write is refused with the file error window.
  platform::state().env["VELK"] = "C:\\MISSING";
  keys("Enter");
  bool ok = true;
  EXPECT_FALSE(run([&] { ok = setup::WriteConfig(false); }));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(seen("Felorsak: Path not found"));
  EXPECT_TRUE(seen("C:\\MISSING\\R40.CFG"));

  // A read that fails half-way (the process's memory map reads as an I/O error at offset 0).
  platform::state().env["VELK"] = "C:\\SETUP";
  ASSERT_EQ(symlink("/proc/self/mem", (root / "SETUP" / "R40.CFG").c_str()), 0);
  putCfg("VELK.CFG", Lines({"O:01  Egen signatur:         COMMON"}));
  keys("Enter");
  EXPECT_FALSE(run([] { setup::ReadConfig(true); }));
  EXPECT_TRUE(seen("Felorsak: Disk read error"));
  EXPECT_EQ(base::settings().Signature.str(), "");
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace

namespace {

// The programmer's device name: a later entry that older readers skip, so it is written only
// when set, as the own file's last line, and read back whole.
TEST_F(SetupTest, TheProgrammerDeviceIsTheLastEntryOnlyWhenSetAndReadWhole) {
  base::Settings s;
  for (const auto& line : Written(s, false)) EXPECT_NE(line.substr(0, 4), "I:05");
  s.ProgDevice = "AT27C512R@DIP28 " + std::string(54, 'x');  // 70 characters
  const auto lines = Written(s, false);
  EXPECT_EQ(lines.back(), "I:05  Programmer device:     " + s.ProgDevice.str());
  for (const auto& line : Written(s, true)) EXPECT_NE(line.substr(0, 4), "I:05");
  base::settings() = s;
  ASSERT_TRUE(setup::WriteConfig(false));
  base::settings() = {};
  setup::ReadConfig(true);
  EXPECT_EQ(base::settings().ProgDevice.str(), s.ProgDevice.str());
}

}  // namespace
