#include "files/picker.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "files/filemenu.h"
#include "files/promfile.h"
#include "files/temp_drive.h"
#include "program/program.h"
#include "prom/prom.h"
#include "ui/state.h"

namespace {

using testing_support::TempDriveTest;

class Picker : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    // A drive folder of a fixed name, so that the label on the bottom line is always the same.
    top = root;
    root = top / "promdisk";
    std::filesystem::create_directory(root);
    platform::state().env["VELK_C"] = root.string();
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    prom::state().Saved = true;
    base::ResetToNoname();
    base::settings().LogFileName = "";
    base::settings().Signature = "Kalle";
  }
  // A PROM file with one comment and cells 0..3 = value 2 3 4 (value 1: 01 02 03 04), dated
  // noon of 2026-03-04: the same day in every time zone within 11 hours of UTC.
  void promFile(const std::string& rel, const std::string& comment, int value = 1) {
    char data[16];
    std::snprintf(data, sizeof data, "%02X020304", value);
    const unsigned sum = 7 + value + 2 + 3 + 4;
    char check[4];
    std::snprintf(check, sizeof check, "%02X", ~sum & 0xFF);
    put(rel, "#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S\r\n#2,2026-01-02,Kalle," + comment + "\r\nS1070000" + data + check +
                 "\r\nS9030000FC\r\n");
    stamp(rel);
  }
  void stamp(const std::string& rel) {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 12;
    const timespec t = {timegm(&tm), 0};
    const timespec times[2] = {t, t};
    utimensat(AT_FDCWD, (root / rel).c_str(), times, 0);
  }
  // Files F1001.R40 .. (1000 + n).R40, comments "Kund 1" ...
  void many(int n, const std::string& dir = "") {
    for (int i = 1; i <= n; ++i) promFile(dir + "F" + std::to_string(1000 + i) + ".R40", "Kund " + std::to_string(i));
  }
  void TearDown() override {
    root = top;
    TempDriveTest::TearDown();
  }
  int pick(bool markMode = false) {
    int r = -1;
    run([&] { r = files::FilePicker(markMode); });
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
    return r;
  }
  void refresh(int page = 0) {
    files::pickerState().ListPage = page;
    files::RefreshFileList(base::settings().DefaultFolder, base::settings().FileFilter);
  }
  std::string shownRow(int y) const { return terminal::RowUtf8(host.shown(), y); }
  // n cells from column x of row y, as UTF-8; from the screen last shown when shown is set.
  std::string cells(int x, int y, int n, bool shown = false) const {
    const terminal::Screen& sc = shown ? host.shown() : terminal::screen();
    std::string cp;
    for (int i = 0; i < n; ++i) cp += static_cast<char>(sc.cells[y - 1][x - 1 + i].ch);
    return platform::Cp437ToUtf8(cp);
  }
  uint8_t shownAttr(int x, int y) const { return host.shown().cells[y - 1][x - 1].attr; }
  const files::PickerState& list() const { return files::pickerState(); }
  std::filesystem::path top;
};

TEST_F(Picker, ThirtyNineEntriesShowSizesAndDatesFortyDoNot) {
  many(38);
  refresh();
  ASSERT_EQ(list().LastIndex, 39);
  expectGolden("files_picker_2col");

  many(39);
  refresh();
  ASSERT_EQ(list().LastIndex, 40);
  EXPECT_EQ(dump().find("2026-03-04"), std::string::npos);
  EXPECT_EQ(cells(1, 3, 37), "│ Drives        │ F1020   .R40  │    ");
  EXPECT_EQ(cells(17, 22, 17), "│ F1039   .R40  │");
  EXPECT_EQ(cells(65, 22, 8), "│ Lämna ");

  many(98);
  refresh();
  EXPECT_EQ(files::LayoutFor(list().LastIndex).columns, 5);
  many(99);
  refresh();
  EXPECT_EQ(list().LastIndex, 100);
  EXPECT_EQ(cells(1, 3, 26), "│ Drives   │ F1020    │ F1");  // seven columns of 8
}

TEST_F(Picker, ThreeHundredEntriesTakeThreePages) {
  many(299);  // with the drives entry: 300
  refresh();
  EXPECT_TRUE(list().MorePages);
  EXPECT_EQ(cells(69, 22, 8), "More ►► ");
  EXPECT_EQ(cells(77, 2, 3), "[1]");

  refresh(1);
  expectGolden("files_picker_page2");  // entries 140..278: F1139 first

  refresh(2);
  EXPECT_FALSE(list().MorePages);
  EXPECT_EQ(cells(1, 3, 10), "│ F1278   ");
  EXPECT_EQ(cells(77, 2, 3), "[3]");
  EXPECT_NE(row(4).find("F1299"), std::string::npos);
  EXPECT_NE(row(22).find("Lämna"), std::string::npos);

  // The picker walks the pages with Enter on the more cell; on the last page that cell leaves.
  keys("End Enter End Enter End Enter");
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_TRUE(seen("[2]"));
  EXPECT_TRUE(seen("[3]"));
}

// The entry behind the more cell (F1139) is on the next page: whatever key ends there turns
// the page and acts on nothing. Without the fix Del would delete F1139 after the "J".
TEST_F(Picker, EveryKeyOnTheMoreCellTurnsThePage) {
  many(299);
  const char* cases[] = {"Del", "Ins", "F2", "F3", "Enter"};
  for (const char* key : cases) {
    SCOPED_TRACE(key);
    keys(std::string("End ") + key + " J Esc");
    EXPECT_EQ(pick(true), files::kPickNothing);
    EXPECT_EQ(list().ListPage, 1);
    EXPECT_TRUE(seen("[2]"));
    EXPECT_FALSE(seen("RADERA"));
    EXPECT_FALSE(seen("Disk- och filinformation"));
    EXPECT_FALSE(seen("Search:"));
    EXPECT_TRUE(files::MarkedFiles().empty());
    EXPECT_EQ(base::currentFile().CurrentName.str(), "NONAME");
  }
  // The import picker too.
  bool leave = false;
  keys("End Del J Esc");
  run([&] { files::ImportPicker(base::settings().DefaultFolder, "*.", leave); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(leave);
  EXPECT_EQ(list().ListPage, 1);
  for (int i = 1; i <= 299; ++i) ASSERT_TRUE(std::filesystem::exists(root / ("F" + std::to_string(1000 + i) + ".R40"))) << i;
}

// Beside its case twin the chosen entry is the file taken, on every road from the list.
TEST_F(Picker, ACaseTwinIsTakenAsChosen) {
  many(20);
  promFile("TWIN.R40", "Stor", 0x11);
  promFile("twin.r40", "liten", 0x22);
  // Entries 22 TWIN.R40 and 23 twin.r40: column 2, rows 2 and 3.
  struct {
    const char* keys;
    const char* path;
    const char* cells;
    const char* name;
  } loads[] = {{"Enter Right Down Enter", "C:\\twin.r40", "22", "twin"},
               {"Enter Right Enter", "C:\\TWIN.R40", "11", "TWIN"}};
  for (const auto& c : loads) {
    SCOPED_TRACE(c.path);
    base::currentFile().CurrentName = "NONAME";  // the cursor starts on entry 2
    keys(c.keys);
    int r = -1;
    run([&] { r = files::RunFileMenu(); });
    EXPECT_EQ(r, files::kMenuLoaded);
    EXPECT_EQ(base::currentFile().CurrentPath.str(), c.path);
    EXPECT_EQ(base::currentFile().CurrentName.str(), c.name);
    EXPECT_EQ(prom::READ_DEC(0, 2), c.cells);
  }
  base::currentFile().CurrentName = "NONAME";
  keys("Right Down Ins");
  pause(1);  // the file is read after Ins: a key waiting then would stop the read
  keys("Esc Esc");
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_TRUE(seen("2026-01-02/Kal: liten"));
  EXPECT_FALSE(seen("2026-01-02/Kal: Stor"));
  keys("Right Down Enter Esc");  // marked as spelt
  EXPECT_EQ(pick(true), files::kPickNothing);
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\twin.r40"}));

  // The comment list (the twins alone) and the text search.
  for (int i = 1; i <= 20; ++i) std::filesystem::remove(root / ("F" + std::to_string(1000 + i) + ".R40"));
  pause(1);
  keys("Enter");  // the list starts on its last item, twin.r40
  bool chosen = false;
  run([&] { chosen = files::CommentList(""); });
  EXPECT_TRUE(chosen);
  EXPECT_EQ(base::currentFile().CurrentPath.str(), "C:\\twin.r40");
  for (const auto& c : loads) {
    SCOPED_TRACE(c.path);
    files::pickerState().SearchText = "";
    text(c.path[3] == 't' ? "lit" : "stor");
    keys("Enter");
    pause(1);
    keys("Enter");
    run([&] { chosen = files::TextSearch(); });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(base::currentFile().CurrentPath.str(), c.path);
    EXPECT_EQ(prom::READ_DEC(0, 2), c.cells);
  }

  // Delete takes the twin chosen: Esc leaves the comment list for the grid, entry 3 is twin.r40.
  base::currentFile().CurrentName = "NONAME";
  pause(1);
  keys("Esc Down Del J Esc");
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_TRUE(seen("RADERA fil twin.r40"));
  EXPECT_FALSE(std::filesystem::exists(root / "twin.r40"));
  EXPECT_TRUE(std::filesystem::exists(root / "TWIN.R40"));
}

TEST_F(Picker, EnterChoosesAFileAndTheCursorStartsOnTheCurrentFile) {
  many(20);
  // Not in the folder: the cursor starts on entry 2, the first file of a root.
  keys("Enter");
  EXPECT_EQ(pick(), files::kPickFile);
  EXPECT_EQ(base::currentFile().CurrentPath.str(), "C:\\F1001.R40");
  EXPECT_EQ(base::currentFile().CurrentName.str(), "F1001");

  base::currentFile().CurrentName = "f1007";  // the list finds it whatever its case
  keys("F1 Enter Esc");  // F1 shows the picker's keys
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_EQ(shownAttr(3, 10), ui::Attr(ui::Colour::GridCursor)) << "the bar on entry 8, row 8";
  EXPECT_NE(shownAttr(3, 4), ui::Attr(ui::Colour::GridCursor));
  EXPECT_TRUE(seen("Enter = Load selected file"));

  // The file menu's "Hämta" loads the file chosen.
  base::currentFile().CurrentName = "NONAME";
  keys("Enter Down Enter");
  int r = -1;
  run([&] { r = files::RunFileMenu(); });
  EXPECT_EQ(r, files::kMenuLoaded);
  EXPECT_EQ(base::currentFile().CurrentPath.str(), "C:\\F1002.R40");
  EXPECT_EQ(base::currentFile().FileComment.str(), "Kund 2");
  EXPECT_EQ(prom::READ_DEC(0, 8), "01020304");
}

TEST_F(Picker, MarksToggleAndStayAcrossFolders) {
  std::filesystem::create_directory(root / "SUB");
  many(20);
  promFile("SUB/F1001.R40", "Kund i SUB");
  // Entry 2 is the folder; Enter marks a file and moves on, a second Enter unmarks it.
  keys("Down Enter Enter Up Enter Esc");
  EXPECT_EQ(pick(true), files::kPickNothing);
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\F1001.R40"}));
  EXPECT_EQ(cells(1, 5, 8, true), "│√ F1001");
  EXPECT_EQ(cells(1, 6, 8, true), "│  F1002");

  // Enter on the folder walks into it; the marks stay, and the same name there is a mark of
  // its own (the folder's one file opens the comment list first: Esc goes to the grid).
  keys("Enter");
  EXPECT_EQ(pick(true), files::kPickFolder);
  EXPECT_EQ(base::settings().DefaultFolder.str(), "C:\\SUB\\");
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\F1001.R40"}));
  pause(1);
  keys("Esc Down Enter Esc");
  EXPECT_EQ(pick(true), files::kPickNothing);
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\F1001.R40", "C:\\SUB\\F1001.R40"}));

  // The same folder by another spelling shows the same marks; a mark can go there too.
  base::settings().DefaultFolder = "c:\\sub\\";
  pause(1);
  keys("Esc Esc");
  EXPECT_EQ(pick(true), files::kPickNothing);
  EXPECT_EQ(cells(1, 5, 8, true), "│√ F1001");
  pause(1);
  keys("Esc Down Enter Esc");
  EXPECT_EQ(pick(true), files::kPickNothing);
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\F1001.R40"}));
  base::settings().DefaultFolder = "C:\\SUB\\";

  // The parent entry leads back; a root has none.
  pause(1);
  keys("Esc Enter");
  EXPECT_EQ(pick(), files::kPickParent);
  EXPECT_EQ(base::settings().DefaultFolder.str(), "C:\\");
  refresh();
  EXPECT_TRUE(list().AtRoot);
  EXPECT_EQ(list().FileList[2].Name.str(), "SUB");
}

// Marking for the batch print from the comment list marks the file: the current file keeps its
// name, as nothing was loaded.
TEST_F(Picker, InMarkingModeTheCommentListMarks) {
  promFile("A.R40", "Kund A");
  promFile("B.R40", "Kund B");
  const std::string path = base::currentFile().CurrentPath.str();
  pause(1);
  keys("Enter");  // the list starts on its last item, B
  pause(1);
  keys("Esc");
  EXPECT_EQ(pick(true), files::kPickNothing);
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\B.R40"}));
  EXPECT_EQ(cells(1, 4, 4, true), "│  A");
  EXPECT_EQ(cells(1, 5, 4, true), "│√ B");
  EXPECT_EQ(base::currentFile().CurrentName.str(), "NONAME");
  EXPECT_EQ(base::currentFile().CurrentPath.str(), path);
}

TEST_F(Picker, FewFilesOpenWithTheCommentList) {
  struct {
    int files;
    bool list;
  } cases[] = {{1, true}, {17, true}, {18, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    std::filesystem::remove_all(root);
    std::filesystem::create_directory(root);
    many(c.files);
    if (c.list) {
      // The list starts on its last item; Enter takes it. (Each pause keeps a key from being
      // taken by the Esc check of the file reads before it.)
      pause(1);
      keys("Enter");
      EXPECT_EQ(pick(), files::kPickFile);
      EXPECT_NE(shownDump().find("F" + std::to_string(1000 + c.files) + ".R40    Kund " + std::to_string(c.files)),
                std::string::npos);
      EXPECT_EQ(base::currentFile().CurrentPath.str(), "C:\\F" + std::to_string(1000 + c.files) + ".R40");
    } else {
      keys("Esc");
      EXPECT_EQ(pick(), files::kPickNothing);
      EXPECT_EQ(shownDump().find("Kund"), std::string::npos);
    }
  }
}

TEST_F(Picker, CommentListShowsSeventeenAtATime) {
  many(20);
  // F2 in the grid; the 18th item goes on with the next files; Up Enter takes F1019.
  keys("F2");
  pause(1);
  keys("Enter");
  pause(1);
  keys("Up Enter");
  EXPECT_EQ(pick(), files::kPickFile);
  EXPECT_TRUE(seen("Visa fler filer..."));
  EXPECT_TRUE(seen("F1017.R40    Kund 17"));
  EXPECT_NE(shownDump().find("F1020.R40    Kund 20"), std::string::npos);
  EXPECT_EQ(shownDump().find("F1017.R40"), std::string::npos);
  EXPECT_EQ(base::currentFile().CurrentPath.str(), "C:\\F1019.R40");
  EXPECT_TRUE(seen("Search:    20   Found:    19"));
}

TEST_F(Picker, TextSearchLoadsTheFileWhoseCommentHoldsTheText) {
  promFile("LUND.R40", "Kund i Lund", 0x11);
  promFile("MALMO.R40", std::string("Kund i Malmö"_cp), 0x22);
  promFile("ANNAT.R40", "Annat", 0x33);
  put("FOREIGN.R40", ":0400000001020304F2\r\n");  // no comment line
  prom::WRITE_DEC(0, "77", 2);                    // unsaved: the save warning comes first
  text("malmö");
  keys("Enter");
  pause(1);
  keys("Enter Down Enter");
  bool loaded = false;
  run([&] { loaded = files::TextSearch(); });
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(seen("Varning!"));
  EXPECT_EQ(base::currentFile().CurrentName.str(), "MALMO");
  EXPECT_EQ(prom::READ_DEC(0, 2), "22");
  EXPECT_EQ(files::pickerState().SearchText.str(), std::string("malmö"_cp));

  // The text is kept for the next search; nothing found gives a note.
  keys("End");
  text("x");
  keys("Enter");
  run([&] { loaded = files::TextSearch(); });
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(seen("Inga filer med denna text"));
  EXPECT_EQ(host.pending(), 0u);

  // Esc in the entry searches nothing.
  keys("Esc");
  run([&] { loaded = files::TextSearch(); });
  EXPECT_FALSE(loaded);
  EXPECT_EQ(base::currentFile().CurrentName.str(), "MALMO");
}

TEST_F(Picker, AFileThatCannotBeReadIsReportedAndTheSearchGoesOn) {
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
  promFile("A.R40", "Kund A");
  promFile("C.R40", "Kund C");
  // A regular file whose first read fails, whoever runs the test.
  std::filesystem::create_symlink("/proc/self/mem", root / "B.R40");
  pause(1);
  keys("Enter");
  pause(1);
  keys("Enter");
  bool chosen = false;
  run([&] { chosen = files::CommentList(""); });
  EXPECT_TRUE(seen("Filen C:\\B.R40 kan inte behandlas"));
  EXPECT_TRUE(chosen);
  EXPECT_NE(shownDump().find("C.R40        Kund C"), std::string::npos);
  EXPECT_EQ(shownDump().find("B.R40"), std::string::npos);
  EXPECT_EQ(base::currentFile().CurrentPath.str(), "C:\\C.R40");
}

TEST_F(Picker, DrivesAreListedAndAnUnmappedOneIsReported) {
  std::filesystem::create_directory(root / "promdisk.d12");
  platform::state().env["VELK_D"] = (root / "promdisk.d12").string();
  many(20);
  keys("Up Enter Down Down Down Enter");
  EXPECT_EQ(pick(), files::kPickDrives);
  const std::string shown = shownDump();
  EXPECT_NE(shown.find("A: Floppy drive"), std::string::npos);
  EXPECT_NE(shown.find("B: Floppy drive"), std::string::npos);
  EXPECT_NE(shown.find("C: PROMDISK "), std::string::npos);
  EXPECT_NE(shown.find("D: PROMDISKD1"), std::string::npos);  // the label's dot after 8 removed
  EXPECT_EQ(base::settings().DefaultFolder.str(), "D:\\");
  EXPECT_EQ(base::settings().DriveLetter, 'D');
  EXPECT_EQ(base::currentFile().FileId.str()[0], 'D');

  // A: has no folder: the error window, then a list that still leads to the drives.
  keys("Up Enter Enter");
  EXPECT_EQ(pick(), files::kPickDrives);
  EXPECT_EQ(base::settings().DefaultFolder.str(), "A:\\");
  keys("Enter Esc");
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_TRUE(seen("Felorsak: Drive not ready"));
  EXPECT_EQ(list().LastIndex, 1);
  EXPECT_NE(shownRow(24).find("Disk: No label"), std::string::npos);
}

TEST_F(Picker, AFolderOfMoreThan1024EntriesIsCutWithAWarning) {
  for (int i = 0; i < 1030; ++i) put("N" + std::to_string(10000 + i) + ".R40", "");
  keys("Enter Esc");
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_TRUE(seen("För många filer"));
  EXPECT_TRUE(seen("Använd filter i filmenyn!"));
  EXPECT_EQ(list().LastIndex, 1024);

  bool leave = false;
  keys("Enter Esc");
  run([&] { files::ImportPicker(base::settings().DefaultFolder, "*.r40", leave); });
  EXPECT_TRUE(seen("alla kan inte visas"));
  EXPECT_TRUE(leave);
}

// The list of a full folder: its folders by name, then of the files those first by their bytes
// (upper case before lower), shown by name whatever their case.
TEST_F(Picker, AFullFolderKeepsItsFoldersAndTheFirstFilesByTheirBytes) {
  std::filesystem::create_directories(root / "PROM" / "zeta");
  std::filesystem::create_directory(root / "PROM" / "Alfa");
  // N1000.R40, n1001.r40, N1002.R40 ... n2029.r40: beside the drives, parent and two folders
  // there is room for the 515 upper-case names and the first 505 lower-case ones, n1001.r40 ..
  // n2009.r40.
  for (int i = 1000; i < 2030; ++i)
    put("PROM/" + std::string(i % 2 ? "n" : "N") + std::to_string(i) + (i % 2 ? ".r40" : ".R40"), "");
  base::settings().DefaultFolder = "C:\\PROM\\";
  refresh();
  EXPECT_TRUE(list().Overflow);
  ASSERT_EQ(list().LastIndex, 1024);
  EXPECT_EQ(list().FileList[2].Kind, files::kEntryParent);
  EXPECT_EQ(list().FileList[3].Name.str(), "Alfa");
  EXPECT_EQ(list().FileList[4].Name.str(), "zeta");
  ASSERT_EQ(list().FirstFile, 5);
  std::vector<std::string> names;
  for (int i = 5; i <= 1024; ++i) names.push_back(list().FileList[i].Name.str());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"N1000.R40", "n1001.r40", "N1002.R40"}));
  const auto at = std::find(names.begin(), names.end(), "n2009.r40");
  ASSERT_NE(at, names.end());
  EXPECT_EQ(std::vector<std::string>(at - 1, at + 3),
            (std::vector<std::string>{"N2008.R40", "n2009.r40", "N2010.R40", "N2012.R40"}));
  EXPECT_EQ(names.back(), "N2028.R40");

  // A filter that leads into a folder: the folders of this one, the files of that one.
  put("PROM/Alfa/X.R40", "");
  base::settings().FileFilter = "ALFA\\*.";
  refresh();
  EXPECT_FALSE(list().Overflow);
  ASSERT_EQ(list().LastIndex, 5);
  EXPECT_EQ(list().FileList[4].Name.str(), "zeta");
  EXPECT_EQ(list().FileList[5].Name.str(), "X.R40");
}

TEST_F(Picker, DeleteAsksAndKeepsTheOtherMarks) {
  many(20);
  // Mark F1002, move back to F1001 and delete it: yes.
  keys("Down Enter Up Up Del J Esc");
  EXPECT_EQ(pick(true), files::kPickNothing);
  EXPECT_TRUE(seen("RADERA fil F1001.R40"));
  EXPECT_FALSE(std::filesystem::exists(root / "F1001.R40"));
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\F1002.R40"}));
  EXPECT_EQ(cells(1, 4, 8, true), "│√ F1002");

  // A marked file that is deleted loses its mark.
  files::SetMark("C:\\", "F1003.R40", true);
  keys("J");
  run([] { files::DeleteListedFile("C:\\", "F1003.R40"); });
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\F1002.R40"}));

  // No keeps the file; a file the system refuses to delete is reported.
  keys("Del N Esc");
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_TRUE(std::filesystem::exists(root / "F1002.R40"));
  chmod((root / "F1002.R40").c_str(), 0444);
  keys("Del J Enter Esc");
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_TRUE(seen("Felorsak: File acess denied"));
  EXPECT_TRUE(std::filesystem::exists(root / "F1002.R40"));
}

TEST_F(Picker, FileInformation) {
  promFile("BASE12.R40", "Kund AB, Lund");
  put("BASE12.R40", get("BASE12.R40").insert(get("BASE12.R40").find("S1"), "#2,2026-02-03,Olle Nilsson,Byte av kanal 5\r\n"));
  stamp("BASE12.R40");
  pause(1);
  keys("Enter");
  run([] { files::FileInfoWindow("C:\\BASE12.R40"); });
  const std::string shown = shownDump();
  for (const char* line : {"Disk- och filinformation", "Sökväg/Filnamn: C:\\BASE12.R40", "Filformat:      RT1",
                           "Promstorlek:    8 * 1FFF (Default = FF)", "Promrevision:   A", "Filrevision:    001",
                           "VELK revision:  1.63", "kBytes", "2026-01-02/Kal: Kund AB, Lund",
                           "2026-02-03/Oll: Byte av kanal 5"})
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  EXPECT_NE(shown.find("Fildatum & tid: 2026-03-04 "), std::string::npos);
  EXPECT_NE(shown.find("Filens storlek: " + std::to_string(std::filesystem::file_size(root / "BASE12.R40")) + " Bytes"),
            std::string::npos);
  EXPECT_EQ(row(10).find("Disk- och"), std::string::npos) << "the screen is restored";

  // A file that is gone: only the free space and the count.
  keys("Esc");
  run([] { files::FileInfoWindow("C:\\GONE.R40"); });
  EXPECT_NE(shownDump().find("Sökväg/Filnamn  "), std::string::npos);
  EXPECT_EQ(shownDump().find("Filens storlek:"), std::string::npos);
}

TEST_F(Picker, EverySaveReadsTheDiskLabelAgain) {
  program::InitModules();  // wires the save's hook to the picker
  files::pickerState().DiskLabel = "";
  prom::state().Saved = true;
  files::SavePromFile("C:\\X.MOT", 0, prom::state().PromEnd, false, false);
  EXPECT_TRUE(std::filesystem::exists(root / "X.MOT"));
  EXPECT_EQ(files::pickerState().DiskLabel.str(), "PROMDISK");
}

TEST_F(Picker, ImportPickerChoosesOnlyBinaryFiles) {
  std::filesystem::create_directory(root / "BIN");
  put("DATA.BIN", "x");
  put("data2.bin", "y");
  put("OTHER.R40", "z");
  auto& folder = base::settings().ImportFolder;
  bool leave = true;
  std::string path;
  // Entries: Drives, BIN, DATA.BIN, data2.bin; the cursor starts on entry 2.
  keys("Down Down Enter");
  run([&] { path = files::ImportPicker(folder, "*.bin", leave); });
  EXPECT_EQ(path, "C:\\DATA2.BIN");
  EXPECT_FALSE(leave);
  EXPECT_EQ(list().LastIndex, 4);

  keys("Enter");  // the folder: no path, and not left
  run([&] { path = files::ImportPicker(folder, "*.bin", leave); });
  EXPECT_EQ(path, "");
  EXPECT_FALSE(leave);
  EXPECT_EQ(folder.str(), "C:\\BIN\\");

  keys("End Enter");  // the leave cell leaves, as Esc does
  run([&] { path = files::ImportPicker(folder, "*.bin", leave); });
  EXPECT_EQ(path, "");
  EXPECT_TRUE(leave);
}

// In a folder of 75 characters a subfolder or a file would pass the 79 a path may have: both
// pickers tell it and neither walks nor chooses.
TEST_F(Picker, APathTooLongIsToldAndNothingIsTaken) {
  std::string folder = "C:\\";
  std::filesystem::path deep = root;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "LEVEL00" + std::to_string(i);
    deep /= name;
    folder += name + "\\";
  }
  ASSERT_EQ(folder.size(), 75u);
  std::filesystem::create_directories(deep / "SUBFOLDR");
  // 18 files, so that the picker opens on its grid.
  std::ofstream(deep / "LONGNAME.R40") << "S1040000AA51\r\n";
  for (int i = 1; i <= 17; ++i) std::ofstream(deep / ("M" + std::to_string(100 + i) + ".R40")) << "S1040000AA51\r\n";
  auto& s = base::settings();
  const std::string current = base::currentFile().CurrentPath.str();
  // Entries: Drives, the parent, SUBFOLDR, LONGNAME.R40, M101.R40 ...; the cursor starts on the
  // parent. The note goes by itself before the next key.
  s.DefaultFolder = folder;
  keys("Down Enter");
  EXPECT_EQ(pick(), files::kPickFolder);
  EXPECT_TRUE(seen("Path too long"));
  // The bottom line keeps its label and the end of the path.
  EXPECT_EQ(shownRow(24).substr(18), "Sökväg: ..." + (folder + "*.R40").substr(80 - 50) + " ");
  EXPECT_EQ(s.DefaultFolder.str(), folder);
  keys("Down Down Enter");
  pause(3000);
  keys("Esc");
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_EQ(base::currentFile().CurrentPath.str(), current);
  keys("Down Down Enter");  // nor marked: the batch print would load it by that path
  pause(3000);
  keys("Esc");
  EXPECT_EQ(pick(true), files::kPickNothing);
  EXPECT_TRUE(files::MarkedFiles().empty());

  platform::CutText<79> importFolder = folder;
  bool leave = true;
  std::string path = "?";
  keys("Down Enter");
  run([&] { path = files::ImportPicker(importFolder, "*.r40", leave); });
  EXPECT_EQ(path, "");
  EXPECT_FALSE(leave);
  EXPECT_EQ(importFolder.str(), folder);
  keys("Down Down Enter");
  pause(3000);
  keys("Esc");
  run([&] { path = files::ImportPicker(importFolder, "*.r40", leave); });
  EXPECT_EQ(path, "");
  EXPECT_TRUE(leave);
  EXPECT_EQ(host.pending(), 0u);

  // With one file the picker opens on the comment list: Enter there is told too, and the grid
  // follows.
  for (int i = 1; i <= 17; ++i) std::filesystem::remove(deep / ("M" + std::to_string(100 + i) + ".R40"));
  pause(1);
  keys("Enter");
  pause(3000);
  keys("Esc");
  EXPECT_EQ(pick(), files::kPickNothing);
  EXPECT_EQ(base::currentFile().CurrentPath.str(), current);
}

TEST_F(Picker, AFileGoneBeforeItLoadsIsReportedAndThePickerComesBack) {
  many(20);
  // The chosen file disappears as soon as it is chosen (the top line is redrawn then).
  ui::state().hooks.fileId = [this] {
    if (base::currentFile().CurrentPath == "C:\\F1001.R40") std::filesystem::remove(root / "F1001.R40");
    return base::currentFile().FileId.str();
  };
  // Hämta, Enter on F1001, Enter in the error window, Esc in the picker shown again, Esc.
  keys("Enter Enter Enter Esc Esc");
  int r = -1;
  run([&] { r = files::RunFileMenu(); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(r, files::kMenuNothing);
  EXPECT_TRUE(seen("Felorsak: File not found"));
  EXPECT_EQ(base::currentFile().CurrentName.str(), "NONAME");
  EXPECT_EQ(base::currentFile().CurrentPath.str(), "");
}

}  // namespace
