// Block files: the line parser, the block written from the menu and files read into the image.
#include "hexedit/blockfile.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/currentfile.h"
#include "base/settings.h"
#include "codec/codec.h"
#include "base/current.h"
#include "codec/intelhex.h"
#include "files/temp_drive.h"
#include "hexedit/hexedit.h"
#include "prom/prom.h"

namespace {

using testing_support::TempDriveTest;

// An S1 line for the bytes from address on.
std::string S1(uint16_t address, const std::vector<uint8_t>& bytes) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%04X", static_cast<unsigned>(bytes.size() + 3), address);
  std::string line = std::string("S1") + buf;
  unsigned sum = static_cast<unsigned>(bytes.size() + 3) + (address >> 8) + (address & 0xFF);
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    line += buf;
    sum += b;
  }
  std::snprintf(buf, sizeof buf, "%02X", ~sum & 0xFF);
  return line + buf;
}

std::vector<uint8_t> Bytes(uint8_t from, int n) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(from + i));
  return v;
}

// The lines a block read takes, as the codec reads them: records of every format, the bad ones
// counted, everything else passed over.
TEST(BlockLines, RecordsOfEveryFormat) {
  enum Kind { Other, Data, Bad, Base, Header };
  struct Case {
    const char* line;
    Kind kind;
    uint16_t address;
    std::vector<uint8_t> bytes;
    uint32_t base;
  } cases[] = {
      {"S1050120A1B2C3", Data, 0x0120, {0xA1, 0xB2}, 0},
      {"s1050120A1B2C3", Other, 0, {}, 0},  // only upper-case S1 is a record
      {"S1030120DB", Data, 0x0120, {}, 0},
      {"S1020120", Bad, 0, {}, 0},           // count below 3
      {"S1050120414", Bad, 0, {}, 0},        // data shorter than the count
      {"S1050120A1G2C3", Bad, 0, {}, 0},
      {"/0120021A4142C5", Data, 0x0120, {0x41, 0x42}, 0},
      {":020120004142DA", Data, 0x0120, {0x41, 0x42}, 0},
      {":02012000ab42DA", Data, 0x0120, {0xAB, 0x42}, 0},
      {":020000040001F9", Base, 0, {}, 0x10000},
      {":020000021000EC", Base, 0, {}, 0x10000},
      {":00000001FF", Other, 0, {}, 0},
      {":0100000410EB", Bad, 0, {}, 0},       // an extended address of one byte
      {";0201204142008A", Data, 0x0120, {0x41, 0x42}, 0},
      {"#1,RT1,00FF,FF,1,A,001,1.63,,,,,S", Header, 0, {}, 0},
      {"#2,2026-12-22,Kalle,text", Other, 0, {}, 0},
      {"S9030000FC", Other, 0, {}, 0},
      {"", Other, 0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    codec::Decoder d(codec::Image::Make("FFFF", 2, "FF"), true);
    d.Line(c.line);
    const codec::Loaded& r = d.result();
    EXPECT_EQ(r.data, c.kind == Data);
    EXPECT_EQ(r.unreadable, c.kind == Bad ? 1 : 0);
    EXPECT_EQ(r.header, c.kind == Header);
    if (c.kind == Data) {
      EXPECT_EQ(r.lastAddress, c.address);
      ASSERT_EQ(r.writes.size(), c.bytes.empty() ? 0u : 1u);
      if (!c.bytes.empty()) {
        EXPECT_EQ(r.writes[0].address, c.address);
        EXPECT_EQ(r.writes[0].bytes, c.bytes);
      }
    }
    if (c.kind == Base) {
      codec::hexrecord::Record record;
      codec::intelhex::Read(c.line, record);
      EXPECT_EQ(record.base, c.base);
      // The Intel records after it are placed from the base on, here beyond a 64 K image.
      d.Line(":0100000055AA");
      EXPECT_EQ(r.outside, 1);
      EXPECT_TRUE(r.writes.empty());
    }
  }
}

class BlockFileTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    base::ResetToNoname();
    base::currentFile().FileComment = "Bas 12";
    base::currentFile().FileRevision = 7;
    base::UpdateFileId();
    base::settings().ExportFolder = "C:\\";
    base::settings().LogFileName = "";
  }
  void write(uint16_t at, const std::vector<uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
      prom::WRITE_DEC(static_cast<uint16_t>(at + i), buf, 2);
    }
  }
  void block(const char* start, const char* end) {
    base::settings().HexPrintStart = start;
    base::settings().HexPrintEnd = end;
    hexedit::state().BlockStart = prom::HTOD(start);
    hexedit::state().BlockEnd = prom::HTOD(end);
  }
  void menu() {
    EXPECT_FALSE(run([] { hexedit::SpecialFunctions(); }));
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
  }
  std::string cells(uint16_t at, int digits) { return prom::READ_DEC(at, digits); }
  // Keys typed only after the file work before them is done: a key waiting during file work
  // is taken by its Esc check.
  void later(std::string_view names) {
    pause(1);
    keys(names);
  }
};

TEST_F(BlockFileTest, SavedBlockIsTheCellsAsShownAndTheImageStaysUnsaved) {
  write(0x0120, Bytes(0x20, 40));
  write(0x1F00, {0x48, 0x65, 0x6A});  // in the identification block's place
  block("0120", "0147");
  const std::string fileId = base::currentFile().FileId.str();
  keys("s Enter");  // Save Block To File, OK in the name dialog
  later("Esc");
  menu();
  EXPECT_EQ(get("TEMP.HEX"), S1(0x0120, Bytes(0x20, 32)) + "\r\n" + S1(0x0140, Bytes(0x40, 8)) + "\r\nS9030000FC\r\n");
  // Not a save of the image: nothing sealed, nothing marked saved, the current file as it was.
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_EQ(cells(0x1F00, 8), "48656AFF");
  EXPECT_EQ(cells(0x1E00, 4), "FFFF");
  EXPECT_EQ(base::currentFile().CurrentPath.str(), "");
  EXPECT_EQ(base::currentFile().FileId.str(), fileId);
  EXPECT_EQ(base::currentFile().FileRevision, 7);

  // A block of the two top cells of a 64 K image.
  prom::MAKE_PROM("FFFF", 2, "00", true);
  prom::WRITE_DEC(0xFFFE, "A1B2", 4);
  block("FFFE", "FFFF");
  keys("s Enter Enter");  // Enter also agrees to replace the file
  later("Esc");
  menu();
  EXPECT_EQ(get("TEMP.HEX"), S1(0xFFFE, {0xA1, 0xB2}) + "\r\nS9030000FC\r\n");
}

TEST_F(BlockFileTest, NothingIsWrittenAfterEscOrABlockPastTheImage) {
  put("TEMP.HEX", "old");
  block("0000", "000F");
  keys("s Esc");        // Esc in the name dialog
  keys("s Enter Esc");  // Esc at the overwrite warning
  keys("Esc");
  menu();
  EXPECT_EQ(get("TEMP.HEX"), "old");

  block("1FF0", "2005");
  keys("s Enter Enter Esc");  // the note, then leave
  menu();
  EXPECT_TRUE(seen("Blocket 1FF0 - 2005 går utanför PROM:et"));
  EXPECT_FALSE(seen("WARNING!"));
  EXPECT_EQ(get("TEMP.HEX"), "old");
}

TEST_F(BlockFileTest, BlockFileNameIsRemembered) {
  block("0000", "0000");
  keys("s f");  // Filnamn
  text("kopia");
  keys("Enter t");  // Tillägg
  text("mot");
  keys("Enter o");
  later("s Enter Enter");  // the same name again: replace it
  later("Esc");
  menu();
  EXPECT_EQ(get("KOPIA.MOT"), S1(0x0000, {0xFF}) + "\r\nS9030000FC\r\n");
  EXPECT_EQ(hexedit::state().BlockName.str(), "KOPIA");
  EXPECT_EQ(hexedit::state().BlockExtension.str(), "MOT");
  EXPECT_TRUE(seen("ÖVERSKRIVNINGSVARNING!"));
}

TEST_F(BlockFileTest, ReadPutsTheRecordsIntoTheImageAndKeepsTheCurrentFile) {
  put("TEMP.HEX", "S00600004844521B\r\n" + S1(0x0120, Bytes(0x20, 4)) + "\r\n:020200004142" "79\r\n" +
                      "/030002054344" "0F\r\nS9030000FC\r\n");
  prom::state().Saved = true;
  base::currentFile().CommentCount = 2;
  base::currentFile().CommentTable[2].Comment = "kanal 5";
  keys("g Enter");
  later("Esc");
  menu();
  EXPECT_EQ(cells(0x0120, 10), "20212223FF");
  EXPECT_EQ(cells(0x0200, 4), "4142");
  EXPECT_EQ(cells(0x0300, 4), "4344");
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_TRUE(hexedit::state().RedrawPage);
  EXPECT_EQ(base::currentFile().FileComment.str(), "Bas 12");
  EXPECT_EQ(base::currentFile().FileRevision, 7);
  EXPECT_EQ(base::currentFile().CommentCount, 2);
  EXPECT_EQ(base::currentFile().CommentTable[2].Comment.str(), "kanal 5");
  EXPECT_EQ(base::currentFile().CurrentName.str(), "NONAME");
}

TEST_F(BlockFileTest, ReadIntoAFourBitImageMarksItUnsaved) {
  prom::MAKE_PROM("00FF", 1, "FF", true);
  prom::state().Saved = true;
  put("TEMP.HEX", S1(0x0010, {0x07, 0x0A}) + "\r\n");
  keys("g Enter");
  later("Esc");
  menu();
  EXPECT_EQ(cells(0x0010, 3), "7AF");
  EXPECT_FALSE(prom::state().Saved);
}

TEST_F(BlockFileTest, HeaderGivesTheImageItsLayoutOnly) {
  put("TEMP.HEX", "#1,RT1,00FF,F,1,C,042,1.63,,,,,E\r\n#2,2026-01-01,Olle,annan fil\r\n" +
                      S1(0x0000, {0x01, 0x02}) + "\r\n");
  prom::WRITE_DEC(0x0010, "A5", 2);
  keys("g Enter");
  later("Esc");
  menu();
  const auto& p = prom::state();
  EXPECT_EQ(p.PromEndText.str(), "00FF");
  EXPECT_EQ(p.CellWidth, 1);
  EXPECT_EQ(p.ErasedText.str(), "F");
  EXPECT_EQ(cells(0x0000, 4), "12FF");
  EXPECT_EQ(base::currentFile().PromRevision, 'A');
  EXPECT_EQ(base::currentFile().FileRevision, 7);
  EXPECT_EQ(base::currentFile().FileComment.str(), "Bas 12");
  EXPECT_EQ(base::settings().PrintLanguage, 0);

  // A bad header refuses the file before the image is touched.
  put("TEMP.HEX", "#1,RT1,1FFF,FF,3,A,001\r\n" + S1(0x0000, {0x09}) + "\r\n");
  keys("g Enter");
  later("Enter Esc");
  menu();
  EXPECT_TRUE(seen("Bad header line"));
  EXPECT_EQ(prom::state().PromEndText.str(), "00FF");
  EXPECT_EQ(cells(0x0000, 1), "1");
}

TEST_F(BlockFileTest, ReadReportsWhatItCouldNotUse) {
  struct Case {
    const char* what;
    std::string contents;
    const char* note1;
    const char* note2;
  } cases[] = {
      {"bad and outside", S1(0x1FFE, {1, 2, 3, 4}) + "\r\nS1050120A1\r\n", "1 unreadable record skipped",
       "2 bytes beyond the PROM skipped"},
      {"no data", "S00600004844521B\r\nS9030000FC\r\n", "Wrong file format", "Contains no PROM data"},
      {"missing", "", "FELMEDDELANDE", "C:\\NONE.HEX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "missing") {
      hexedit::state().BlockName = "NONE";
    } else {
      put("TEMP.HEX", c.contents);
    }
    keys("g Enter");
    later("Enter Esc");
    menu();
    EXPECT_TRUE(seen(c.note1));
    EXPECT_TRUE(seen(c.note2));
  }
  EXPECT_EQ(cells(0x1FFE, 4), "0102");
}

}  // namespace
