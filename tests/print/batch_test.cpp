// Batch printouts over the files marked in the picker.
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/current.h"
#include "files/filelist.h"
#include "files/picker.h"
#include "files/promfile.h"
#include "platform/files.h"
#include "print/print.h"
#include "print/print_support.h"
#include "prom/prom.h"

namespace {

using testing_support::PrintTest;

class Batch : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    // A.R40 with 3 channels and C.R40 with 5; B.R40 holds no PROM data.
    saveFile("A", "Bas A, kanalplan", 3);
    saveFile("C", "Bas C, kanalplan", 5);
    put("B.R40", "this is no PROM file\r\n");
    radio::InitRadioTypes();
    auto& f = base::currentFile();
    f.CurrentName = "BASE12";
    f.SavedName = "BASE12";
    prom::state().Saved = true;
    print::state().hooks.markedFiles = [] { return std::vector<std::string>{"C:\\A.R40", "C:\\B.R40", "C:\\C.R40"}; };
  }
  static void saveFile(const std::string& name, const std::string& comment, int channels) {
    radio::InitRadioTypes();
    BuildPlan(channels);
    auto& f = base::currentFile();
    f.CurrentName = name;
    f.SavedName = name;
    f.FileComment = comment;
    f.CommentTable = {};
    f.CommentTable[1] = {"2026-11-0" + std::to_string(channels), "TEKNIKER", comment};
    f.CommentCount = 1;
    f.FileRevision = 1;
    files::SavePromFile("C:\\" + name + ".R40", 0, prom::state().PromEnd, true, true);
    ASSERT_TRUE(prom::state().Saved);
  }
};

TEST_F(Batch, LabelsOfAllLoadableFilesInOneJob) {
  auto& set = base::settings();
  set.PrinterType = print::kNone;
  set.Copies = 2;
  const std::string out = printToFile([] { print::PrintBatch(true); });
  EXPECT_TRUE(seen("Contains no PROM data"));  // B was reported and skipped
  // Two rows each of A and C, and nothing of B.
  auto count = [&](const std::string& s) {
    int n = 0;
    for (std::size_t at = out.find(s); at != std::string::npos; at = out.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\xB3" "A.R40       \xB3"), 2);
  EXPECT_EQ(count("\xB3" "C.R40       \xB3"), 2);
  EXPECT_EQ(count("B.R40"), 0);
  EXPECT_EQ(count("Bas A, kanalplan"), 4);  // lines 3 and 5 of block A
  EXPECT_EQ(count("Date: 2026-11-05"), 6);  // block A, B and B of C's two rows
  EXPECT_EQ(base::currentFile().CurrentName.str(), "C");
  EXPECT_FALSE(print::state().BatchRunning);
  EXPECT_EQ(print::state().LabelCount, 0);  // ejected at the end
  EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(Batch, APlainBatchPrintsEachFileAsAJobOfItsOwn) {
  base::settings().PrintDest = print::kFile;
  answers("Enter Esc Enter");  // A.TXT; the note on B; C.TXT
  ASSERT_FALSE(run([] { print::PrintBatch(false); }));
  EXPECT_EQ(host.pending(), 0u);
  const std::string a = get("A.TXT"), c = get("C.TXT");
  EXPECT_NE(a.find("Bas A, kanalplan"), std::string::npos);
  EXPECT_NE(a.find("03  146.0250"), std::string::npos);
  EXPECT_EQ(a.find("04  146.0375"), std::string::npos);
  EXPECT_NE(c.find("05  146.0500"), std::string::npos);
  EXPECT_TRUE(get("B.TXT").empty());
}

// Marks of two rounds of the batch menu's first item, in two folders, with the same name in
// both, are all printed; the completed print is done with them.
TEST_F(Batch, MarksOfTwoRoundsAndTwoFoldersAreAllPrinted) {
  std::filesystem::create_directory(root / "SUB");
  saveFile("S", "Bas S i SUB", 4);
  std::filesystem::rename(root / "S.R40", root / "SUB" / "A.R40");
  base::currentFile().CurrentName = "BASE12";
  auto& hooks = print::state().hooks;
  hooks.markedFiles = files::MarkedFiles;
  // C:\ holds SUB, A, B and C: few files, so each picker opens on the comment list (Esc leaves
  // it) and the grid starts on SUB. Round 1 marks A; round 2 marks C, walks into SUB and marks
  // its A; then the labels.
  answers("Enter Esc Down Enter Esc");
  answers("Enter Esc Down Down Down Enter Up Up Up Up Enter Esc Down Enter Esc");
  answers("Down Down Enter");
  int kind = -1;
  ASSERT_FALSE(run([&] { kind = print::BatchMenu(); }));
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(kind, print::kPrintBatchLabels);
  EXPECT_TRUE(seen("Märk filer för utskrift: 1"));
  EXPECT_TRUE(seen("Märk filer för utskrift: 3"));
  EXPECT_EQ(files::MarkedFiles(), (std::vector<std::string>{"C:\\A.R40", "C:\\C.R40", "C:\\SUB\\A.R40"}));

  base::settings().Copies = 1;
  base::settings().PrinterType = print::kNone;
  const std::string out = printToFile([] { print::PrintBatch(true); });
  for (const char* comment : {"Bas A, kanalplan", "Bas C, kanalplan", "Bas S i SUB"})
    EXPECT_NE(out.find(comment), std::string::npos) << comment;
  EXPECT_TRUE(files::MarkedFiles().empty());
}

// "Avmarkera alla" clears the marks; a cancelled batch keeps them, a completed one clears them.
TEST_F(Batch, MarksGoWithAvmarkeraAllaOrACompletedPrint) {
  auto& hooks = print::state().hooks;
  hooks.markedFiles = files::MarkedFiles;
  files::SetMark("C:\\", "A.R40", true);
  files::SetMark("C:\\", "C.R40", true);
  keys("Down Down Down Enter Esc");
  int kind = -1;
  ASSERT_FALSE(run([&] { kind = print::BatchMenu(); }));
  EXPECT_EQ(kind, print::kPrintNothing);
  EXPECT_TRUE(seen("Märk filer för utskrift: 2"));
  EXPECT_NE(shownDump().find("Märk filer för utskrift: 0"), std::string::npos);
  EXPECT_EQ(files::MarkCount(), 0);

  files::SetMark("C:\\", "A.R40", true);
  base::settings().PrintDest = print::kFile;
  answers("Esc");  // A's file name: the job is cancelled
  ASSERT_FALSE(run([] { print::PrintBatch(false); }));
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(files::MarkCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(root / "A.TXT"));
  answers("Enter");
  ASSERT_FALSE(run([] { print::PrintBatch(false); }));
  EXPECT_TRUE(std::filesystem::exists(root / "A.TXT"));
  EXPECT_EQ(files::MarkCount(), 0);
}

TEST_F(Batch, UnsavedWorkIsOfferedASaveFirst) {
  prom::WRITE_DEC(0x0100, "12", 2);
  base::settings().PrintDest = print::kFile;
  keys("Esc");  // back: no batch
  ASSERT_FALSE(run([] { print::PrintBatch(true); }));
  EXPECT_TRUE(seen("Filen skall INTE sparas"));
  EXPECT_FALSE(seen("Filnamn"));
  EXPECT_EQ(base::currentFile().CurrentName.str(), "BASE12");
  EXPECT_FALSE(prom::state().Saved);
}

}  // namespace
