#include "files/filelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/codec.h"
#include "platform/files.h"
#include "support/reset.h"

namespace {

using files::FileEntry;
using files::PickerState;
using platform::DirEntry;

DirEntry Dir(std::string name, uint8_t attr = platform::kAttrDirectory) { return {std::move(name), attr, 0, {}}; }
DirEntry File(std::string name, uint8_t attr = platform::kAttrArchive, int64_t size = 0) {
  return {std::move(name), attr, size, {2026, 3, 4, 5, 6, 7}};
}
std::vector<DirEntry> Files(int n) {
  std::vector<DirEntry> v;
  for (int i = 1; i <= n; ++i) v.push_back(File("F" + std::to_string(1000 + i) + ".R40"));
  return v;
}

TEST(FileList, LayoutFollowsTheNumberOfEntries) {
  struct {
    int lastIndex, columns, width;
  } cases[] = {{1, 2, 37}, {39, 2, 37}, {40, 5, 13}, {99, 5, 13}, {100, 7, 8}, {1024, 7, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastIndex);
    const files::Layout l = files::LayoutFor(c.lastIndex);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.width, c.width);
    // Every layout fills the screen: its last cell ends before the right border (column 80).
    EXPECT_LE(files::CellColumn(l, l.columns) + l.width - 1, 79);
  }
  EXPECT_EQ(files::CellColumn({2, 37}, 2), 43);
  EXPECT_EQ(files::CellColumn({7, 8}, 7), 69);

  // The 2-column cells carry size and date; the others only the name.
  FileEntry e;
  e.Name = "BASE12.R40";
  e.Kind = files::kEntryFile;
  e.Size = 8470;
  e.Time = {2026, 3, 4, 0, 0, 0};
  EXPECT_EQ(files::CellText(e, files::LayoutFor(39)), " BASE12  .R40     8470    2026-03-04");
  EXPECT_EQ(files::CellText(e, files::LayoutFor(40)), "BASE12  .R40");
  EXPECT_EQ(files::CellText(e, files::LayoutFor(100)), "BASE12  ");  // cut to the column
  e.Name = "README";
  e.Size = 0;
  EXPECT_EQ(files::CellText(e, files::LayoutFor(39)), " README" + std::string(14, ' ') + "0    2026-03-04");
  e.Kind = files::kEntryFolder;
  e.Name = "ARKIV";
  EXPECT_EQ(files::CellText(e, files::LayoutFor(40)), "\x19 ARKIV ");
  e.Kind = files::kEntryParent;
  EXPECT_EQ(files::CellText(e, files::LayoutFor(40)), "\x18 ..    ");  // at least 8 wide
  e.Kind = files::kEntryDrives;
  EXPECT_EQ(files::CellText(e, files::LayoutFor(40)), "Drives  ");
}

TEST(FileList, PagesOf139Entries) {
  struct {
    int page, lastIndex, first, count;
    bool more;
  } cases[] = {
      {0, 300, 1, 139, true}, {1, 300, 140, 139, true}, {2, 300, 279, 22, false},
      {0, 139, 1, 139, false}, {0, 140, 1, 139, true},  {1, 140, 140, 1, false},
      {0, 39, 1, 39, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.lastIndex));
    const files::Page p = files::PageOf(c.page, c.lastIndex);
    EXPECT_EQ(p.first, c.first);
    EXPECT_EQ(p.count, c.count);
    EXPECT_EQ(p.more, c.more);
  }
}

TEST(FileList, BuiltFromTheDirectoryWithFoldersFirstAndMarksCleared) {
  using namespace platform;
  PickerState p;
  p.FileList[3].Marked = true;
  const std::vector<DirEntry> folders = {Dir("ARKIV"), Dir("GAMLA", kAttrDirectory | kAttrArchive),
                                         Dir(".git", kAttrDirectory | kAttrHidden), File("X.R40")};
  const std::vector<DirEntry> found = {File("ZETA.R40"), File("alfa.r40"), File("RO.R40", kAttrArchive | kAttrReadOnly),
                                       File("PIPE.R40", kAttrSystem), File(".HID", kAttrArchive | kAttrHidden),
                                       Dir("SUB.R40"), File("Beta.R40")};
  files::BuildFileList(p, false, folders, found);
  files::SortEntries(p);
  std::vector<std::pair<std::string, int>> got;
  for (int i = 1; i <= p.LastIndex; ++i) {
    got.emplace_back(p.FileList[i].Name.str(), p.FileList[i].Kind);
    EXPECT_FALSE(p.FileList[i].Marked);
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"Drives", 0},
                                                           {"", 1},
                                                           {"ARKIV", 2},
                                                           {"GAMLA", 2},
                                                           {"alfa.r40", 3},
                                                           {"Beta.R40", 3},
                                                           {"RO.R40", 3},
                                                           {"ZETA.R40", 3}}));
  EXPECT_EQ(p.FirstFile, 5);
  EXPECT_EQ(p.FileCount, 4);
  EXPECT_FALSE(p.AtRoot);
  EXPECT_FALSE(p.Overflow);

  // At a root there is no parent entry; a list that is full leaves the rest out, folders first.
  std::vector<DirEntry> many;
  for (int i = 0; i < 1000; ++i) many.push_back(Dir("D" + std::to_string(1000 + i)));
  files::BuildFileList(p, true, many, Files(100));
  EXPECT_EQ(p.LastIndex, files::kMaxEntries);
  EXPECT_EQ(p.FirstFile, 1002);
  EXPECT_EQ(p.FileCount, 23);
  EXPECT_EQ(p.FileList[2].Name.str(), "D1000");
  EXPECT_TRUE(p.Overflow);
  files::BuildFileList(p, true, {}, Files(1023));  // exactly full: nothing left out
  EXPECT_EQ(p.LastIndex, files::kMaxEntries);
  EXPECT_FALSE(p.Overflow);
  files::BuildFileList(p, true, {}, {});
  EXPECT_EQ(p.LastIndex, 1);
  EXPECT_EQ(p.FileCount, 0);
}

// The marks outlive the list: a folder read again shows them, another folder keeps its own,
// and a case twin is a file of its own.
TEST(FileList, MarksAreKeptForBatchPrinting) {
  testing_support::ResetAll();
  PickerState& p = files::pickerState();
  files::SetMark("C:\\PROM\\", "F1004.R40", true);
  files::SetMark("C:\\PROM", "F1002.R40", true);  // the same folder without its backslash
  files::SetMark("C:\\ARKIV\\", "F1002.R40", true);
  files::SetMark("C:\\PROM\\", "f1003.r40", true);
  files::SetMark("C:\\PROM\\", "F1003.R40", true);
  files::SetMark("C:\\PROM\\", "F1003.R40", true);  // marked twice: one mark
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\PROM\\F1002.R40", "C:\\PROM\\F1003.R40",
                                                            "C:\\PROM\\f1003.r40", "C:\\PROM\\F1004.R40",
                                                            "C:\\ARKIV\\F1002.R40"}));
  EXPECT_EQ(files::MarkCount(), 5);

  // Reading a folder shows its own marks and no others.
  std::vector<DirEntry> found = Files(5);
  found.push_back(File("f1003.r40"));
  files::BuildFileList(p, false, {Dir("SUB")}, found);
  files::SortEntries(p);
  files::ShowMarks(p, "C:\\PROM\\");
  std::vector<std::string> shown;
  for (int i = 1; i <= p.LastIndex; ++i)
    if (p.FileList[i].Marked) shown.push_back(p.FileList[i].Name.str());
  EXPECT_EQ(shown, (std::vector<std::string>{"F1002.R40", "F1003.R40", "f1003.r40", "F1004.R40"}));
  files::BuildFileList(p, false, {Dir("SUB")}, found);
  files::ShowMarks(p, "C:\\OTHER\\");
  for (int i = 1; i <= p.LastIndex; ++i) EXPECT_FALSE(p.FileList[i].Marked) << i;

  files::SetMark("C:\\PROM\\", "F1003.R40", false);
  EXPECT_EQ(files::MarkCount(), 4);
  files::ClearMarks();
  EXPECT_TRUE(files::MarkedFiles().empty());
}

TEST(FileList, PathAndTextRules) {
  struct {
    std::string folder, parent;
  } parents[] = {{"C:\\A\\B\\", "C:\\A\\"}, {"C:\\A\\", "C:\\"}, {"C:\\", "C:\\"},
                 {"C:\\A\\B", "C:\\A\\"},   {"/tmp/x/", "/tmp/"}};
  for (const auto& c : parents) EXPECT_EQ(files::ParentFolder(c.folder), c.parent) << c.folder;

  EXPECT_EQ(files::LabelText("PROMDISK.12"), "PROMDISK12");
  EXPECT_EQ(files::LabelText("MY.DISK"), "MY.DISK");
  EXPECT_EQ(codec::NamePart("C:\\PROM\\BASE12.R40"), "BASE12");
  EXPECT_EQ(files::ExtensionPart("C:\\PROM\\BASE12.R40"), "R40");
  EXPECT_EQ(codec::NamePart("A:NOEXT"), "NOEXT");
  EXPECT_EQ(files::ExtensionPart("A:NOEXT"), "");
  EXPECT_EQ(files::FolderDrive("d:\\x\\"), 'D');

  EXPECT_EQ(files::SplitHeadLines("#1,RT1\r\n#2,a,b,c\r\nS1", 2), (std::vector<std::string>{"#1,RT1", "#2,a,b,c"}));
  EXPECT_EQ(files::SplitHeadLines("one line", 2), (std::vector<std::string>{"one line"}));
  EXPECT_EQ(files::SplitHeadLines("#1,RT1\r#2,a,b,c\rS1", 2), (std::vector<std::string>{"#1,RT1", "#2,a,b,c"}));
  EXPECT_EQ(files::SplitHeadLines("A\n\r\nB\r", 3), (std::vector<std::string>{"A", "", "B"}));

  struct {
    std::string line, comment;
  } comments[] = {
      {"#2,2026-01-02,Kalle,Kund AB, Lund", "Kund AB, Lund"},  // commas stay in the comment
      {"#2,2026-01-02,Kalle", ""},
      {"#2", ""},
      {"S1130000", ""},
      {"#2,d,n," + std::string(70, 'x'), std::string(57, 'x')},
  };
  for (const auto& c : comments) EXPECT_EQ(files::SearchComment(c.line), c.comment) << c.line;
  const base::CommentEntry e = codec::CommentFields("#2,2026-01-02,Kalle,Kund");
  EXPECT_EQ(e.Date.str(), "2026-01-02");
  EXPECT_EQ(e.Name.str(), "Kalle");

  EXPECT_TRUE(files::CommentMatches("Kund AB", ""));
  EXPECT_TRUE(files::CommentMatches("Kund AB", "kund"));
  EXPECT_TRUE(files::CommentMatches("Malmö hamn"_cp, "MALMÖ"_cp));
  EXPECT_FALSE(files::CommentMatches("Kund AB", "lund"));
}

}  // namespace
