#include <string>

#include "base/settings.h"
#include "radio/radio.h"
#include "base/current.h"
#include "prom_fixture.h"

namespace {

using prom::READ_DEC;
using prom::WRITE_DEC;
using prom_test::PromTest;

TEST_F(PromTest, ChecksumSumsEveryCell) {
  const struct {
    const char* end;
    uint8_t width;
    const char* erased;
    uint16_t address;  // one cell set to 0x5A beside the erased ones
    const char* full;
    const char* sum16;
  } cases[] = {
      {"1FFF", 2, "FF", 0x0000, "001FDF5B", "DF5B"},  // 8191 x FF + 5A
      {"FFFF", 2, "00", 0xFFFF, "0000005A", "005A"},  // the top pseudo-cell counts
      {"FFFF", 2, "FF", 0x1234, "00FEFF5B", "FF5B"},  // 65535 x FF + 5A
      {"00FF", 1, "FF", 0x0010, "00000EFB", "0EFB"},  // 4-bit: 255 x F + A
      {"00FF", 2, "01", 0x00FF, "00000159", "0159"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    Make(c.end, c.width, c.erased);
    WRITE_DEC(c.address, c.width == 2 ? "5A" : "A", c.width);
    prom::Checksum(false);
    EXPECT_EQ(prom::state().FullChecksumText.str(), c.full);
    EXPECT_EQ(prom::state().ChecksumText.str(), c.sum16);
  }
}

TEST_F(PromTest, ChecksumIsCachedUntilACellIsWritten) {
  Make("1FFF", 2, "00");
  prom::Checksum(false);
  EXPECT_EQ(prom::state().ChecksumText.str(), "0000");
  setRaw(0x100, 0x22);  // behind the cache's back
  prom::Checksum(false);
  EXPECT_EQ(prom::state().ChecksumText.str(), "0000");
  prom::Checksum(true);
  EXPECT_EQ(prom::state().ChecksumText.str(), "0022");
  WRITE_DEC(0x101, "11", 2);
  EXPECT_TRUE(prom::state().ChecksumText.empty());
  prom::Checksum(false);
  EXPECT_EQ(prom::state().ChecksumText.str(), "0033");
  prom::MAKE_PROM("1FFF", 2, "00", true);
  EXPECT_TRUE(prom::state().ChecksumText.empty());
}

// A fresh 8 KB image of FF sums to E000 with the area all FF; the target sets diff.
TEST_F(PromTest, CompensationBringsTheSumToTheTarget) {
  const struct {
    const char* name;
    uint8_t width;
    uint16_t target;
    int zeroCells;      // cells from 1EFF down that become 0
    int partial;        // value of the cell below them (-1: none, it stays FF)
  } cases[] = {
      {"diff 0", 2, 0xE000, 0, -1},
      {"diff 300", 2, 0xE000 - 300, 1, 0xD2},
      {"diff 255", 2, 0xE000 - 255, 0, 0x00},
      {"diff 65280, the whole area", 2, 0xE100, 255, 0x00},
      {"the equipment's target", 2, prom::kChecksumTarget, 134, 0xD3},
      {"4-bit cells, diff 1000", 1, 0xE000 - 1000, 66, 0x5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prom::MAKE_PROM("1FFF", c.width, "FF", true);
    WRITE_DEC(0x1E40, c.width == 2 ? "00" : "0", c.width);  // set to FF again by the compensation
    prom::state().ChecksumTarget = c.target;
    EXPECT_TRUE(prom::CompensateChecksum());
    const int top = c.width == 2 ? 0xFF : 0x0F;
    for (int j = 255; j >= 0; --j) {
      const int expected = 255 - j < c.zeroCells ? 0 : 255 - j == c.zeroCells && c.partial >= 0 ? c.partial : top;
      if (raw(static_cast<uint16_t>(0x1E00 + j)) != expected) {
        ADD_FAILURE() << "cell " << std::hex << 0x1E00 + j << " is " << raw(static_cast<uint16_t>(0x1E00 + j));
        break;
      }
    }
    EXPECT_EQ(raw(0x1DFF), 0xFF);
    EXPECT_EQ(raw(0x1F00), 0xFF);
    prom::Checksum(true);
    EXPECT_EQ(prom::state().ChecksumText.str(), base::Hex4(c.target));
  }
}

TEST_F(PromTest, CompensationThatTheAreaCannotAbsorbIsRefused) {
  Make("1FFF", 2);
  WRITE_DEC(0x1EFF, "00", 2);
  prom::state().ChecksumTarget = 0xE0FF;  // diff 65281
  keys("Enter");
  bool ok = true;
  EXPECT_FALSE(run([&] { ok = prom::CompensateChecksum(); }));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(linesHave("Checksumman kan inte kompenseras!"));
  EXPECT_EQ(READ_DEC(0x1E00, 72), std::string(72, 'F'));
  EXPECT_EQ(READ_DEC(0x1EFE, 4), "FFFF");
  EXPECT_EQ(raw(0x1DFF), 0xFF);
  EXPECT_EQ(prom::state().ChecksumText.str(), "E000");
}

TEST_F(PromTest, CompensationOnlyWhileUnsaved) {
  Make("1FFF", 2);
  prom::state().ChecksumTarget = 0x1234;
  EXPECT_TRUE(prom::CompensateChecksum());
  EXPECT_TRUE(prom::state().Saved);
  EXPECT_EQ(READ_DEC(0x1EF0, 32), std::string(32, 'F'));
}

TEST_F(PromTest, APromWithoutRoomForTheAreasIsLeftAlone) {
  // No write beyond the end; an image that holds the compensation area but not the block is
  // still compensated.
  const struct {
    const char* end;
    uint8_t width;
    bool compensated;
  } cases[] = {{"00FF", 1, false}, {"00FF", 2, false}, {"1E7F", 2, false}, {"1F7F", 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    Make(c.end, c.width);
    prom::state().Saved = false;
    prom::state().ChecksumTarget = 0x1234;
    prom::WriteIdBlock(0x1F00, {"NONAME", 1, ""});
    EXPECT_TRUE(prom::CompensateChecksum());
    EXPECT_FALSE(linesHave("Attempt to WRITE outside prom address limits!"));
    prom::Checksum(true);
    const uint16_t end = prom::HTOD(c.end);
    const uint32_t erased = c.width == 2 ? 0xFF : 0x0F;
    const auto untouched = static_cast<uint16_t>((end + 1u) * erased);
    EXPECT_EQ(prom::HTOD(prom::state().ChecksumText), c.compensated ? 0x1234 : untouched);
    EXPECT_EQ(READ_DEC(end, c.width), c.width == 2 ? "FF" : "F");
  }
}

class IdBlockTest : public PromTest {
 protected:
  void SetUp() override {
    PromTest::SetUp();
    radio::InitRadioTypes();
    base::settings().Signature = "Kalle Anka";
    base::currentFile().FileRevision = 12;
    base::currentFile().FileComment = "Basstation Norra 12, kanalplan 1996 med extra text";
  }
  std::string chars(uint16_t address) { return prom::CellChars(address, 16, false); }
};

TEST_F(IdBlockTest, FreshImageAfterOneChannelEditReachesTheTarget) {
  radio::state().CurrentRadioType = 4;
  radio::Encode(5, radio::TX, 146.0125, 3);
  WRITE_DEC(0x1F00, std::string(64, '0'), 64);  // stale cells are erased first
  prom::WriteIdBlock(0x1F00);
  const struct {
    uint16_t address;
    const char* text;  // erased cells show as blanks
  } rows[] = {
      {0x1F00, "NONAME.HEX;12   "}, {0x1F10, "                "}, {0x1F20, "Basstation Norra"},
      {0x1F30, " 12, kanalplan 1"}, {0x1F40, "996             "}, {0x1F50, "                "},
      {0x1F60, "Program:        "}, {0x1F70, "R40 1.63        "}, {0x1F80, "                "},
      {0x1FC0, "Prepared by:    "}, {0x1FD0, "Kalle Anka      "}, {0x1FE0, "                "},
      {0x1FF0, "Date: 2026-12-22"},
  };
  for (const auto& r : rows) EXPECT_EQ(chars(r.address), r.text) << std::hex << r.address;
  EXPECT_EQ(READ_DEC(0x1F0D, 4), "FFFF");
  EXPECT_EQ(READ_DEC(0x0048, 16), "0102060B00080700");

  EXPECT_TRUE(prom::CompensateChecksum());
  prom::Checksum(true);
  EXPECT_EQ(prom::state().ChecksumText.str(), base::Hex4(prom::kChecksumTarget));
  EXPECT_EQ(chars(0x1F60), "Program:        ");
}

TEST_F(IdBlockTest, LeftAsItWasWhenSavedOrTracing) {
  for (const bool tracing : {false, true}) {
    SCOPED_TRACE(tracing);
    radio::InitRadioTypes();
    prom::state().Saved = !tracing;
    base::settings().TraceOn = tracing;
    prom::WriteIdBlock(0x1F00);
    EXPECT_EQ(READ_DEC(0x1F00, 72), std::string(72, 'F'));
    EXPECT_EQ(READ_DEC(0x1FF0, 32), std::string(32, 'F'));
  }
}

TEST_F(IdBlockTest, FourBitRowsStayInsideTheBlock) {
  prom::MAKE_PROM("FFFF", 1, "F", true);
  prom::state().Saved = false;
  prom::WriteIdBlock(0x1F00);
  // Two cells per character: row 16 keeps the first 8 characters of its date line.
  EXPECT_EQ(READ_DEC(0x1FF0, 16), "446174653A203230");
  EXPECT_EQ(READ_DEC(0x2000, 4), "FFFF");
}

TEST_F(PromTest, WriteTextRow) {
  Make("1FFF", 2);
  prom::WriteTextRow(0x10, "");
  EXPECT_TRUE(prom::state().Saved);
  prom::WriteTextRow(0x10, "A\x84");
  EXPECT_EQ(READ_DEC(0x10, 6), "4184FF");
  prom::WriteTextRow(0x20, std::string(40, 'x'));  // cut to 36
  EXPECT_EQ(READ_DEC(0x20 + 35, 4), "78FF");
}

}  // namespace
