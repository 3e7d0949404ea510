#include "files/promfile.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/current.h"
#include "files/filemenu.h"
#include "hexedit/blockfile.h"
#include "platform/files.h"
#include "platform/host.h"
#include "terminal/headless.h"
#include "terminal/screen.h"
#include "prom/prom.h"
#include "setup/setup.h"
#include "support/harness.h"
#include "support/pattern.h"
#include "base/format.h"
#include "ui/state.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using files::LoadPromFile;
using files::SavePromFile;

// Keeps every screen shown; can press Esc after a number of keyboard polls made while no key is
// waiting (the polls of a file operation), answer every wait with Esc once the script is done,
// and let the clock run on each reading.
class Recorder : public terminal::HeadlessHost {
 public:
  terminal::HeadlessHost* inner = nullptr;
  std::string seen;
  int escAfterPolls = -1;
  bool enterWhenWaiting = false;
  bool escWhenDone = false;
  int msPerReading = 0;
  int64_t ticks = 0;
  int polls = 0;
  std::function<void()> onFlush;

  void flush(const terminal::Screen& s) override {
    seen += terminal::Dump(s);
    if (enterWhenWaiting && inner->pending() == 0) inner->push(testing_support::K("Enter"));
    inner->flush(s);
    if (onFlush) onFlush();
  }
  std::optional<platform::Key> readKey(int timeoutMs) override {
    if (escWhenDone && inner->pending() == 0) return testing_support::K("Esc");
    return inner->readKey(timeoutMs);
  }
  bool keyAvailable() override {
    ++polls;
    if (escAfterPolls > 0 && inner->pending() == 0 && --escAfterPolls == 0) {
      inner->push(testing_support::K("Esc"));
      inner->push(testing_support::K("Enter"));
    }
    return inner->keyAvailable();
  }
  std::optional<platform::Key> peekKey() override { return inner->peekKey(); }
  void delay(int ms) override { inner->delay(ms); }
  int64_t nowMs() override {
    ticks += msPerReading;
    return inner->nowMs() + ticks;
  }
  [[noreturn]] void terminate(int code) override {
    inner->terminate(code);
    std::abort();
  }
};

class PromFileTest : public testing_support::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    rec.inner = &host;
    platform::SetHost(&rec);
    std::string tmpl = (fs::temp_directory_path() / "r40promfile.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    platform::state().env["VELK_C"] = root.string();
    base::settings().Signature = "SIG";
    base::settings().LogFileName = "";
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    prom::state().Saved = true;
  }
  void TearDown() override {
    EXPECT_EQ(platform::OpenFileCount(), 0) << "a file was left open";
    std::error_code ec;
    fs::remove_all(root, ec);
    ScreenTest::TearDown();
  }
  void put(const std::string& name, std::string_view bytes) {
    std::ofstream(root / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) {
    std::ifstream in(root / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> lines(const std::string& name) {
    std::vector<std::string> out;
    std::string all = get(name);
    for (std::size_t at = 0; at < all.size();) {
      std::size_t end = all.find("\r\n", at);
      if (end == std::string::npos) end = all.size();
      out.push_back(all.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
  std::vector<std::string> dirNames() {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(root)) out.push_back(e.path().filename().string());
    return out;
  }
  // Every cell as hex text.
  std::string cells() {
    std::string all;
    const int width = prom::state().CellWidth;
    for (uint32_t a = 0; a <= prom::state().PromEnd; a += 16)
      all += prom::READ_DEC(static_cast<uint16_t>(a), 16 * width);
    return all;
  }
  std::string cell(uint16_t a) { return prom::READ_DEC(a, prom::state().CellWidth); }
  bool screenHas(std::string_view cp437) { return dump().find(platform::Cp437ToUtf8(cp437)) != std::string::npos; }
  // Runs fn and expects it to come back having used every scripted key.
  void returns(const std::function<void()>& fn) {
    EXPECT_FALSE(run(fn)) << "the program stopped";
    EXPECT_EQ(host.pending(), 0u) << "not every key was used";
  }
  bool load(const std::string& content, bool makeCurrent = true) {
    put("IN.HEX", content);
    bool ok = false;
    returns([&] { ok = LoadPromFile("C:\\IN.HEX", makeCurrent); });
    return ok;
  }
  void makeOwn(const std::string& name) {
    auto& f = base::currentFile();
    f.CurrentName = name;
    f.SavedName = name;
    f.CurrentPath = "C:\\" + name + ".R40";
  }
  // The text was on the screen at some flush (UTF-8 or code page 437 text).
  bool shown(std::string_view cp437) {
    return rec.seen.find(platform::Cp437ToUtf8(cp437)) != std::string::npos || dump().find(platform::Cp437ToUtf8(cp437)) != std::string::npos;
  }
  void day(int d) { platform::state().fixedDate = platform::Date{2026, 12, d}; }

  fs::path root;
  Recorder rec;
};

TEST_F(PromFileTest, SaveAndLoadKeepImageCommentsAndHeaderFields) {
  struct {
    const char* what;
    uint8_t width;
  } cases[] = {{"8-bit", 2}, {"4-bit", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ResetAll();
    platform::state().env["VELK_C"] = root.string();
    base::settings().Signature = "SIG";
    base::settings().LogFileName = "";
    prom::MAKE_PROM("1FFF", c.width, "FF", true);
    // 256 cells of 4 bits cannot bring the sum of a 4-bit image to the target.
    prom::state().CompensationOn = c.width == 2;
    const std::string digits = c.width == 2 ? "00A15C" : "0A5C";
    prom::WRITE_DEC(0x0100, digits, static_cast<int>(digits.size()));
    prom::WRITE_DEC(0x1DFF, c.width == 2 ? "7E" : "7", c.width);
    auto& f = base::currentFile();
    f.CurrentName = "RT";
    f.CommentTable[1] = {"2026-12-01", "SIG", "Kund, Åkesson & Söner, Växjö"_cp};
    f.CommentTable[2] = {"2026-12-02", "ANNA", "ändrad, kanal 5"_cp};
    f.CommentCount = 2;
    f.FileComment = f.CommentTable[1].Comment;
    f.ExtraText4 = "fyra, med komma";
    f.ExtraText5 = "fem";
    f.PromRevision = 'C';
    base::settings().PrintLanguage = 1;

    keys("Enter");  // the file comment prompt of a new name keeps the comment
    returns([] { SavePromFile("C:\\RT.R40", 0, prom::state().PromEnd, true, false); });
    EXPECT_TRUE(prom::state().Saved);
    EXPECT_EQ(f.CurrentPath.str(), "C:\\RT.R40");
    EXPECT_EQ(f.FileId.str(), "C:RT.R40;1");
    const std::string image = cells();
    const std::string first = get("RT.R40");

    // Load into an image of another layout, then write it again under a new folder.
    prom::MAKE_PROM("0FFF", c.width == 2 ? 1 : 2, "00", true);
    base::ClearFileInfo();
    f.CurrentName = "X";
    bool ok = false;
    returns([&] { ok = LoadPromFile("C:\\RT.R40", true); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(prom::state().PromEndText.str(), "1FFF");
    EXPECT_EQ(prom::state().CellWidth, c.width);
    EXPECT_EQ(cells(), image);
    EXPECT_EQ(cell(0x0100), digits.substr(0, c.width));
    EXPECT_EQ(f.CurrentName.str(), "RT");
    EXPECT_EQ(f.CommentCount, 2);
    EXPECT_EQ(f.FileComment.str(), "Kund, Åkesson & Söner, Växjö"_cp);
    EXPECT_EQ(f.CommentTable[2].Comment.str(), "ändrad, kanal 5"_cp);
    EXPECT_EQ(f.CommentTable[2].Name.str(), "ANNA");
    EXPECT_EQ(f.ExtraText4.str(), "fyra, med komma");
    EXPECT_EQ(f.PromRevision, 'C');
    EXPECT_EQ(base::settings().PrintLanguage, 1);
    EXPECT_TRUE(prom::state().Saved);

    fs::create_directory(root / "B");
    returns([] { SavePromFile("C:\\B\\RT.R40", 0, prom::state().PromEnd, true, false); });
    EXPECT_EQ(get("B/RT.R40"), first) << "a loaded file written again differs";
    fs::remove_all(root / "B");
    fs::remove(root / "RT.R40");
  }
}

TEST_F(PromFileTest, WritesTheFileLineByLine) {
  prom::WRITE_DEC(0, "01020304", 8);
  prom::WRITE_DEC(0x40, "05", 2);
  prom::state().Saved = true;  // keep the identification block out of this file
  auto& f = base::currentFile();
  makeOwn("BASE12");
  f.CommentTable[1] = {"2026-12-22", "SIG", "a,b"};
  f.CommentCount = 1;
  put("BASE12.R40", "old");
  returns([] { SavePromFile("C:\\BASE12.R40", 0, 0x1FFF, true, true); });
  const auto l = lines("BASE12.R40");
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S");
  EXPECT_EQ(l[1], "#2,2026-12-22,SIG,a,b");
  EXPECT_EQ(l[2], "S107000001020304EE");
  EXPECT_EQ(l[3], "S104004005B6");
  EXPECT_EQ(l[4], "S9030000FC");
  EXPECT_EQ(get("BASE12.R40").substr(get("BASE12.R40").size() - 2), "\r\n");

  // Without the header (an export) only records and trailer are written, never compressed.
  returns([] { SavePromFile("C:\\EXP.MOT", 0, 0x003F, false, false); });
  const auto e = lines("EXP.MOT");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].substr(0, 8), "S1230000");
  EXPECT_EQ(e[2], "S9030000FC");
  EXPECT_EQ(f.CurrentPath.str(), "C:\\EXP.MOT");
}

// The revision and change-note rules of saving a file under its own name.
TEST_F(PromFileTest, RevisionAndChangeNotesFollowTheDays) {
  auto& f = base::currentFile();
  f.CurrentName = "REV";
  const std::string path = "C:\\REV.R40";
  auto save = [&] { returns([&] { SavePromFile(path, 0, 0x1FFF, true, false); }); };
  auto change = [] { prom::WRITE_DEC(0x10, "42", 2); };

  // A new name: revision 1 and the file comment prompt.
  text("Kund");
  keys("Enter");
  save();
  EXPECT_EQ(f.FileRevision, 1);
  EXPECT_EQ(f.CommentCount, 1);
  EXPECT_EQ(f.FileComment.str(), "Kund");
  EXPECT_EQ(f.CommentTable[1].Date.str(), "2026-12-22");

  // Unchanged: written again, same revision, no prompt.
  put("REV.R40", "stale");
  save();
  EXPECT_EQ(f.FileRevision, 1);
  EXPECT_EQ(lines("REV.R40")[0], "#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S");

  // Changed on the day of the file comment: the file comment prompt again.
  change();
  keys("Enter");
  save();
  EXPECT_TRUE(shown("Filkommentar (1)"));
  EXPECT_EQ(f.FileRevision, 2);
  EXPECT_EQ(f.CommentCount, 1);

  // A later day: change note 2, shown with the raised revision.
  day(23);
  change();
  text("ny kanal");
  keys("Enter");
  save();
  EXPECT_TRUE(shown("Kommentera denna ändring nr 3"_cp));
  EXPECT_EQ(f.FileRevision, 3);
  EXPECT_EQ(f.CommentCount, 2);
  EXPECT_EQ(f.CommentTable[2].Date.str(), "2026-12-23");
  EXPECT_EQ(lines("REV.R40")[2], "#2,2026-12-23,SIG,ny kanal");
  // The identification block in the image names the revision the file was saved with.
  EXPECT_EQ(prom::READ_DEC(0x1F00, 2 * 8), "5245562E4845583B") << "REV.HEX;";
  EXPECT_EQ(prom::READ_DEC(0x1F08, 2), "33") << "revision 3";

  // The same day again: the same note.
  change();
  keys("Enter");
  save();
  EXPECT_EQ(f.FileRevision, 4);
  EXPECT_EQ(f.CommentCount, 2);

  // Twenty notes: the 20th is edited again. Revision 999 wraps to 1.
  for (int k = 3; k <= 20; ++k) f.CommentTable[k] = {"2026-12-01", "SIG", "old"};
  f.CommentCount = 20;
  f.FileRevision = 999;
  day(24);
  change();
  keys("Enter");
  save();
  EXPECT_EQ(f.CommentCount, 20);
  EXPECT_EQ(f.CommentTable[20].Date.str(), "2026-12-24");
  EXPECT_EQ(f.FileRevision, 1);
  EXPECT_EQ(lines("REV.R40").size(), 1u + 20u + 256u + 1u);

  // Esc in the change-note prompt writes nothing.
  const std::string before = get("REV.R40");
  change();
  keys("Esc");
  save();
  EXPECT_EQ(get("REV.R40"), before);
  EXPECT_FALSE(prom::state().Saved);
}

TEST_F(PromFileTest, OverwriteNeedsConfirmationExceptForTheOwnFile) {
  makeOwn("BASE");
  put("BASE.R40", "own");
  fs::create_directory(root / "B");
  put("B/BASE.R40", "other");
  // Another folder with a file of that name: Esc in the warning keeps it.
  keys("Esc");
  returns([] { SavePromFile("C:\\B\\BASE.R40", 0, 0x1FFF, true, false); });
  EXPECT_EQ(get("B/BASE.R40"), "other");
  keys("Enter");
  returns([] { SavePromFile("C:\\B\\BASE.R40", 0, 0x1FFF, true, false); });
  EXPECT_EQ(lines("B/BASE.R40")[0].substr(0, 3), "#1,");
}

TEST_F(PromFileTest, HeaderAndCommentLinesAreReadAsWritten) {
  // Lower-case end address, field 13 "e" (Swedish), 21 comment lines, a bare "#4".
  std::string file = "#1,RT1,0fff,0,1,b,042,1.63,,,,,e\r\n";
  for (int k = 1; k <= 21; ++k) {
    const std::string n = std::to_string(k);
    file += "#2,2026-01-" + n + ",N" + n + ",C" + n + "\r\n";
  }
  file += "#4\r\nS1050000123495\r\n";
  base::settings().PrintLanguage = 1;
  EXPECT_FALSE(load(file, false)) << "a load that does not make the file current gives false";
  const auto& f = base::currentFile();
  EXPECT_EQ(prom::state().PromEndText.str(), "0FFF");
  EXPECT_EQ(prom::state().CellWidth, 1);
  EXPECT_EQ(prom::state().ErasedText.str(), "0");
  EXPECT_EQ(cell(0x0FFF), "0");
  EXPECT_EQ(cell(0), "2");  // a 4-bit cell stores the record byte 12 whole and shows its low digit
  EXPECT_EQ(f.PromRevision, 'b');
  EXPECT_EQ(f.FileRevision, 42);
  EXPECT_EQ(base::settings().PrintLanguage, 0);
  EXPECT_EQ(f.CommentCount, 20);
  EXPECT_EQ(f.CommentTable[19].Comment.str(), "C19");
  EXPECT_EQ(f.CommentTable[20].Date.str(), "2026-01-21");
  EXPECT_EQ(f.CommentTable[20].Name.str(), "N21");
  EXPECT_EQ(f.CommentTable[20].Comment.str(), "C21");
  EXPECT_EQ(f.FileComment.str(), "C1");
  EXPECT_TRUE(f.ExtraText4.empty());

  // Fewer commas leave fields empty; "E" gives English; the change notes are shown after a load.
  keys("Enter");
  EXPECT_TRUE(load("#2,2026-12-01\r\n#2,d,n\r\n#1,RT1,1FFF,FF,2,A,001,1.63,,,,,E\r\nS107000001020304EE\r\n"));
  EXPECT_EQ(f.CommentCount, 2);
  EXPECT_EQ(f.CommentTable[1].Date.str(), "2026-12-01");
  EXPECT_TRUE(f.CommentTable[1].Name.empty());
  EXPECT_EQ(f.CommentTable[2].Name.str(), "n");
  EXPECT_TRUE(f.CommentTable[2].Comment.empty());
  EXPECT_EQ(base::settings().PrintLanguage, 1);
  EXPECT_EQ(f.CurrentName.str(), "IN");
  EXPECT_EQ(f.CurrentPath.str(), "C:\\IN.HEX");
  EXPECT_TRUE(prom::state().Saved);
}

TEST_F(PromFileTest, ForeignFormatsLoadTheirDataRecords) {
  struct {
    const char* what;
    std::string content;
    std::vector<std::pair<uint16_t, const char*>> want;
    const char* note;  // the end-of-load report, if any
  } cases[] = {
      {"Motorola with S0, S5, S9 and blank lines, lower-case digits",
       "S00600004844521B\r\nS1070010aabbccdd00\r\n\r\nS5030001FB\r\nS9030000FC\r\n",
       {{0x10, "AA"}, {0x13, "DD"}, {0x14, "FF"}}, nullptr},
      {"Intel type 00, end record, extended addresses",
       ":0400100001020304E2\n:020000020100FB\n:01000500AA00\n:020000040000FA\n:00000001FF\n",
       {{0x10, "01"}, {0x13, "04"}, {0x1005, "AA"}, {0x0005, "FF"}}, nullptr},
      {"Intel data above the image is counted, not written over cell 0",
       ":020000040001F9\n:0400000011223344FF\n:0100200077FF\n",
       {{0x0000, "FF"}, {0x0020, "FF"}}, "5 bytes beyond the PROM skipped"},
      {"Tektronix", "/00100405010203040A\n/00000000\n", {{0x10, "01"}, {0x13, "04"}}, nullptr},
      {"MOS Technology", ";0400100102030400EA\n;0000010001\n", {{0x10, "01"}, {0x13, "04"}}, nullptr},
      {"a record crossing the top of the image", "S1071FFE01020304DC\n", {{0x1FFE, "01"}, {0x1FFF, "02"}},
       "2 bytes beyond the PROM skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    rec.seen.clear();
    EXPECT_TRUE(load(c.content));
    for (const auto& [address, value] : c.want) EXPECT_EQ(cell(address), value) << base::Hex4(address);
    EXPECT_EQ(prom::state().PromEndText.str(), "1FFF") << "a file without header keeps the layout";
    if (c.note) {
      EXPECT_TRUE(shown(c.note));
    } else {
      EXPECT_FALSE(shown("skipped"));
    }
  }
}

// A record whose own checksum is wrong is loaded as it stands; the warning after the load counts
// them and names the line of the first.
TEST_F(PromFileTest, WrongRecordChecksumsAreLoadedAndCounted) {
  struct {
    const char* what;
    std::string content;
    const char* note;
  } cases[] = {
      {"none", "S1040010AA41\nS1040011BB2F\n", nullptr},
      {"one", "S1040010AA41\nS1040011BB00\n", "1 post med fel kontrollsumma (på rad 2)"},
      {"three of two formats", "S00600004844521B\nS1040010AA00\n:01001100BB00\nS1040012CC1D\nS10400130000\n",
       "3 poster med fel kontrollsumma (den första på rad 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    rec.seen.clear();
    EXPECT_TRUE(load(c.content));
    EXPECT_EQ(cell(0x10), "AA");
    EXPECT_EQ(cell(0x11), "BB");
    if (c.note)
      EXPECT_TRUE(shown(platform::Utf8ToCp437(c.note)));
    else
      EXPECT_FALSE(shown("kontrollsumma"));
  }
}

// A byte-order mark that a Windows editor left before the header: the header is read all the same.
TEST_F(PromFileTest, AByteOrderMarkBeforeTheHeaderIsSkipped) {
  EXPECT_TRUE(load("\xEF\xBB\xBF#1,RT1,0FFF,00,2,B,004\r\nS1040010AA41\r\n"));
  EXPECT_EQ(prom::state().PromEndText.str(), "0FFF");
  EXPECT_EQ(base::currentFile().FileRevision, 4);
  EXPECT_EQ(cell(0x10), "AA");
  EXPECT_EQ(cell(0x11), "00");
}

TEST_F(PromFileTest, BadInputIsSkippedOrRefusedWithoutHarm) {
  std::string binary;
  for (int i = 0; i < 1024; ++i) binary += static_cast<char>(i * 37 % 256 == ':' ? 0 : i * 37 % 256);
  struct {
    const char* what;
    std::string content;
    bool loads;
    const char* note;
  } cases[] = {
      {"S1 count below 3", "S1020000FD\nS1040010AA41\n", true, "1 unreadable record skipped"},
      {"non-hex address", "S1040G10AA41\nS1040010AA41\n", true, "1 unreadable record skipped"},
      {"non-hex data", "S1050010AXBB00\nS1040010AA41\n", true, "1 unreadable record skipped"},
      {"data shorter than the count", "S1090010AABB\n:04001000AABB\n/0010040501\nS1040010AA41\n", true,
       "3 unreadable records skipped"},
      {"Intel type not hex, extended address of the wrong size",
       ":0100100ZAA00\n:0100000401FF\nS1040010AA41\n", true, "2 unreadable records skipped"},
      {"a 600-character line of junk", std::string(600, 'S') + "\nS1040010AA41\n", true, "1 unreadable record skipped"},
      {"a 300-character S1 line of junk", "S1" + std::string(298, 'S') + "\nS1040010AA41\n", true,
       "1 unreadable record skipped"},
      {"cell width 3", "#1,RT1,0FFF,FF,3,A,001\nS1040010AA41\n", false, "Bad header line"},
      {"end address of 3 digits", "#1,RT1,FFF,FF,2,A,001\nS1040010AA41\n", false, "Bad header line"},
      {"erased value not hex", "#1,RT1,0FFF,XY,2\nS1040010AA41\n", false, "Bad header line"},
      {"header of one field", "#1\nS1040010AA41\n", false, "Bad header line"},
      {"binary", binary, false, "Contains no PROM data"},
      {"empty", "", false, "Contains no PROM data"},
      {"only # lines", "#2,a,b,c\n#4,x\n#9\n", false, "Contains no PROM data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    prom::WRITE_DEC(0, "55", 2);
    rec.seen.clear();
    EXPECT_EQ(load(c.content), c.loads);
    EXPECT_EQ(prom::state().PromEndText.str(), "1FFF");
    EXPECT_EQ(cell(0), "55");
    if (c.loads) {
      EXPECT_EQ(cell(0x10), "AA");
    }
    if (c.note) {
      EXPECT_TRUE(shown(c.note));
    }
    if (!c.loads && c.note != std::string("Bad header line")) {
      EXPECT_TRUE(shown("Wrong file format"));
    }
  }
}

TEST_F(PromFileTest, EscDuringALongSaveKeepsTheOldFile) {
  testing_support::FillPattern64K();
  makeOwn("BIG");
  put("BIG.R40", "OLD");
  keys("Enter");             // the comment prompt of the changed file
  rec.msPerReading = 1;      // the keyboard is polled every 50 ms of the clock
  rec.escAfterPolls = 20;    // then Esc while the records are being written, Enter for the report
  std::optional<std::size_t> filesDuringWindow;
  rec.onFlush = [&] {
    if (screenHas("FELMEDDELANDE")) filesDuringWindow = dirNames().size();
  };
  returns([] { SavePromFile("C:\\BIG.R40", 0, 0xFFFF, true, false); });
  rec.onFlush = nullptr;
  EXPECT_EQ(filesDuringWindow, 1u) << "the new file was still there while the window showed";
  EXPECT_TRUE(shown("You pressed [Esc] key"));
  EXPECT_EQ(get("BIG.R40"), "OLD");
  EXPECT_EQ(dirNames().size(), 1u) << "the new file was left beside the old one";
  EXPECT_FALSE(prom::state().Saved);
}

// An Esc that comes once the new file is complete cancels nothing: the history log still gets
// the save's line, and the key is left for the screen that reads it next.
TEST_F(PromFileTest, EscAfterTheLastRecordStillLogsTheSave) {
  day(3);
  makeOwn("SMALL");
  put("SMALL.R40", "OLD");
  base::settings().LogFileName = "C:\\HISTORY.LOG";
  keys("Esc");  // waiting when the file has been written (the clock stands: no poll was due)
  EXPECT_FALSE(run([] { SavePromFile("C:\\SMALL.R40", 0, 0x1FFF, true, false); }));
  EXPECT_FALSE(shown("FELMEDDELANDE"));
  EXPECT_TRUE(prom::state().Saved);
  EXPECT_NE(get("SMALL.R40"), "OLD");
  const auto log = lines("HISTORY.LOG");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].substr(0, 25), "2026-12-03  C:SMALL.R40;1") << log[0];
  EXPECT_EQ(host.pending(), 1u) << "the Esc stays waiting";
}

TEST_F(PromFileTest, AFailedWriteKeepsTheOldFile) {
  testing_support::FillPattern64K();
  prom::state().Saved = true;
  makeOwn("BIG");
  put("BIG.R40", "OLD");
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 32 * 1024;
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  rec.enterWhenWaiting = true;  // the save's own polls would take a key queued now
  // What the folder holds while the error window is on the screen.
  std::optional<std::size_t> filesDuringWindow;
  rec.onFlush = [&] {
    if (screenHas("FELMEDDELANDE")) filesDuringWindow = dirNames().size();
  };
  returns([] { SavePromFile("C:\\BIG.R40", 0, 0xFFFF, true, false); });
  rec.onFlush = nullptr;
  rec.enterWhenWaiting = false;
  EXPECT_EQ(filesDuringWindow, 1u) << "the partial file was still there while the window showed";
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(shown("Disk write error"));
  EXPECT_EQ(get("BIG.R40"), "OLD");
  EXPECT_EQ(dirNames().size(), 1u);
  EXPECT_TRUE(prom::state().Saved);
  EXPECT_NE(base::currentFile().CurrentPath.str(), "") << "unchanged";

  // Then a save that succeeds writes the 64 K image in 2048 records.
  returns([] { SavePromFile("C:\\BIG.R40", 0, 0xFFFF, true, false); });
  const auto l = lines("BIG.R40");
  ASSERT_EQ(l.size(), 1u + 2048u + 1u);
  EXPECT_EQ(l[2048].substr(0, 8), "S123FFE0");
}

// The save asks whether the path is the own file before it writes a cell; a path that leads
// nowhere is told once, by the save itself, and not by the traced writes of the checksum
// compensation in between (to NUL, which can fail only by Esc).
TEST_F(PromFileTest, ASaveToADriveNotReadyIsToldOnce) {
  makeOwn("BASE");
  prom::state().Saved = false;
  prom::state().CompensationOn = true;
  base::settings().TraceOn = true;
  prom::state().TraceOutput = setup::TraceWrite;
  int windows = 0;
  rec.onFlush = [&] {
    if (screenHas("FELMEDDELANDE") && !rec.inner->pending()) {
      ++windows;
      host.push(testing_support::K("Enter"));
    }
  };
  returns([] { SavePromFile("Q:\\BASE.R40", 0, 0x1FFF, true, false); });
  rec.onFlush = nullptr;
  base::settings().TraceOn = false;
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(shown("Filen Q:\\BASE.R40 kan inte behandlas"));
  EXPECT_FALSE(shown("Filen NUL"));
  returns([] { prom::Checksum(true); });
  EXPECT_EQ(prom::state().ChecksumText.str(), "5A5A") << "the compensation was cut short";
  EXPECT_FALSE(prom::state().Saved);
}

TEST_F(PromFileTest, StartFile) {
  EXPECT_FALSE(files::OpenStartFile(""));
  returns([] { EXPECT_FALSE(files::OpenStartFile("AB")); });
  EXPECT_TRUE(shown("Can't find AB"));
  // A device is there, but is no file: the loader's error window says so.
  keys("Enter");
  returns([] { EXPECT_FALSE(files::OpenStartFile("/dev/zero")); });
  EXPECT_TRUE(shown("Felorsak: Not a regular file"));
  EXPECT_FALSE(shown("Can't find /dev/zero"));
  put("START.R40", "#1,RT1,0FFF,00,2,A,003,1.63,,,,,S\r\nS1040010AA41\r\n");
  returns([] { EXPECT_TRUE(files::OpenStartFile("C:\\START.R40")); });
  EXPECT_EQ(base::currentFile().CurrentName.str(), "START");
  EXPECT_EQ(base::currentFile().FileId.str(), "C:START.R40;3");
  EXPECT_EQ(cell(0x10), "AA");
  EXPECT_EQ(cell(0x11), "00");
}

TEST_F(PromFileTest, ProgressBarFollowsTheAddress) {
  // Columns 1..80 of a screen row as code page 437 text.
  auto text = [](int y) {
    std::string r;
    for (int x = 1; x <= 80; ++x) r += static_cast<char>(terminal::CharAt(x, y));
    return r;
  };
  files::ShowProgress("T", "L");
  files::StepProgress(0x1000);  // 8 K image: one position per 128 cells
  EXPECT_EQ(text(13).substr(7, 64), std::string(33, '\xDB') + std::string(31, '\xB0'));
  EXPECT_EQ(text(15).substr(7, 4), "0000");
  EXPECT_EQ(text(15).substr(37, 4), "1000");
  EXPECT_EQ(text(15).substr(67, 4), "1FFF");
  EXPECT_NE(text(18).find("Esc"), std::string::npos);

  prom::MAKE_PROM("0010", 2, "FF", true);  // fewer than 64 cells: one position per cell
  files::ShowProgress("T", "L");
  files::StepProgress(0x0010);
  EXPECT_EQ(text(13).substr(7, 18), std::string(17, '\xDB') + '\xB0');
}

// Lines end in LF, CR LF or a lone CR; the longest record (521 characters) is read whole, a
// longer line is skipped and counted; a bad header anywhere refuses the file.
TEST_F(PromFileTest, LoaderLinesAndLineEnds) {
  std::string intel255 = ":FF010000";  // 255 data bytes: a line of 521 characters
  for (int i = 0; i < 255; ++i) intel255 += base::Hex2(static_cast<uint8_t>(i));
  intel255 += "00";
  struct {
    const char* what;
    std::string content;
    bool loads;
    const char* note;
    const char* at0100 = "FF";
  } cases[] = {
      {"CR-only line ends", "#1,RT1,0FFF,FF,2,A,007\r#2,2026-12-01,SIG,kund\rS1040010AA41\rS1040011BB2F\r", true, nullptr},
      {"an over-long line between good records",
       "S1040010AA41\r\n" + std::string(600, '0') + "\r\nS1040011BB2F\r\n", true, "1 unreadable record skipped"},
      {"a 255-byte Intel record is read whole", "S1040010AA41\n" + intel255 + "\nS1040011BB2F\n", true, nullptr, "00"},
      {"one character more and it is skipped", "S1040010AA41\n" + intel255 + "0\nS1040011BB2F\n", true,
       "1 unreadable record skipped"},
      {"a bad header after data", "S1040010AA41\n#1,RT1,1FFF,FF,9,A,001\nS1040011BB2F\n", false, "Bad header line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    rec.seen.clear();
    EXPECT_EQ(load(c.content), c.loads);
    EXPECT_EQ(cell(0x10), c.loads ? "AA" : "FF");
    EXPECT_EQ(cell(0x11), c.loads ? "BB" : "FF");
    EXPECT_EQ(cell(0x0100), c.at0100);
    if (std::string_view(c.at0100) == "00") {
      EXPECT_EQ(cell(0x01FE), "FE") << "the record's last byte";
    }
    if (c.note) {
      EXPECT_TRUE(shown(c.note));
    } else {
      EXPECT_FALSE(shown("skipped"));
    }
  }
  EXPECT_EQ(base::currentFile().FileRevision, 1) << "the refused file's header was not taken";

  // A 64 K file with CR-only line ends, many read pieces long, loads every record.
  testing_support::FillPattern64K();
  prom::state().Saved = true;
  returns([] { SavePromFile("C:\\BIG.R40", 0, 0xFFFF, true, false); });
  const std::string image = cells();
  std::string crOnly = get("BIG.R40");
  crOnly.erase(std::remove(crOnly.begin(), crOnly.end(), '\n'), crOnly.end());
  prom::MAKE_PROM("1FFF", 2, "FF", true);
  rec.seen.clear();
  EXPECT_TRUE(load(crOnly));
  EXPECT_EQ(cells(), image);
  EXPECT_FALSE(shown("skipped"));
}

// Everything a load may change, as text: the image, the current file, the settings a header
// sets, the top line.
std::string Snapshot() {
  const prom::State& p = prom::state();
  const base::CurrentFile& f = base::currentFile();
  const auto& set = base::settings();
  std::ostringstream o;
  o << p.PromEndText.str() << ' ' << int(p.CellWidth) << ' ' << p.ErasedText.str() << ' ' << p.Saved << ' '
    << p.ChecksumText.str() << ' ' << p.FullChecksumText.str() << '\n';
  for (uint32_t a = 0; a <= p.PromEnd; a += 16) o << prom::READ_DEC(static_cast<uint16_t>(a), 16 * p.CellWidth);
  o << '\n' << f.CurrentName.str() << '|' << f.FileExtension.str() << '|' << f.CurrentPath.str() << '|'
    << f.SavedName.str() << '|' << f.PromRevision << '|' << f.FileRevision << '|' << f.FileComment.str() << '|'
    << int(f.CommentCount) << '|' << f.ExtraText4.str() << '|' << f.ExtraText5.str() << '|' << f.FileId.str()
    << '|' << f.HasChangeNotes << '\n';
  for (const auto& e : f.CommentTable) o << e.Date.str() << ',' << e.Name.str() << ',' << e.Comment.str() << '\n';
  o << int(set.PrintLanguage) << '|' << set.HexPrintEnd.str() << '\n';
  for (const auto& h : set.FileHistory) o << h.str() << '\n';
  for (int x = 1; x <= 80; ++x) o << static_cast<char>(terminal::CharAt(x, 1));
  return o.str();
}

// A refused, failed or cancelled load leaves everything as it was, on every road to the loader.
TEST_F(PromFileTest, ARefusedLoadChangesNothing) {
  std::string binary;
  for (int i = 0; i < 1024; ++i) binary += static_cast<char>(i * 37 % 256 == ':' ? 0 : i * 37 % 256);
  testing_support::FillPattern64K();
  prom::state().Saved = true;
  returns([] { SavePromFile("C:\\BIG.R40", 0, 0xFFFF, false, false); });
  const std::string big = "#1,RT1,FFFF,00,2,Q,077\r\n#2,2030-01-01,X,other\r\n#2,d,n,note\r\n" + get("BIG.R40");
  struct {
    const char* what;
    std::string content;
    const char* cause;
    bool esc;
  } kinds[] = {
      {"empty", "", "Contains no PROM data", false},
      {"binary", binary, "Contains no PROM data", false},
      {"comment lines only", "#2,2030-01-01,X,other\n#4,four\n", "Contains no PROM data", false},
      {"bad header before data", "#1,RT1,0FF,00,2,Q,077\n#2,2030-01-01,X,other\nS1040010AA41\n", "Bad header line", false},
      {"bad header after data", "#2,2030-01-01,X,other\nS1040010AA41\n#1,RT1,0FFF,00,5\n", "Bad header line", false},
      {"Esc during the load", big, "You pressed [Esc] key", true},
  };
  enum Road { Load, BlockRead, HexBlockRead, StartFile, MenuNew, MenuRecent, MenuPicker, MenuSearch };
  const char* roads[] = {"LoadPromFile",   "block read",  "hex editor block read", "start file",
                         "file menu Nytt", "recent file", "the picker of Hämta",   "Textsökning"};
  for (const auto& k : kinds) {
    for (Road road : {Load, BlockRead, HexBlockRead, StartFile, MenuNew, MenuRecent, MenuPicker, MenuSearch}) {
      SCOPED_TRACE(std::string(k.what) + ", " + roads[road]);
      // The current file: a loaded PROM file with comments, then a change where the road allows it.
      testing_support::ResetAll();
      platform::state().env["VELK_C"] = root.string();
      base::settings().LogFileName = "";
      base::settings().SaveFileHistory = true;
      base::settings().FileHistory[0] = "REFUSED.R40   the refused file";
      prom::MAKE_PROM("1FFF", 2, "FF", true);
      put("BASE.R40", "#1,RT1,0FFF,00,2,C,012,1.63,,,,,E\r\n#2,2026-12-01,SIG,kund\r\n#2,2026-12-02,SIG,note\r\n"
                      "#4,four\r\nS1050010AABBF5\r\nS9030000FC\r\n");
      bool loaded = false;
      returns([&] { loaded = LoadPromFile("C:\\BASE.R40", true); });
      ASSERT_TRUE(loaded);
      if (road == Load || road == BlockRead || road == HexBlockRead || road == StartFile)
        prom::WRITE_DEC(0x20, "77", 2);
      ui::TopLine();
      const std::string before = Snapshot();

      put("REFUSED.R40", k.content);
      base::settings().AutostartFile = "C:\\REFUSED.R40";
      rec.seen.clear();
      rec.msPerReading = k.esc ? 20 : 0;
      rec.escAfterPolls = k.esc ? 2 : -1;
      rec.escWhenDone = true;  // message windows and the menu end with Esc
      if (road == MenuNew) keys("N");
      if (road == MenuRecent) keys("2");  // the base file is recent file 1 since its load
      // With fewer than 18 files the picker opens on their comment list, the bar on the last
      // (REFUSED.R40). The keys come only after the list has read the files' first lines: a key
      // waiting while a file is read is taken by its Esc check.
      if (road == MenuPicker) {
        keys("H");
        pause(1);
        keys("Enter");
      }
      if (road == MenuSearch) {
        keys("T");
        pause(1);
        keys("Enter");  // no text: every file
        pause(1);
        keys("Enter");
      }
      bool result = true;
      returns([&] {
        switch (road) {
          case Load:
            result = LoadPromFile("C:\\REFUSED.R40", true);
            break;
          case BlockRead:
            result = LoadPromFile("C:\\REFUSED.R40", false);
            break;
          case HexBlockRead:
            result = hexedit::ReadBlockFile("C:\\REFUSED.R40");
            break;
          case StartFile:
            result = files::OpenStartFile("C:\\REFUSED.R40");
            break;
          case MenuNew:
          case MenuRecent:
          case MenuPicker:
          case MenuSearch:
            result = files::RunFileMenu() == files::kMenuLoaded;
            break;
        }
      });
      rec.escWhenDone = false;
      rec.msPerReading = 0;
      EXPECT_FALSE(result);
      EXPECT_TRUE(shown(k.cause));
      EXPECT_EQ(Snapshot(), before);
      put("REFUSED.R40", "");
    }
  }
}

// Whatever a save writes loads back as the same image, also when compression leaves nothing out
// but blanks.
TEST_F(PromFileTest, EverySavedFileLoadsBack) {
  struct {
    const char* what;
    const char* end;
    uint8_t width;
    const char* erased;
    bool pattern;
  } cases[] = {
      {"8-bit, all erased", "1FFF", 2, "FF", false},
      {"4-bit, all erased", "0FFF", 1, "0F", false},
      {"64 K, all erased", "FFFF", 2, "00", false},
      {"8-bit pattern", "FFFF", 2, "FF", true},
      {"4-bit pattern", "0FFF", 1, "0F", true},
  };
  for (const auto& c : cases) {
    for (bool compress : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (compress ? ", compressed" : ""));
      prom::MAKE_PROM(c.end, c.width, c.erased, true);
      if (c.pattern)
        for (uint32_t a = 0; a <= prom::state().PromEnd; a += 3)
          prom::WRITE_DEC(static_cast<uint16_t>(a), c.width == 2 ? base::Hex2(static_cast<uint8_t>(a * 7)) : "5", c.width);
      prom::state().Saved = true;  // no identification block: the image stays as made
      makeOwn("RT");
      fs::remove(root / "RT.R40");
      returns([&] { SavePromFile("C:\\RT.R40", 0, prom::state().PromEnd, true, compress); });
      ASSERT_TRUE(prom::state().Saved);
      const std::string image = cells();
      prom::MAKE_PROM("0010", c.width == 2 ? 1 : 2, "33", true);
      bool ok = false;
      returns([&] { ok = LoadPromFile("C:\\RT.R40", true); });
      EXPECT_TRUE(ok);
      EXPECT_EQ(prom::state().PromEndText.str(), c.end);
      EXPECT_EQ(cells(), image);
    }
  }
}

// The progress window reaches the terminal while the bar moves, a few dozen times a second on
// the clock, not once per record.
TEST_F(PromFileTest, ProgressReachesTheTerminalOnTheClock) {
  auto barStates = [&] {
    std::set<std::size_t> bars;
    for (const std::string& frame : host.frames()) {
      std::istringstream in(frame);
      std::string row;
      for (int y = 1; y <= 13 && std::getline(in, row); ++y) {
      }
      std::size_t n = 0;
      for (std::size_t at = row.find("\u2588"); at != std::string::npos; at = row.find("\u2588", at + 1)) ++n;
      if (n > 0 && n < 64) bars.insert(n);
    }
    return bars;
  };
  testing_support::FillPattern64K();
  prom::state().Saved = true;
  makeOwn("BIG");
  rec.msPerReading = 1;  // the clock runs a millisecond each time it is read
  const int before = host.flushes();
  rec.polls = 0;
  returns([] { SavePromFile("C:\\BIG.R40", 0, 0xFFFF, true, false); });
  EXPECT_GE(barStates().size(), 10u) << "the bar moved on the screen during the save";
  EXPECT_LT(host.flushes() - before, 100) << "2048 records, refreshed on the clock only";
  EXPECT_LT(rec.polls, 100) << "2048 records, the keyboard asked on the clock only";

  rec.msPerReading = 50;
  const std::size_t frames = host.frames().size();
  bool ok = false;
  returns([&] { ok = LoadPromFile("C:\\BIG.R40", true); });
  EXPECT_TRUE(ok);
  EXPECT_GT(host.frames().size(), frames + 2) << "the load showed its progress";
  EXPECT_TRUE(shown("Läser fil - var god vänta..."_cp));
}

// With the trace on, a load traces the records it writes, and a refused one traces none.
TEST_F(PromFileTest, TraceSeesTheRecordsOfALoad) {
  std::vector<std::string> trace;
  base::settings().TraceOn = true;
  prom::state().TraceOutput = [&](std::string_view line) {
    trace.emplace_back(line);
    return true;
  };
  EXPECT_FALSE(load("S1050010AABBF5\n#1,RT1,1FFF,FF,7\n"));
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(load("S1040000FF00\n#1,RT1,0FFF,00,2,A,001\nS1050010AABBF5\n"));
  base::settings().TraceOn = false;
  ASSERT_EQ(trace.size(), 1u) << "the record before the header is lost with the old image";
  EXPECT_NE(trace[0].find("A=0010,D=AA BB;"), std::string::npos) << trace[0];
  EXPECT_EQ(cell(0x10), "AA");
  EXPECT_EQ(cell(0), "00");
  EXPECT_TRUE(prom::state().Saved);
}

}  // namespace

namespace {

// The fuzz target's seed files, and every input it ever crashed on: each loads without a stop.
TEST_F(PromFileTest, FixtureFilesLoadCleanly) {
  const fs::path dir = fs::path(R40_GOLDEN_DIR).parent_path() / "files" / "fixtures";
  int count = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    load(ss.str());
    ++count;
  }
  EXPECT_GT(count, 0) << "fixture folder not found";
}

}  // namespace
