#include "files/nameentry.h"

#include "base/settings.h"
#include "base/current.h"
#include "support/harness.h"
#include "ui/state.h"

namespace {

using testing_support::ScreenTest;

class NameEntry : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    base::currentFile().CurrentName = "BASE12";
  }
  platform::CutText<79> folder = "C:\\PROM\\";
  platform::CutText<8>& name = base::currentFile().CurrentName;
  platform::CutText<3> ext = "R40";
  std::string path;
  bool cancelled = false;
  void enter() {
    run([&] {
      const files::FileName n = files::FileNameEntry(folder, name, ext);
      path = n.path;
      cancelled = n.cancelled;
    });
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(NameEntry, OkAtOnceKeepsTheValues) {
  keys("Enter");
  enter();
  EXPECT_EQ(path, "C:\\PROM\\BASE12.R40");
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(folder.str(), "C:\\PROM\\");
  EXPECT_EQ(base::currentFile().FileId.str(), "C:BASE12.R40;1");
  terminal::Screen after = terminal::screen();
  terminal::screen() = host.shown();
  expectGolden("files_name_entry");
  EXPECT_EQ(terminal::RowUtf8(after, 16).find("Katalog"), std::string::npos);  // restored
}

TEST_F(NameEntry, EditsAreUpperCasedAndTheFolderGetsItsBackslash) {
  keys("K");
  text("d:\\export");
  keys("Enter F");
  text("base1234x");  // a ninth character does not make the name longer
  keys("Enter T");
  text("mot");
  keys("Enter O");
  enter();
  EXPECT_EQ(folder.str(), "D:\\EXPORT\\");
  EXPECT_EQ(name.size(), 8u);
  EXPECT_EQ(name.str().substr(0, 7), "BASE123");
  EXPECT_EQ(ext.str(), "MOT");
  EXPECT_EQ(path, "D:\\EXPORT\\" + name.str() + ".MOT");
  EXPECT_EQ(base::settings().DriveLetter, 'D');
  // The current file was renamed through the caller's variable; its own extension stays.
  EXPECT_EQ(base::currentFile().FileId.str(), "D:" + name.str() + ".R40;1");
}

TEST_F(NameEntry, EscLeavesWithTheEditsMade) {
  keys("F");
  text("new");
  keys("Enter Esc");
  enter();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(path, "C:\\PROM\\NEW.R40");
  EXPECT_EQ(name.str(), "NEW");

  // Esc inside a field keeps the old value; the dialog goes on.
  keys("K");
  text("x:\\");
  keys("Esc O");
  enter();
  EXPECT_EQ(folder.str(), "C:\\PROM\\");
  EXPECT_FALSE(cancelled);
}

TEST_F(NameEntry, FolderForms) {
  struct {
    const char* typed;
    std::string folder;
    char drive;
  } cases[] = {
      {"a:\\prom\\", "A:\\PROM\\", 'A'},
      {"d:", "D:", 'D'},  // a bare drive means its current folder
      {"\\prom", "\\PROM\\", 'C'},  // no drive letter: the current drive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    folder = "C:\\";
    base::settings().DriveLetter = 'Q';
    keys("K");
    text(c.typed);
    keys("Enter O");
    enter();
    EXPECT_EQ(folder.str(), c.folder);
    EXPECT_EQ(base::settings().DriveLetter, c.drive);
    EXPECT_EQ(path, c.folder + "BASE12.R40");
  }
}

}  // namespace
