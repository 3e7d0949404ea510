// The load, save, export and import without windows give what the interactive ones give.
#include <filesystem>
#include <functional>
#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "files/importexport.h"
#include "files/promfile.h"
#include "files/temp_drive.h"
#include "prom/prom.h"
#include "base/format.h"

namespace {

using testing_support::TempDriveTest;

constexpr std::string_view kFile =
    "#1,RT1,0FFF,FF,2,B,007,1.63,,,,,E\r\n"
    "#2,2026-12-01,SIG,kund, med komma\r\n"
    "#2,2026-12-20,ANNA,kanal 5\r\n"
    "#4,fyra\r\n"
    "S1130000000102030405060708090A0B0C0D0E0F74\r\n"
    "S10508000A0BDF\r\n"
    "S9030000FC\r\n";

std::string EntryText(int k) {
  const base::CommentEntry& e = base::currentFile().CommentTable[static_cast<std::size_t>(k)];
  return e.Date + "," + e.Name.str() + "," + e.Comment.str() + ";";
}

class Windowless : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    prom::state().Saved = true;
    base::ResetToNoname();
    base::settings().LogFileName = "";
    put("A.R40", std::string(kFile));
  }
  static std::string cells() {
    std::string bytes;
    for (uint32_t a = 0; a <= prom::state().PromEnd; ++a)
      bytes += static_cast<char>(prom::HTOD(prom::READ_DEC(static_cast<uint16_t>(a), prom::state().CellWidth)));
    return bytes;
  }
  // What a load leaves behind that a later save or printout reads.
  static std::string current() {
    const base::CurrentFile& f = base::currentFile();
    std::string s = f.CurrentName + "|" + f.SavedName.str() + "|" + f.CurrentPath.str() + "|" + f.FileId.str() + "|" +
                    f.PromRevision + "|" + std::to_string(f.FileRevision) + "|" + f.FileComment.str() + "|" +
                    std::to_string(f.CommentCount) + "|" + f.ExtraText4.str() + "|" +
                    std::to_string(base::settings().PrintLanguage) + "|" + prom::state().PromEndText.str() +
                    (prom::state().Saved ? "|saved|" : "|unsaved|");
    for (int k = 1; k <= f.CommentCount; ++k) s += EntryText(k);
    return s + cells();
  }
};

TEST_F(Windowless, AReadMakesTheFileCurrentAsALoadDoes) {
  ASSERT_FALSE(run([] { EXPECT_TRUE(files::LoadPromFile("C:\\A.R40", true)); }));
  const std::string loaded = current();
  EXPECT_NE(loaded.find("A|A|C:\\A.R40|C:A.R40;7|B|7|kund, med komma|2|fyra|1|0FFF|saved|"), std::string::npos)
      << loaded;

  prom::MAKE_PROM("1FFF", 2, "FF", true);
  base::ResetToNoname();
  const codec::FileRead r = codec::ReadPromFile("C:\\A.R40");
  EXPECT_EQ(r.io, platform::kIoOk);
  EXPECT_EQ(r.loaded.refusal, codec::Refusal::None);
  EXPECT_EQ(current(), loaded);
}

// A file without a "#1" line is read over the image as it is, so cells it does not name keep
// their values; one that opens with its "#1" line replaces the layout.
TEST_F(Windowless, RecordsWithoutAHeaderAreReadOverTheImage) {
  put("BARE.MOT", "S1040010AA41\r\nS9030000FC\r\n");
  put("OWN.R40", "#1,RT1,00FF,00,2,A,001\r\nS1040010AA41\r\n");
  const std::function<void(const char*)> loads[] = {
      [this](const char* path) { ASSERT_FALSE(run([&] { EXPECT_TRUE(files::LoadPromFile(path, true)); })); },
      [](const char* path) { EXPECT_EQ(codec::ReadPromFile(path).io, platform::kIoOk); },
  };
  for (const auto& load : loads) {
    prom::MAKE_PROM("1FFF", 2, "FF", true);
    prom::WRITE_DEC(0x20, "5A", 2);
    load("C:\\BARE.MOT");
    EXPECT_EQ(prom::state().PromEndText.str(), "1FFF");
    EXPECT_EQ(prom::READ_DEC(0x10, 2) + prom::READ_DEC(0x20, 2), "AA5A");
    load("C:\\OWN.R40");
    EXPECT_EQ(prom::state().PromEndText.str(), "00FF");
    EXPECT_EQ(prom::READ_DEC(0x10, 2) + prom::READ_DEC(0x20, 2), "AA00");
  }
}

TEST_F(Windowless, AFileThatCannotBeUsedChangesNothing) {
  put("NODATA.R40", "#1,RT1,0FFF,FF,2,B,007,1.63,,,,,S\r\n#2,2026-12-01,SIG,x\r\n");
  put("BADHEAD.R40", "#1,RT1,XYZ,FF,2\r\nS1130000000102030405060708090A0B0C0D0E0F74\r\n");
  const std::string before = current();
  const struct {
    const char* path;
    platform::IoCode io;
    codec::Refusal refusal;
  } cases[] = {
      {"C:\\NONE.R40", platform::kFileNotFound, codec::Refusal::None},
      {"C:\\NODATA.R40", platform::kIoOk, codec::Refusal::NoData},
      {"C:\\BADHEAD.R40", platform::kIoOk, codec::Refusal::BadHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const codec::FileRead r = codec::ReadPromFile(c.path);
    EXPECT_EQ(r.io, c.io);
    if (c.io == platform::kIoOk) {
      EXPECT_EQ(r.loaded.refusal, c.refusal);
    }
    EXPECT_EQ(current(), before);
  }
}

TEST_F(Windowless, AWriteGivesTheBytesOfASave) {
  ASSERT_FALSE(run([] { EXPECT_TRUE(files::LoadPromFile("C:\\A.R40", true)); }));
  const uint16_t end = prom::state().PromEnd;
  const struct {
    bool withHeader, compress;
  } cases[] = {{true, true}, {true, false}, {false, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const std::string saved = "S" + std::to_string(n) + ".MOT", written = "W" + std::to_string(n++) + ".MOT";
    // A new name without a header: the save asks nothing.
    ASSERT_FALSE(run([&] { files::SavePromFile("C:\\" + saved, 0, end, c.withHeader, c.compress); }));
    EXPECT_EQ(codec::WritePromFile("C:\\" + written, 0, end, c.withHeader, c.compress), platform::kIoOk);
    EXPECT_EQ(get(written), get(saved));
    EXPECT_FALSE(get(written).empty());
  }
  // Replaced only by a complete file: a refused write leaves the old one.
  put("RO.MOT", "old");
  std::filesystem::permissions(root / "RO.MOT", std::filesystem::perms::owner_read);
  EXPECT_EQ(codec::WritePromFile("C:\\RO.MOT", 0, end, false, false), platform::kAccessDenied);
  EXPECT_EQ(get("RO.MOT"), "old");
}

TEST_F(Windowless, BinaryExportAndImportAsInTheFileMenu) {
  for (uint32_t a = 0; a <= prom::state().PromEnd; ++a)
    prom::WRITE_DEC(static_cast<uint16_t>(a), base::Hex2(static_cast<uint8_t>(a * 7 + (a >> 8))), 2);
  const std::string image = cells();
  keys("Enter");  // the name entry's proposal
  ASSERT_FALSE(run([] { files::ExportBinary(); }));
  const codec::BinaryWrite written = codec::WriteBinaryFile("C:\\W.BIN");
  EXPECT_FALSE(written.noExport);
  EXPECT_EQ(written.io, platform::kIoOk);
  EXPECT_EQ(get("W.BIN"), get("NONAME.BIN"));
  EXPECT_EQ(get("W.BIN"), image);

  // Longer than the PROM: the first 8192 bytes are stored, the rest counted.
  put("DUMP.BIN", image + "xyz");
  prom::MAKE_PROM("1FFF", 2, "FF", true);
  base::currentFile().FileComment = "Kund";
  base::currentFile().CommentCount = 2;
  uint32_t stored = 0;
  uint64_t leftOut = 0;
  EXPECT_EQ(codec::ReadBinaryFile("C:\\DUMP.BIN", stored, leftOut), platform::kIoOk);
  EXPECT_EQ(stored, 0x2000u);
  EXPECT_EQ(leftOut, 3u);
  EXPECT_EQ(cells(), image);
  EXPECT_EQ(base::currentFile().CurrentName.str(), "DUMP");
  EXPECT_EQ(base::currentFile().FileComment.str(), "");
  EXPECT_EQ(base::currentFile().CommentCount, 0);
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_EQ(codec::ReadBinaryFile("C:\\NONE.BIN", stored, leftOut), platform::kFileNotFound);

  // A 4-bit image takes the low digits and has no binary export.
  prom::MAKE_PROM("000F", 1, "F", true);
  put("FOUR.BIN", "\x12\x34");
  EXPECT_EQ(codec::ReadBinaryFile("C:\\FOUR.BIN", stored, leftOut), platform::kIoOk);
  EXPECT_EQ(prom::READ_DEC(0, 3), "24F");
  EXPECT_TRUE(codec::WriteBinaryFile("C:\\FOUR.OUT").noExport);
  EXPECT_FALSE(std::filesystem::exists(root / "FOUR.OUT"));
}

}  // namespace
