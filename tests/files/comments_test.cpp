#include "files/comments.h"

#include "base/settings.h"
#include "codec/codec.h"
#include "base/current.h"
#include "files/errors.h"
#include "files/temp_drive.h"
#include "ui/state.h"

namespace {

using testing_support::TempDriveTest;

constexpr const char* kToday = "2026-12-22";  // the harness's date

class Comments : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    base::settings().Signature = "Kalle";
  }
  base::CommentEntry& entry(int n) { return base::currentFile().CommentTable[n]; }
  void fill(std::initializer_list<base::CommentEntry> entries) {
    int n = 0;
    for (const auto& e : entries) entry(++n) = e;
    base::currentFile().CommentCount = static_cast<uint8_t>(n);
    base::currentFile().FileComment = entry(1).Comment.str();
  }
  std::vector<std::string> comments() {
    std::vector<std::string> out;
    for (int k = 1; k <= 20; ++k) out.push_back(entry(k).Comment.str());
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
};

TEST_F(Comments, FileCommentPromptForANewFile) {
  text("Kund AB");
  keys("Enter");
  bool entered = false;
  run([&] { entered = files::EditFileComment(1); });
  std::string shown = shownDump();
  EXPECT_NE(shown.find("Filkommentar (1)"), std::string::npos);
  EXPECT_NE(shown.find("Skriv in valfri filkommentar, t ex kundens namn, max 64 tecken"), std::string::npos);
  EXPECT_NE(shown.find("Tryck på [Enter] när det är klart, [Esc] för att ångra"), std::string::npos);
  EXPECT_EQ(entry(1).Date.str(), kToday);
  EXPECT_EQ(entry(1).Name.str(), "Kalle");
  EXPECT_EQ(entry(1).Comment.str(), "Kund AB");
  EXPECT_EQ(base::currentFile().FileComment.str(), "Kund AB");
  EXPECT_EQ(base::currentFile().CommentCount, 1);
  EXPECT_TRUE(entered);
}

TEST_F(Comments, ChangeNotePromptShowsTheRaisedRevision) {
  fill({{"2026-01-02", "Olle", "KUND AB"}, {"2026-03-04", "Olle", "BYTT KANAL 3"}});
  base::currentFile().FileRevision = 7;
  keys("Enter");  // at once: an empty note of today
  run([] { files::EditFileComment(3); });
  std::string shown = shownDump();
  EXPECT_NE(shown.find("Filkommentar (3)"), std::string::npos);
  EXPECT_NE(shown.find("Kommentera denna ändring nr 7. Gjord 2026-12-22 av Kalle"), std::string::npos);
  EXPECT_NE(shown.find("Tryck bara [Enter] om du inte vill kommentera denna ändring"), std::string::npos);
  EXPECT_EQ(entry(3).Date.str(), kToday);
  EXPECT_EQ(entry(3).Name.str(), "Kalle");
  EXPECT_EQ(entry(3).Comment.str(), "");
  EXPECT_EQ(base::currentFile().CommentCount, 3);
  EXPECT_EQ(base::currentFile().FileComment.str(), "KUND AB");

  // Esc gives the comment back and says so; date and name are today's.
  text("NY TEXT");
  keys("Esc");
  bool entered = true;
  run([&] { entered = files::EditFileComment(2); });
  EXPECT_FALSE(entered);
  EXPECT_EQ(entry(2).Comment.str(), "BYTT KANAL 3");
  EXPECT_EQ(entry(2).Date.str(), kToday);
  EXPECT_EQ(base::currentFile().CommentCount, 3);
}

TEST_F(Comments, EditorEnterEditsDateNameAndComment) {
  fill({{"2026-01-02", "Olle", "KUND AB"}});
  // The bar starts on entry CommentCount (1). Date and name are kept, the comment replaced.
  keys("Enter Enter Enter");
  text("Kund CD");
  keys("Enter");
  // Now on entry 2, which is empty: it gets today and the signature.
  keys("Enter Enter Enter");
  text("andra");
  keys("Enter Esc");
  run([] { files::EditComments(); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(entry(1).Comment.str(), "Kund CD");
  EXPECT_EQ(entry(1).Date.str(), "2026-01-02");
  EXPECT_EQ(base::currentFile().FileComment.str(), "Kund CD");
  EXPECT_EQ(entry(2).Date.str(), kToday);
  EXPECT_EQ(entry(2).Name.str(), "Kalle");
  EXPECT_EQ(entry(2).Comment.str(), "andra");
  EXPECT_EQ(base::currentFile().CommentCount, 2);
  std::string shown = shownDump();
  EXPECT_NE(shown.find("Extra kommentarer som sparas i kodfilen( 2)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("2026-01-02 Olle, Kund CD"), std::string::npos);
  EXPECT_NE(shown.find("2026-12-22 Kalle, andra"), std::string::npos);
}

// Only the last field of a "#2" line may hold a comma: one in a date or a name, typed or from
// the signature, must not shift the fields when the file is read again.
TEST_F(Comments, ACommaInADateOrANameCannotShiftTheFields) {
  base::settings().Signature = "Kalle, K";
  fill({{"2026-01-02", "Olle", "KUND AB"}});
  keys("Enter");
  text("2026,01,02");
  keys("Enter");
  text("Olle, Pelle");
  keys("Enter");
  text("Kund, Lund");
  keys("Enter");
  keys("Enter Enter Enter Enter Home Ins Esc");  // entry 2 with the signature; a new entry 1
  run([] { files::EditComments(); });
  EXPECT_EQ(host.pending(), 0u);
  keys("Esc");
  run([] { files::EditFileComment(4); });  // the change-note prompt
  ASSERT_EQ(base::currentFile().CommentCount, 4);
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    const base::CommentEntry back = codec::CommentFields(codec::CommentLine(entry(k)));
    EXPECT_EQ(back.Date.str(), entry(k).Date.str());
    EXPECT_EQ(back.Name.str(), entry(k).Name.str());
    EXPECT_EQ(back.Comment.str(), entry(k).Comment.str());
  }
  EXPECT_EQ(entry(2).Date.str(), "2026;01;02");
  EXPECT_EQ(entry(2).Name.str(), "Olle; Pelle");
  EXPECT_EQ(entry(2).Comment.str(), "Kund, Lund");
  EXPECT_EQ(entry(1).Name.str(), "Kalle; K");
  EXPECT_EQ(entry(3).Name.str(), "Kalle; K");
  EXPECT_EQ(entry(4).Name.str(), "Kalle; K");
}

TEST_F(Comments, EditorInsAndDel) {
  struct {
    const char* what;
    const char* keys;
    std::vector<std::string> comments;
    int count;
    std::string fileComment;
  } cases[] = {
      {"ins at 2", "Up Ins Esc", {"A", "", "B", "C"}, 4, "A"},
      {"ins at 1", "Home Ins Esc", {"", "A", "B", "C"}, 4, ""},
      {"del at 1", "Home Del Esc", {"B", "C"}, 2, "B"},
      {"del at 2", "Up Del Esc", {"A", "C"}, 2, "A"},
      {"del beyond the used entries", "Down Down Del Esc", {"A", "B", "C"}, 3, "A"},
      {"ins and del on the leave item do nothing", "PgDn Ins Del Esc", {"A", "B", "C"}, 3, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ResetAll();
    base::settings().Signature = "Kalle";
    fill({{"2026-01-01", "Olle", "A"}, {"2026-01-02", "Pelle", "B"}, {"2026-01-03", "Stina", "C"}});
    keys(c.keys);
    run([] { files::EditComments(); });
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(comments(), c.comments);
    EXPECT_EQ(base::currentFile().CommentCount, c.count);
    EXPECT_EQ(base::currentFile().FileComment.str(), c.fileComment);
  }
  // The inserted entry takes date and name from the one above; at 1 it is today's and the user's.
  testing_support::ResetAll();
  base::settings().Signature = "Kalle";
  fill({{"2026-01-01", "Olle", "A"}, {"2026-01-02", "Pelle", "B"}});
  keys("Ins Home Ins Esc");
  run([] { files::EditComments(); });
  EXPECT_EQ(entry(1).Date.str(), kToday);
  EXPECT_EQ(entry(1).Name.str(), "Kalle");
  EXPECT_EQ(entry(3).Date.str(), "2026-01-01");
  EXPECT_EQ(entry(3).Name.str(), "Olle");
  EXPECT_EQ(comments(), (std::vector<std::string>{"", "A", "", "B"}));
}

TEST_F(Comments, EditorWithTwentyEntries) {
  for (int k = 1; k <= 20; ++k) entry(k) = {"2026-01-01", "Olle", "N" + std::to_string(k)};
  base::currentFile().CommentCount = 20;
  // Ins keeps 20 entries and drops the last; Enter on entry 20 closes the editor.
  keys("Ins Enter Enter Enter");
  text("SIST");
  keys("Enter");
  run([] { files::EditComments(); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(base::currentFile().CommentCount, 20);
  EXPECT_EQ(entry(19).Comment.str(), "N19");
  EXPECT_EQ(entry(20).Comment.str(), "SIST");
}

TEST_F(Comments, ShowCommentsAfterALoad) {
  base::currentFile().CurrentName = "BASE12";
  fill({{" 2026-1-1 ", " Olle ", "  Kund AB  "}, {"2026-01-02", "Pelle", std::string(64, 'x')}});
  keys("Esc");
  run([] { files::ShowComments(10); });
  EXPECT_EQ(host.pending(), 0u);
  std::string shown = terminal::Dump(terminal::screen());  // it stays drawn
  EXPECT_NE(shown.find("BASE12.R40"), std::string::npos);
  EXPECT_NE(shown.find("│ 2026-1-1 Olle Kund AB "), std::string::npos) << shown;
  EXPECT_NE(shown.find("│ 2026-01-02 Pelle " + std::string(53, 'x') + " "), std::string::npos);

  // Without a key it goes after the given time.
  run([] { files::ShowComments(2); });
  EXPECT_GE(host.nowMs(), 2000);

  // Nothing during a batch printout.
  terminal::screen() = {};
  files::commentsState().BatchPrinting = true;
  run([] { files::ShowComments(10); });
  EXPECT_EQ(terminal::screen(), terminal::Screen{});
}

TEST_F(Comments, HistoryLogLine) {
  auto& f = base::currentFile();
  f.FileId = "C:BASE12.R40;7";
  f.FileComment = "Kund AB";
  put("history.log", "2026-12-01  C:OTHER.R40;1      Annan\r\n");
  base::settings().LogFileName = "C:\\HISTORY.LOG";
  files::AppendHistoryLog();
  EXPECT_EQ(get("history.log"),
            "2026-12-01  C:OTHER.R40;1      Annan\r\n"
            "2026-12-22  C:BASE12.R40;7     Kund AB\r\n");

  // An empty setting writes nothing.
  base::settings().LogFileName = "";
  files::AppendHistoryLog();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);

  // A log that cannot be opened shows the error window; nothing is created.
  base::settings().LogFileName = "C:\\NOPE\\HISTORY.LOG";
  keys("Enter");
  run([] { files::AppendHistoryLog(); });
  EXPECT_NE(shownDump().find("Felorsak: Path not found"), std::string::npos);  // code 3
  EXPECT_NE(shownDump().find("Filen C:\\NOPE\\HISTORY.LOG kan inte behandlas"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root / "NOPE"));
}

}  // namespace
