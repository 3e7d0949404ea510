#include "files/filemenu.h"

#include <cstdio>
#include <functional>
#include <map>

#include "base/settings.h"
#include "base/current.h"
#include "files/promfile.h"
#include "files/temp_drive.h"
#include "terminal/screen.h"
#include "prom/prom.h"
#include "ui/state.h"

namespace {

using testing_support::TempDriveTest;

// One S1 record of 16 bytes of value at address 0.
std::string Record(uint8_t value) {
  char buf[8];
  std::string line = "S1130000";
  unsigned sum = 0x13;
  for (int i = 0; i < 16; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", value);
    line += buf;
    sum += value;
  }
  std::snprintf(buf, sizeof buf, "%02X", ~sum & 0xFF);
  return line + buf + "\r\nS9030000FC\r\n";
}

class FileMenu : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    prom::state().Saved = true;
    base::ResetToNoname();
    base::settings().Signature = "Kalle";
    base::settings().LogFileName = "";
  }
  int menu() {
    int r = -1;
    run([&] { r = files::RunFileMenu(); });
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
    return r;
  }
  int warning() {
    int r = -1;
    run([&] { r = files::SaveWarning(); });
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
    return r;
  }
};

TEST_F(FileMenu, OpensOnLoadWhenSavedAndOnSaveWhenNot) {
  // Saved: Enter takes "Hämta", whose picker Esc leaves for the menu; Esc leaves that too.
  keys("Enter Esc Esc");
  EXPECT_EQ(menu(), files::kMenuNothing);
  std::string shown = shownDump();
  for (const char* item : {"Hämta", "Nytt", "Spara", "Export/Import", "Filter: *.R40", "Textsökning",
                           "Kommentarer", "Lämna"})
    EXPECT_NE(shown.find(item), std::string::npos) << item;

  // Unsaved: Enter takes "Spara"; Esc in the name entry cancels the save, the menu still closes.
  prom::state().Saved = false;
  keys("Enter Esc");
  EXPECT_EQ(menu(), files::kMenuSaved);
  EXPECT_FALSE(prom::state().Saved);
}

TEST_F(FileMenu, SaveWritesTheFileAndClosesTheMenu) {
  prom::state().Saved = false;
  // Spara, OK in the name entry, Enter at the file comment prompt.
  keys("Enter Enter");
  text("kund");
  keys("Enter");
  EXPECT_EQ(menu(), files::kMenuSaved);
  EXPECT_TRUE(prom::state().Saved);
  EXPECT_TRUE(std::filesystem::exists(root / "NONAME.R40"));
  EXPECT_NE(get("NONAME.R40").find("S9"), std::string::npos);
}

TEST_F(FileMenu, RecentFilesFollowTheItems) {
  auto& s = base::settings();
  s.SaveFileHistory = true;
  s.FileHistory[0] = "FIRST.R40     Kund ett";
  s.FileHistory[1] = "SECOND.R40    Kund tva";
  s.FileHistory[2] = "THIRD.R40     Kund tre";
  put("second.r40", Record(0x5A));
  // "2" picks the second recent file, which loads at once since nothing is unsaved.
  keys("2");
  EXPECT_EQ(menu(), files::kMenuLoaded);
  // The menu as it stood when "2" was pressed: separator, three files, then the leave item.
  terminal::screen() = host.shown();
  expectGolden("files_menu_recent");
  EXPECT_EQ(base::currentFile().CurrentPath.str(), "C:\\SECOND.R40");
  EXPECT_EQ(prom::READ_DEC(0, 2), "5A");

  // With three recent files the leave item is item 12: Up from the first item reaches it.
  keys("Up Enter");
  EXPECT_EQ(menu(), files::kMenuNothing);

  // Without the history switched on there are eight items again.
  s.SaveFileHistory = false;
  keys("Up Enter");
  EXPECT_EQ(menu(), files::kMenuNothing);
  EXPECT_EQ(shownDump().find("Kund ett"), std::string::npos);
}

TEST_F(FileMenu, RecentFileWithUnsavedChangesAsksFirst) {
  auto& s = base::settings();
  s.SaveFileHistory = true;
  s.FileHistory[0] = "FIRST.R40     Kund ett";
  put("FIRST.R40", Record(0x11));
  prom::WRITE_DEC(0, "77", 2);
  ASSERT_FALSE(prom::state().Saved);
  // "Återgå" keeps the image; then "Filen skall INTE sparas" lets the load go on.
  keys("1 Esc 1 Down Enter");
  EXPECT_EQ(menu(), files::kMenuLoaded);
  EXPECT_EQ(prom::READ_DEC(0, 2), "11");
}

TEST_F(FileMenu, ARecentFileChosenBeforeASaveUnderANewNameIsTheOneLoaded) {
  auto& s = base::settings();
  s.SaveFileHistory = true;
  s.FileHistory[0] = "FIRST.R40     Kund ett";
  s.FileHistory[1] = "SECOND.R40    Kund tva";
  put("FIRST.R40", Record(0x11));
  put("SECOND.R40", Record(0x5A));
  prom::WRITE_DEC(0, "77", 2);
  // "2", then "Spara filen" under a new name, which goes to the top of the history.
  keys("2 Enter F");
  text("nyfil");
  keys("Enter O Enter");  // the name, OK, the comment prompt
  EXPECT_EQ(menu(), files::kMenuLoaded);
  EXPECT_TRUE(std::filesystem::exists(root / "NYFIL.R40"));
  EXPECT_EQ(base::currentFile().CurrentPath.str(), "C:\\SECOND.R40");
  EXPECT_EQ(prom::READ_DEC(0, 2), "5A");
}

TEST_F(FileMenu, NewImageOrAutostartFile) {
  auto& s = base::settings();
  keys("N");
  EXPECT_EQ(menu(), files::kMenuNewImage);

  put("auto.r40", Record(0x42));
  s.AutostartFile = "C:\\AUTO.R40";
  keys("N");
  EXPECT_EQ(menu(), files::kMenuLoaded);
  EXPECT_EQ(base::currentFile().CurrentName.str(), "AUTO");
  EXPECT_EQ(prom::READ_DEC(0, 2), "42");

  // Unsaved changes: the warning comes first; going back keeps the menu open.
  prom::WRITE_DEC(0, "77", 2);
  keys("N Esc Esc");
  EXPECT_EQ(menu(), files::kMenuNothing);
  EXPECT_EQ(prom::READ_DEC(0, 2), "77");
  EXPECT_TRUE(seen("Filen skall INTE sparas"));
  EXPECT_EQ(dump().find("Varning!"), std::string::npos) << "the warning is gone with the menu";
}

TEST_F(FileMenu, FilterIsOfferedForTheCurrentName) {
  auto& s = base::settings();
  base::currentFile().CurrentName = "BASE1234";
  struct {
    const char* filter;
    const char* offered;
  } cases[] = {{"*.R40", "BASE12*.R40"}, {"B*.R40", "B*.R40"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    s.FileFilter = c.filter;
    keys("F Enter Esc");
    EXPECT_EQ(menu(), files::kMenuNothing);
    EXPECT_EQ(s.FileFilter.str(), c.offered);
  }
  keys("F");
  text("x*.r41");
  keys("Enter Esc");
  menu();
  EXPECT_EQ(s.FileFilter.str(), "X*.R41");
}

TEST_F(FileMenu, SaveWarningChoices) {
  // Nothing unsaved: no window, no key.
  EXPECT_EQ(files::SaveWarning(), files::kWarnDiscard);

  prom::state().Saved = false;
  // The box is gone after each way back, and the screen under it is as it was.
  terminal::WriteText(10, 12, "under the box", 0x1E);
  const std::string under = dump(true);
  keys("Esc");
  EXPECT_EQ(warning(), files::kWarnGoBack);
  for (const char* item : {"Varning!", "Spara filen NONAME.R40", "Filen skall INTE sparas",
                           "Återgå till huvudmenyn"})
    EXPECT_TRUE(seen(item)) << item;
  EXPECT_EQ(dump(true), under);

  keys("Up Enter");
  EXPECT_EQ(warning(), files::kWarnGoBack);
  EXPECT_EQ(dump(true), under);

  // "Spara filen" and Esc in the name entry: nothing was saved, so the caller must not go on.
  keys("Enter Esc");
  EXPECT_EQ(warning(), files::kWarnGoBack);
  EXPECT_FALSE(prom::state().Saved);

  // "Spara filen", OK, Enter at the comment prompt: saved.
  keys("Enter Enter Enter");
  EXPECT_EQ(warning(), files::kWarnSaved);
  EXPECT_TRUE(prom::state().Saved);
  EXPECT_TRUE(std::filesystem::exists(root / "NONAME.R40"));

  prom::state().Saved = false;
  keys("Down Enter");
  EXPECT_EQ(warning(), files::kWarnDiscard);
  EXPECT_TRUE(prom::state().Saved);
}

// A save under the names offered writes the file that was loaded, by its host name in whatever
// case and length, never another file whose DOS form is the same. Each file present holds its
// own record; the one written is the only file that then has a header.
class SaveByHostName : public FileMenu {
 protected:
  // Loads C:\load as the current file, changes a cell and runs "Spara" with keys (the name entry
  // and what follows it). Every file of before but written keeps its contents.
  void saveLoaded(const std::map<std::string, uint8_t>& before, const std::string& load,
                  const std::function<void()>& script, const std::string& written) {
    for (const auto& [name, value] : before) put(name, Record(value));
    bool loaded = false;
    run([&] { loaded = files::LoadPromFile("C:\\" + load, true); });
    ASSERT_TRUE(loaded);
    prom::WRITE_DEC(0x10, "A5", 2);
    keys("Enter");
    script();
    EXPECT_EQ(menu(), files::kMenuSaved);
    EXPECT_TRUE(prom::state().Saved);
    EXPECT_EQ(get(written).substr(0, 3), "#1,") << written << " was not written";
    for (const auto& [name, value] : before)
      if (name != written) {
        EXPECT_EQ(get(name), Record(value)) << name << " was changed";
      }
  }
  bool warned() const { return seen("ÖVERSKRIVNINGSVARNING!"); }
  // OK at once, then Enter at the change note of the file's own save.
  const std::function<void()> okAndNote = [this] { keys("Enter Enter"); };
  // The folder B, then OK; with warning, Enter at the overwrite warning.
  std::function<void()> toFolderB(bool warning) {
    return [this, warning] {
      keys("K");
      text("c:\\b");
      keys(warning ? "Enter O Enter" : "Enter O");
    };
  }
};

TEST_F(SaveByHostName, TwinInAnotherCase) {
  saveLoaded({{"TWIN.R40", 1}, {"twin.r40", 2}}, "twin.r40", okAndNote, "twin.r40");
  EXPECT_FALSE(warned()) << "an ordinary save of the current file";
  EXPECT_EQ(base::currentFile().FileId.str(), "C:twin.R40;2");
}

TEST_F(SaveByHostName, LongNameBesideItsDosForm) {
  saveLoaded({{"STATION_NORTH.R40", 1}, {"STATION_.R40", 2}}, "STATION_NORTH.R40", okAndNote, "STATION_NORTH.R40");
  EXPECT_FALSE(warned());
  EXPECT_EQ(base::currentFile().HostName.str(), "STATION_NORTH.R40");
}

TEST_F(SaveByHostName, NamesOfAnyLengthAndWithBlanks) {
  for (const std::string& name : {std::string(246, 'N') + ".R40", std::string("my file.r40")}) {
    SCOPED_TRACE(name);
    saveLoaded({{name, 1}}, name, okAndNote, name);
    EXPECT_FALSE(std::filesystem::exists(root / "NNNNNNNN.R40"));
  }
}

TEST_F(SaveByHostName, TheFolderAsOfferedIsTheFileOwn) {
  // Loaded from C:\\B while C:\\ is offered: the save goes where the file is, not beside X.R40.
  std::filesystem::create_directory(root / "B");
  saveLoaded({{"B/x.r40", 1}, {"X.R40", 2}}, "B\\x.r40", okAndNote, "B/x.r40");
  EXPECT_FALSE(warned());
}

TEST_F(SaveByHostName, OnlyTheFolderChangedKeepsTheHostName) {
  std::filesystem::create_directory(root / "B");
  // A name that is no DOS name is made in the new folder too.
  saveLoaded({{"STATION_NORTH.R40", 1}}, "STATION_NORTH.R40", toFolderB(false), "B/STATION_NORTH.R40");
  EXPECT_FALSE(std::filesystem::exists(root / "B" / "STATION_.R40"));
}

TEST_F(SaveByHostName, OnlyTheFolderChangedBesideATwin) {
  std::filesystem::create_directory(root / "B");
  put("B/TWIN.R40", Record(3));
  // The twin is reported as existing; the file written is the one of the host name.
  saveLoaded({{"twin.r40", 1}}, "twin.r40", toFolderB(true), "B/twin.r40");
  EXPECT_TRUE(warned());
  EXPECT_EQ(get("B/TWIN.R40"), Record(3));
}

TEST_F(SaveByHostName, AChangedNameInAnotherCaseIsReportedAsExisting) {
  // "lower" is upper-cased as typed; the file of that name in lower case is found and, once the
  // warning is confirmed, replaced; the comment prompt of a new name follows.
  saveLoaded({{"A.R40", 1}, {"lower.r40", 2}}, "A.R40", [this] {
    keys("F");
    text("lower");
    keys("Enter O Enter Enter");
  }, "lower.r40");
  EXPECT_TRUE(warned());
}

}  // namespace
