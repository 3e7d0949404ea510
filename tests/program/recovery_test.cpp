#include "program/recovery.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/current.h"
#include "files/promfile.h"
#include "files/temp_drive.h"
#include "platform/files.h"
#include "prom/prom.h"

namespace {

namespace fs = std::filesystem;

// The image as bytes, to compare two images.
std::string Cells() {
  const prom::State& p = prom::state();
  return std::string(reinterpret_cast<const char*>(p.cells.data()), p.cells.size());
}

// C: is a temporary folder with BASE7.R40 in PROM\; the setup folder is C:\SETUP.
class RecoveryTest : public testing_support::TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    fs::create_directories(root / "PROM");
    fs::create_directories(root / "SETUP");
    fs::copy_file(std::string(R40_GOLDEN_DIR) + "/../batch/fixtures/BASE7.R40", root / "PROM" / "BASE7.R40");
    original = get("PROM/BASE7.R40");
    reset();
  }
  // Every module afresh, on the same drive and setup folder.
  void reset() {
    testing_support::ResetAll();
    platform::state().env["VELK_C"] = root.string();
    platform::state().env["VELK"] = (root / "SETUP").string();
  }
  // Loads the file as the current one and changes a cell, unsaved.
  void editFile(const std::string& path) {
    ASSERT_EQ(codec::ReadPromFile(path).io, platform::kIoOk);
    ASSERT_TRUE(prom::state().Saved);
    prom::WRITE_DEC(0x10, "A5", 2);
    prom::state().Saved = false;
    edited = Cells();
  }
  // The recovery file loads to the edited image.
  void expectImageIn(const std::string& path) {
    reset();
    ASSERT_EQ(codec::ReadPromFile(path).io, platform::kIoOk) << path;
    EXPECT_EQ(prom::READ_DEC(0x10, 2), "A5");
    EXPECT_TRUE(Cells() == edited) << "the recovery file holds another image";
  }
  std::string original, edited;
};

TEST_F(RecoveryTest, TheUnsavedImageGoesBesideTheFileAndTheNoteNamesIt) {
  editFile("C:\\PROM\\BASE7.R40");
  const std::string place = program::KeepUnsavedImage();
  EXPECT_EQ(place, "C:\\PROM\\BASE7.SAV");
  EXPECT_EQ(get("PROM/BASE7.R40"), original) << "the real file was changed";
  // The note holds the host path, which stays right whatever the drives are at the next start.
  EXPECT_EQ(get("SETUP/R40.REC"), (root / "PROM" / "BASE7.SAV").string() + "\r\n");
  expectImageIn("C:\\PROM\\BASE7.SAV");
}

TEST_F(RecoveryTest, TheRecoveryFileTakesTheFileOwnNameInItsCase) {
  struct {
    const char* file;
    const char* other;  // a file of the same DOS form beside it
    const char* kept;
  } cases[] = {
      {"STATION_NORTH.R40", "STATION_.SAV", "STATION_NORTH.SAV"},
      {"twin.r40", "TWIN.SAV", "twin.SAV"},
      {"my file.r40", "", "my file.SAV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    reset();
    fs::copy_file(root / "PROM" / "BASE7.R40", root / "PROM" / c.file, fs::copy_options::overwrite_existing);
    if (*c.other) put(std::string("PROM/") + c.other, "other");
    editFile(std::string("C:\\PROM\\") + c.file);
    EXPECT_EQ(program::KeepUnsavedImage(), std::string("C:\\PROM\\") + c.kept);
    if (*c.other) {
      EXPECT_EQ(get(std::string("PROM/") + c.other), "other") << "another file was replaced";
    }
    expectImageIn((root / "PROM" / c.kept).string());
  }
}

TEST_F(RecoveryTest, NothingUnsavedKeepsNothing) {
  ASSERT_EQ(codec::ReadPromFile("C:\\PROM\\BASE7.R40").io, platform::kIoOk);
  EXPECT_EQ(program::KeepUnsavedImage(), "");
  EXPECT_FALSE(fs::exists(root / "PROM" / "BASE7.SAV"));
  EXPECT_FALSE(fs::exists(root / "SETUP" / "R40.REC"));
}

TEST_F(RecoveryTest, WhereTheFileWasCannotBeWrittenTheSetupFolderTakesIt) {
  struct {
    const char* what;
    const char* load;       // as the current file
    const char* beside;     // what is done to its place before the stop
  } cases[] = {
      {"folder gone", "C:\\PROM\\BASE7.R40", "remove"},
      {"the current file is the recovery name", "C:\\PROM\\BASE7.SAV", "keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    fs::create_directories(root / "PROM");
    fs::copy_file(std::string(R40_GOLDEN_DIR) + "/../batch/fixtures/BASE7.R40", root / "PROM" / "BASE7.R40",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(root / "PROM" / "BASE7.R40", root / "PROM" / "BASE7.SAV", fs::copy_options::overwrite_existing);
    fs::remove(root / "SETUP" / "BASE7.SAV");
    editFile(c.load);
    if (std::string(c.beside) == "remove") fs::remove_all(root / "PROM");
    const std::string place = program::KeepUnsavedImage();
    EXPECT_EQ(place, (root / "SETUP").string() + "/BASE7.SAV");
    if (std::string(c.beside) == "keep") {
      EXPECT_EQ(get("PROM/BASE7.SAV"), original) << "the recovery file replaced the real one";
    }
    expectImageIn(place);
  }
}

// Shown once when the note could not be written, and when it cannot be taken away: while the
// kept file (or the note) is newer than the configuration, which an orderly end writes.
TEST_F(RecoveryTest, ARecoveryFileIsPointedOutOnceWithoutItsNoteOrWithANoteThatStays) {
  const auto ago = [](int seconds) { return fs::file_time_type::clock::now() - std::chrono::seconds(seconds); };
  // The window waits for the Enter queued when it is expected; one not expected would find no key.
  const auto expectShown = [&](std::string_view lastFile, bool expected) {
    SCOPED_TRACE(std::string(lastFile) + (expected ? " shown" : " not shown"));
    const int flushes = host.flushes();
    if (expected) keys("Enter");
    EXPECT_FALSE(run([&] { program::ShowRecoveryNote(lastFile); }));
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(host.flushes() != flushes, expected);
  };
  // No note: the setup folder takes none (its name is a folder).
  fs::create_directory(root / "SETUP" / "R40.REC");
  put("SETUP/R40.CFG", "O:01  Egen signatur:         KALLE\r\n");
  fs::last_write_time(root / "SETUP/R40.CFG", ago(60));
  fs::last_write_time(root / "PROM/BASE7.R40", ago(60));
  editFile("C:\\PROM\\BASE7.R40");
  ASSERT_EQ(program::KeepUnsavedImage(), "C:\\PROM\\BASE7.SAV");
  expectShown("C:\\PROM\\BASE7.R40", true);
  expectShown("", false);  // no history, nowhere to look
  expectShown("C:\\PROM\\OTHER.R40", false);
  // An orderly end wrote the configuration since: not again.
  fs::last_write_time(root / "SETUP/R40.CFG", ago(0));
  expectShown("C:\\PROM\\BASE7.R40", false);
  // The file saved since the hang-up: its recovery file is old news.
  fs::last_write_time(root / "SETUP/R40.CFG", ago(60));
  fs::last_write_time(root / "PROM/BASE7.R40", ago(0));
  expectShown("C:\\PROM\\BASE7.R40", false);

  // A note that can be neither removed nor emptied (read-only, even for root).
  fs::remove(root / "SETUP" / "R40.REC");
  put("SETUP/R40.REC", (root / "PROM" / "BASE7.SAV").string() + "\r\n");
  fs::permissions(root / "SETUP/R40.REC", fs::perms::owner_read | fs::perms::group_read);
  expectShown("", true);
  EXPECT_TRUE(fs::exists(root / "SETUP/R40.REC"));
  fs::last_write_time(root / "SETUP/R40.CFG", ago(0));
  expectShown("", false);
}

TEST_F(RecoveryTest, TheStopHookKeepsTheImageOnAHangUpOrTerminationOnly) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE(sig);
    reset();
    fs::remove(root / "PROM" / "BASE7.SAV");
    editFile("C:\\PROM\\BASE7.R40");
    platform::SetStopHook(program::KeepOnStop);
    platform::RunStopHook(sig);
    EXPECT_EQ(fs::exists(root / "PROM" / "BASE7.SAV"), sig == SIGHUP || sig == SIGTERM || sig == SIGINT);
    EXPECT_EQ(platform::state().stopHook, nullptr) << "the hook runs once";
  }
}

TEST_F(RecoveryTest, TheNextStartNamesTheRecoveryFileOnce) {
  editFile("C:\\PROM\\BASE7.R40");
  ASSERT_FALSE(program::KeepUnsavedImage().empty());
  keys("Enter");
  host.recordFrames(true);
  ASSERT_FALSE(run([] { program::ShowRecoveryNote(); }));
  EXPECT_TRUE(seen("Osparade ändringar från förra körningen finns i"));
  EXPECT_TRUE(seen("BASE7.SAV"));
  EXPECT_FALSE(fs::exists(root / "SETUP" / "R40.REC"));
  EXPECT_EQ(host.pending(), 0u) << "the window waits for Enter";
  EXPECT_TRUE(fs::exists(root / "PROM" / "BASE7.SAV")) << "the recovery file itself stays";

  // Shown once; and a note whose file has gone since shows nothing (a window would wait for a
  // key, and the script has none).
  const int flushes = host.flushes();
  ASSERT_FALSE(run([] { program::ShowRecoveryNote(); }));
  put("SETUP/R40.REC", (root / "GONE.SAV").string() + "\r\n");
  ASSERT_FALSE(run([] { program::ShowRecoveryNote(); }));
  EXPECT_EQ(host.flushes(), flushes);
  EXPECT_FALSE(fs::exists(root / "SETUP" / "R40.REC"));
}

}  // namespace
