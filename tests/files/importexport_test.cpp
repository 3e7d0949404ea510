#include "files/importexport.h"

#include <cstdlib>
#include <string>

#include "base/settings.h"
#include "base/current.h"
#include "files/filemenu.h"
#include "files/temp_drive.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/state.h"

namespace {

using testing_support::TempDriveTest;

class ImportExport : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    image("1FFF", 2, "FF");
    base::ResetToNoname();
    base::settings().LogFileName = "";
    base::settings().Signature = "Kalle";
  }
  void image(std::string_view end, uint8_t width, std::string_view erased) {
    prom::MAKE_PROM(end, width, erased, true);
    prom::state().CompensationOn = false;  // the cells stay exactly as the test wrote them
    prom::state().Saved = true;
  }
  // Every cell a different value; cell 0010 holds A5.
  std::string pattern() {
    std::string bytes;
    for (uint32_t a = 0; a <= prom::state().PromEnd; ++a) {
      const uint8_t v = a == 0x10 ? 0xA5 : static_cast<uint8_t>(a * 7 + (a >> 8));
      prom::WRITE_DEC(static_cast<uint16_t>(a), base::Hex2(v), 2);
      bytes += static_cast<char>(v);
    }
    prom::state().Saved = true;
    return bytes;
  }
  std::string cells() {
    std::string bytes;
    for (uint32_t a = 0; a <= prom::state().PromEnd; ++a)
      bytes += static_cast<char>(prom::HTOD(prom::READ_DEC(static_cast<uint16_t>(a), prom::state().CellWidth)));
    return bytes;
  }
  bool import() {
    bool r = false;
    run([&] { r = files::ImportBinary(); });
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
    return r;
  }
  void exportBinary() {
    run([] { files::ExportBinary(); });
    EXPECT_EQ(host.pending(), 0u) << "keys left over";
  }
};

TEST_F(ImportExport, BinaryExportThenImportGivesTheSameCells) {
  const std::string bytes = pattern();
  keys("Enter");  // OK in the name entry
  exportBinary();
  const std::string file = get("NONAME.BIN");
  EXPECT_EQ(file.size(), 8192u);
  EXPECT_EQ(static_cast<uint8_t>(file[0x10]), 0xA5);
  EXPECT_EQ(file, bytes);
  EXPECT_TRUE(prom::state().Saved) << "an export changes neither the image nor the file values";
  EXPECT_EQ(codec::exportState().BinaryExportPath.str(), "C:\\NONAME.BIN");

  put("DUMP.BIN", file);
  std::filesystem::remove(root / "NONAME.BIN");
  image("1FFF", 2, "FF");
  base::currentFile().CommentCount = 2;
  base::currentFile().FileComment = "Kund";
  // The import picker lists the .bin files; the cursor starts on the first.
  keys("Enter");
  EXPECT_TRUE(import());
  EXPECT_EQ(cells(), bytes);
  EXPECT_TRUE(seen("Filen C:\\DUMP.BIN importerad"));
  EXPECT_TRUE(seen("2000h bytes importerade"));
  EXPECT_EQ(base::currentFile().CurrentName.str(), "DUMP");
  EXPECT_EQ(base::currentFile().FileExtension.str(), "R40");
  EXPECT_EQ(base::currentFile().FileComment.str(), "");
  EXPECT_EQ(base::currentFile().CommentCount, 0);
  EXPECT_FALSE(prom::state().Saved);
  EXPECT_EQ(base::currentFile().FileId.str(), "C:DUMP.R40;1");
}

TEST_F(ImportExport, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
  pattern();
  put("NONAME.BIN", "old");
  keys("Enter Esc");
  exportBinary();
  EXPECT_TRUE(seen("ÖVERSKRIVNINGSVARNING!"));
  EXPECT_EQ(get("NONAME.BIN"), "old");
  keys("Enter Enter");
  exportBinary();
  EXPECT_EQ(get("NONAME.BIN").size(), 8192u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1) << "nothing left beside it";

  // Esc in the name entry writes nothing.
  std::filesystem::remove(root / "NONAME.BIN");
  keys("Esc");
  exportBinary();
  EXPECT_FALSE(std::filesystem::exists(root / "NONAME.BIN"));
}

TEST_F(ImportExport, SRecordExportReadsBackThroughObjcopyAsTheSameBytes) {
  if (std::system("objcopy --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no objcopy";
  struct {
    std::string_view end;
    uint8_t width;
    std::string_view erased;
    std::size_t records;
  } cases[] = {{"1FFF", 2, "FF", 256}, {"00FF", 1, "F", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    image(c.end, c.width, c.erased);
    std::string bytes;
    for (uint32_t a = 0; a <= prom::state().PromEnd; ++a) {
      const uint8_t v = static_cast<uint8_t>(c.width == 2 ? a * 13 + 1 : (a * 5) & 0xF);
      prom::WRITE_DEC(static_cast<uint16_t>(a), base::Hex2(v).substr(2 - c.width), c.width);
      bytes += static_cast<char>(v);
    }
    prom::WRITE_DEC(0x20, std::string(c.width, 'F'), c.width);  // erased cells are written too
    bytes[0x20] = static_cast<char>(c.width == 2 ? 0xFF : 0x0F);
    prom::state().Saved = true;  // no identification block written over the pattern
    base::settings().CompressFiles = true;
    std::filesystem::remove(root / "NONAME.MOT");
    keys("Enter");
    run([] { files::ExportSRecords(); });
    EXPECT_EQ(host.pending(), 0u);
    const std::string mot = get("NONAME.MOT");
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = mot.find("S1", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, c.records);
    EXPECT_EQ(mot.substr(mot.size() - 12), "S9030000FC\r\n");
    EXPECT_EQ(mot.find("#1"), std::string::npos);
    const std::string cmd = "objcopy -I srec -O binary '" + (root / "NONAME.MOT").string() + "' '" +
                            (root / "OBJ.BIN").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(get("OBJ.BIN"), bytes);
    if (c.width == 2) {
      keys("Enter");
      exportBinary();
      EXPECT_EQ(get("NONAME.BIN"), get("OBJ.BIN"));
    }
    // The export is a save without header: it becomes the current path, the image counts as saved.
    EXPECT_EQ(base::currentFile().CurrentPath.str(), "C:\\NONAME.MOT");
    EXPECT_TRUE(prom::state().Saved);
  }
}

TEST_F(ImportExport, ALongFileFillsTheImageAndTheRestIsCounted) {
  struct {
    std::string_view end;
    std::size_t size;
    std::string imported, leftOut;
  } cases[] = {{"1FFF", 0, "0000h bytes importerade", ""},
               {"00FF", 300, "0100h bytes importerade", "002Ch bytes left out"},
               {"FFFF", 65536, "10000h bytes importerade", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    image(c.end, 2, "FF");
    std::string data;
    for (std::size_t i = 0; i < c.size; ++i) data += static_cast<char>(i % 251);
    put("DATA.BIN", data);
    keys("Enter");
    EXPECT_TRUE(import());
    EXPECT_TRUE(seen(c.imported));
    if (!c.leftOut.empty()) {
      EXPECT_TRUE(seen(c.leftOut));
    }
    const std::string got = cells();
    const std::size_t n = std::min(c.size, got.size());
    EXPECT_EQ(got.substr(0, n), data.substr(0, n));
    if (got.size() > n) {
      EXPECT_EQ(got[n], '\xFF') << "cells beyond the file keep their values";
    }
    EXPECT_EQ(base::currentFile().CurrentName.str(), "DATA");
  }
}

TEST_F(ImportExport, AFourBitImageTakesTheLowDigitAndHasNoBinaryExport) {
  image("000F", 1, "F");
  put("NIB.BIN", std::string("\x12\xA5\x0F\x30", 4));
  keys("Enter");
  EXPECT_TRUE(import());
  EXPECT_EQ(prom::READ_DEC(0, 5), "25F0F");
  EXPECT_TRUE(seen("0004h bytes importerade"));

  // Enter on the disabled item does nothing; Esc leaves the menu.
  keys("Down Enter Esc");
  bool imported = true;
  run([&] { imported = files::ImportExportMenu(); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_FALSE(imported);
  EXPECT_FALSE(seen("Filnamn"));
}

TEST_F(ImportExport, AnImportFromTheFileMenuMakesTheMainMenuReadTheImageAgain) {
  put("DATA.BIN", std::string(16, '\x07'));
  // "Export/Import", "Importera binärfil", the file; Esc closes the note, Esc leaves the menu.
  keys("E I Enter");
  pause(1);  // the key after a file read is not taken by its Esc check
  keys("Esc Esc");
  int r = -1;
  run([&] { r = files::RunFileMenu(); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(r, files::kMenuLoaded);
  EXPECT_EQ(prom::READ_DEC(0, 2), "07");

  // Leaving the import picker with Esc imports nothing and leaves the menu open.
  keys("E I Esc Esc");
  run([&] { r = files::RunFileMenu(); });
  EXPECT_EQ(r, files::kMenuNothing);
}

}  // namespace
