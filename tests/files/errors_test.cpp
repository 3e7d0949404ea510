#include "files/errors.h"

#include <string>

#include "files/temp_drive.h"
#include "platform/text.h"
#include "ui/state.h"

namespace {

using testing_support::TempDriveTest;
using platform::IoCode;
using platform::kIoOk;

class FileErrors : public TempDriveTest {
 protected:
  // Columns of the window's top corners on row y of the shown screen (0 when missing).
  std::pair<int, int> corners(int y) const {
    std::string row = terminal::RowUtf8(host.shown(), y);
    auto left = row.find("┌"), right = row.find("┐");
    if (left == std::string::npos || right == std::string::npos) return {0, 0};
    // Every cell before the corner is one byte here (blanks and box lines are not).
    auto col = [&](std::size_t at) {
      int n = 1;
      for (std::size_t i = 0; i < at;) {
        auto b = static_cast<unsigned char>(row[i]);
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        ++n;
      }
      return n;
    };
    return {col(left), col(right)};
  }
};

TEST_F(FileErrors, MissingFolderNamesFileAndCause) {
  keys("Enter");
  platform::File f;
  IoCode opened = kIoOk;
  run([&] { opened = files::OpenTextFile(files::kOpenWrite, f, "C:\\NOPE\\BASE12.R40"); });
  EXPECT_FALSE(platform::IsOpen(f));
  EXPECT_EQ(opened, platform::kPathNotFound);
  EXPECT_EQ(host.pending(), 0u);
  terminal::Screen after = terminal::screen();
  terminal::screen() = host.shown();
  expectGolden("files_error_window");
  // The window is gone once Enter was pressed.
  EXPECT_EQ(terminal::RowUtf8(after, 9).find("Filen"), std::string::npos);
}

TEST_F(FileErrors, CauseTexts) {
  struct {
    int code;
    std::string text;
  } cases[] = {
      {2, "File not found"},          {3, "Path not found"},
      {4, "Too many open files"},     {5, "File acess denied"},
      {101, "Disk write error (disk full)"}, {106, "Invalid numeric format"},
      {123, "Not a valid DOS file name"},
      {150, "Disk is write protected"}, {152, "Drive not ready"},
      {161, "Device read fault"},     {255, "You pressed [Esc] key"},
      {12, " 12"},                    {7, "  7"},
      {200, "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(platform::CauseText(static_cast<IoCode>(c.code)), c.text);
  }
}

TEST_F(FileErrors, WindowWidensForLongPathsAndStaysOnScreen) {
  struct {
    std::string path;
    int left, right;  // frame columns
    std::string shows;
  } cases[] = {
      {"C:\\A.R40", 9, 72, "Filen C:\\A.R40 kan inte behandlas"},
      // The advice line needs 60 columns even when the path is a little over 15.
      {"C:\\PROM\\BASE12.R40", 9, 72, "Filen C:\\PROM\\BASE12.R40 kan inte behandlas"},
      {"C:\\" + std::string(33, 'P') + "\\X.R", 4, 77, "kan inte behandlas"},  // 40: 70 + 2
      {"C:\\" + std::string(60, 'Q') + "\\LAST.R40", 1, 80, "QQQ\\LAST.R40 kan inte behandlas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    keys("Enter");
    run([&] { files::ReportFileError(platform::kPathNotFound, c.path); });
    EXPECT_EQ(corners(7), std::make_pair(c.left, c.right));
    std::string shown = terminal::Dump(host.shown());
    EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
    EXPECT_EQ(shown.find(c.path.substr(0, 20)) == std::string::npos, c.right == 80);
    EXPECT_NE(shown.find("Var vänlig vidtag åtgärder för att rätta till felet!"), std::string::npos);
  }
}

TEST_F(FileErrors, CheckIoTakesTheLastCodeAndAWaitingEsc) {
  // A key other than Esc is no error and stays waiting for the screen that reads it, and so
  // does an Esc typed after it.
  keys("x Esc");
  IoCode failed = platform::kDiskReadError;
  run([&] { failed = files::CheckIo(kIoOk, "C:\\A.R40"); });
  EXPECT_EQ(failed, kIoOk);
  ASSERT_EQ(host.pending(), 2u);
  EXPECT_EQ(terminal::ReadKey(0), testing_support::K("x"));
  EXPECT_EQ(terminal::ReadKey(0), testing_support::K("Esc"));

  // The last operation's failure.
  platform::File closed;
  std::string line;
  keys("Enter");  // the check leaves it; the window takes it
  run([&] { failed = files::CheckIo(platform::ReadLine(closed, line), "C:\\A.R40"); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(failed, platform::kFileNotOpen);
  EXPECT_NE(shownDump().find("Felorsak: File not open"), std::string::npos);

  // Nothing of the failure stays behind: the next operation's check is clean.
  put("a.r40", "S9030000FC\r\n");
  platform::File open;
  ASSERT_EQ(platform::OpenFile(open, "C:\\A.R40", platform::Mode::Read), kIoOk);
  run([&] { failed = files::CheckIo(platform::ReadLine(open, line), "C:\\A.R40"); });
  EXPECT_EQ(failed, kIoOk);
  files::AbortTextFile(open);
}

TEST_F(FileErrors, EscDuringReplaceStopsAndKeepsTheOldFile) {
  put("base12.r40", "OLD\r\n");
  platform::File f;
  ASSERT_EQ(files::OpenTextFile(files::kOpenReplace, f, "C:\\BASE12.R40"), kIoOk);
  int written = 0;
  IoCode stopped = kIoOk;
  keys("Esc Enter");
  run([&] {
    for (int i = 0; i < 100 && stopped == kIoOk; ++i) {
      const IoCode code = platform::WriteLine(f, "S1130000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEC");
      ++written;
      stopped = files::CheckIo(code, "C:\\BASE12.R40");
    }
    if (stopped != kIoOk) files::AbortTextFile(f);
  });
  EXPECT_EQ(written, 1);
  EXPECT_EQ(stopped, platform::kEscPressed);
  EXPECT_NE(shownDump().find("Felorsak: You pressed [Esc] key"), std::string::npos);
  EXPECT_EQ(get("base12.r40"), "OLD\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);
}

TEST_F(FileErrors, OpenModes) {
  platform::File f;
  // Append creates a missing file, then adds to it.
  for (const char* l : {"first", "second"}) {
    ASSERT_EQ(files::OpenTextFile(files::kOpenAppend, f, "C:\\LOG.TXT"), kIoOk);
    EXPECT_EQ(files::CheckIo(platform::WriteLine(f, l), "C:\\LOG.TXT"), kIoOk);
    ASSERT_EQ(files::CloseTextFile(f, "C:\\LOG.TXT"), kIoOk);
  }
  EXPECT_EQ(get("LOG.TXT"), "first\r\nsecond\r\n");

  // Write empties the file in place; an existing name is found regardless of case.
  ASSERT_EQ(files::OpenTextFile(files::kOpenWrite, f, "C:\\log.txt"), kIoOk);
  EXPECT_EQ(get("LOG.TXT"), "");
  ASSERT_EQ(files::CloseTextFile(f, "C:\\log.txt"), kIoOk);

  // Replace shows the new contents only once closed.
  put("LOG.TXT", "OLD\r\n");
  ASSERT_EQ(files::OpenTextFile(files::kOpenReplace, f, "C:\\LOG.TXT"), kIoOk);
  ASSERT_EQ(platform::WriteLine(f, "NEW"), kIoOk);
  EXPECT_EQ(get("LOG.TXT"), "OLD\r\n");
  ASSERT_EQ(files::CloseTextFile(f, "C:\\LOG.TXT"), kIoOk);
  EXPECT_EQ(get("LOG.TXT"), "NEW\r\n");

  for (int mode : {0, 9}) {  // read, and a mode that does not exist
    SCOPED_TRACE(mode);
    keys("Enter");
    IoCode opened = kIoOk;
    run([&] { opened = files::OpenTextFile(mode, f, "C:\\MISSING.R40"); });
    EXPECT_EQ(opened, mode == 9 ? platform::kFileNotAssigned : platform::kFileNotFound);
  }
  EXPECT_FALSE(std::filesystem::exists(root / "MISSING.R40"));
}

TEST_F(FileErrors, FailedCloseReportsAndKeepsTheOldFile) {
  // A full device takes the buffered lines only at the close.
  platform::state().env["VELK_F"] = "/dev";
  platform::File f;
  ASSERT_EQ(files::OpenTextFile(files::kOpenWrite, f, "F:\\FULL"), kIoOk);
  EXPECT_EQ(files::CheckIo(platform::WriteLine(f, "S9030000FC"), "F:\\FULL"), kIoOk);
  keys("Enter");
  IoCode closed = kIoOk;
  run([&] { closed = files::CloseTextFile(f, "F:\\FULL"); });
  EXPECT_FALSE(platform::IsOpen(f));
  EXPECT_EQ(closed, platform::kDiskWriteError);
  EXPECT_NE(shownDump().find("Felorsak: Disk write error (disk full)"), std::string::npos);
}

TEST_F(FileErrors, AReplacedFileWithOtherHardLinksIsTold) {
  // Enter or Esc closes the note; nothing is said for a file without other links.
  for (const char* key : {"Enter", "Esc", ""}) {
    SCOPED_TRACE(key);
    std::filesystem::remove_all(root);
    std::filesystem::create_directory(root);
    put("A.R40", "OLD\r\n");
    if (*key) {
      std::filesystem::create_hard_link(root / "A.R40", root / "B.R40");
      if (std::string(key) == "Esc") std::filesystem::create_hard_link(root / "A.R40", root / "C.R40");
      keys(key);
    }
    platform::File f;
    ASSERT_EQ(files::OpenTextFile(files::kOpenReplace, f, "C:\\A.R40"), kIoOk);
    ASSERT_EQ(platform::WriteLine(f, "NEW"), kIoOk);
    IoCode closed = platform::kDiskWriteError;
    const int flushes = host.flushes();
    run([&] { closed = files::CloseTextFile(f, "C:\\A.R40"); });
    EXPECT_EQ(closed, kIoOk);
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(get("A.R40"), "NEW\r\n");
    const std::string shown = shownDump();
    if (!*key) {
      EXPECT_EQ(host.flushes(), flushes) << "a window for a file without other links";
      continue;
    }
    EXPECT_EQ(get("B.R40"), "OLD\r\n");
    EXPECT_NE(shown.find("MEDDELANDE"), std::string::npos);
    EXPECT_NE(shown.find(std::string(key) == "Enter" ? "Filen hade 1 annan länk, som behåller det gamla innehållet"
                                                       : "Filen hade 2 andra länkar, som behåller det gamla innehållet"),
              std::string::npos)
        << shown;
    EXPECT_EQ(dump().find("MEDDELANDE"), std::string::npos) << "the note is gone";
  }
}

TEST_F(FileErrors, ANameNoListWouldShowIsRefused) {
  // The name entry lets * ? : \ and a second dot through; the file would never show in a list.
  for (const char* path : {"C:\\A*B.R40", "C:\\WHAT?.R40", "C:\\A.B.R40"}) {
    SCOPED_TRACE(path);
    keys("Enter");
    platform::File f;
    IoCode opened = kIoOk;
    run([&] { opened = files::OpenTextFile(files::kOpenReplace, f, path); });
    EXPECT_EQ(opened, platform::kInvalidName);
    EXPECT_NE(shownDump().find("Felorsak: Not a valid DOS file name"), std::string::npos);
    EXPECT_NE(shownDump().find(std::string("Filen ") + path + " kan inte behandlas"), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty(root));
}

TEST_F(FileErrors, ConfirmOverwrite) {
  // A missing file is no question: nothing is drawn and no key is read.
  terminal::Screen before = terminal::screen();
  EXPECT_TRUE(files::ConfirmOverwrite("C:\\NEW.R40"));
  EXPECT_EQ(terminal::screen(), before);

  put("base12.r40", "x");
  struct {
    const char* keys;
    bool result;
  } cases[] = {{"Enter", true}, {"Esc", false}, {"x Down Esc", false}, {"j Enter", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    keys(c.keys);
    bool yes = !c.result;
    run([&] { yes = files::ConfirmOverwrite("C:\\BASE12.R40"); });
    EXPECT_EQ(yes, c.result);
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(terminal::screen(), before);  // restored
  }
  terminal::screen() = host.shown();
  expectGolden("files_overwrite_warning");
}

}  // namespace
