#include "codec/codec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "codec/intelhex.h"
#include "codec/moshex.h"
#include "codec/srec.h"
#include "codec/tekhex.h"
#include "prom/prom.h"
#include "support/reset.h"

namespace {

using codec::Decode;
using codec::Image;
using codec::Loaded;
using codec::Refusal;
using codec::hexrecord::Record;

// What a cell shows: a 4-bit cell keeps a whole byte but shows its low digit.
std::vector<uint8_t> Shown(const Image& im) {
  std::vector<uint8_t> v = im.cells;
  if (im.CellWidth == 1)
    for (uint8_t& c : v) c &= 15;
  return v;
}

Image Default() { return Image::Make("1FFF", 2, "FF"); }

TEST(RecordFormats, WriteTheirChecksumsAndReadBack) {
  const uint8_t four[] = {1, 2, 3, 4};
  struct {
    const char* what;
    std::string line;
    std::string want;
    void (*read)(std::string_view, Record&);
  } known[] = {
      {"Motorola", codec::srec::Write(0x0000, four, 4), "S107000001020304EE", codec::srec::Read},
      {"Intel", codec::intelhex::Write(0, 0x0010, four, 4), ":0400100001020304E2", codec::intelhex::Read},
      {"Tektronix", codec::tekhex::Write(0x0010, four, 4), "/00100405010203040A", codec::tekhex::Read},
      {"MOS", codec::moshex::Write(0x0010, four, 4), ";04001001020304001E", codec::moshex::Read},
      {"Tektronix end", codec::tekhex::Write(0x0000, nullptr, 0), "/00000000", codec::tekhex::Read},
  };
  for (const auto& k : known) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.line, k.want);
  }

  // Any record each writer makes reads back as the same address and bytes, in either case.
  std::mt19937 rng(8);
  for (int n = 0; n < 400; ++n) {
    const auto address = static_cast<uint16_t>(rng());
    const int count = static_cast<int>(rng() % 40);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    for (const auto& k : known) {
      std::string line = k.what == std::string("Motorola")    ? codec::srec::Write(address, bytes.data(), count)
                         : k.what == std::string("Intel")     ? codec::intelhex::Write(0, address, bytes.data(), count)
                         : k.what == std::string("MOS")       ? codec::moshex::Write(address, bytes.data(), count)
                                                              : codec::tekhex::Write(address, bytes.data(), count);
      if (n % 2)
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (n % 2 && line[0] == 's') line[0] = 'S';  // the kind stays upper case
      Record r;
      k.read(line, r);
      ASSERT_EQ(r.kind, Record::Data) << line;
      EXPECT_EQ(r.address, address);
      ASSERT_EQ(r.count, count);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), r.bytes.begin())) << line;
      EXPECT_TRUE(r.sumRight) << line;
      // A changed checksum digit is noticed, and the record still read; so is a missing checksum.
      const uint16_t wanted = r.sumWanted;
      std::string changed = line;
      changed.back() = changed.back() == '7' ? '8' : '7';
      k.read(changed, r);
      ASSERT_EQ(r.kind, Record::Data) << changed;
      EXPECT_FALSE(r.sumRight) << changed;
      EXPECT_EQ(r.sumWanted, wanted) << changed;
      EXPECT_EQ(r.sumFound, std::string_view(changed).substr(changed.size() - r.sumDigits)) << changed;
      // (A Tektronix record without bytes is unreadable without its checksum.)
      if (line[0] == '/' && count == 0) continue;
      k.read(std::string_view(line).substr(0, line.size() - r.sumDigits), r);
      ASSERT_EQ(r.kind, Record::Data) << line;
      EXPECT_FALSE(r.sumRight) << line;
      EXPECT_TRUE(r.sumFound.empty()) << line;
    }
  }
}

// Every byte value in every digit of a data field: a hex digit of either case is read as its
// value, anything else makes the record unreadable, wherever in the field it stands.
TEST(RecordFormats, EveryDataDigitIsChecked) {
  std::vector<uint8_t> bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x11 * i + 3);
  const std::string good = codec::srec::Write(0x1234, bytes.data(), static_cast<int>(bytes.size()));
  for (std::size_t at = 8; at < 8 + 2 * bytes.size(); ++at) {
    const std::size_t byte = (at - 8) / 2;
    const int shift = (at - 8) % 2 ? 0 : 4;
    for (int c = 0; c < 256; ++c) {
      std::string line = good;
      line[at] = static_cast<char>(c);
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      Record r;
      codec::srec::Read(line, r);
      if (digit < 0) {
        EXPECT_EQ(r.kind, Record::Bad) << "digit " << at << " byte " << c;
        continue;
      }
      ASSERT_EQ(r.kind, Record::Data) << "digit " << at << " byte " << c;
      std::vector<uint8_t> want = bytes;
      want[byte] = static_cast<uint8_t>((want[byte] & ~(0xF << shift)) | digit << shift);
      EXPECT_TRUE(std::equal(want.begin(), want.end(), r.bytes.begin())) << "digit " << at << " byte " << c;
    }
  }
}

// The record writer of the file codec and the S1 record builder of the image give the same lines.
TEST(S1Writer, AgreesWithTheRecordBuilder) {
  testing_support::ResetAll();
  struct {
    const char* end;
    uint8_t width;
    const char* erased;
  } layouts[] = {{"1FFF", 2, "FF"}, {"0FFF", 1, "0F"}, {"07FF", 1, "FF"}, {"00FF", 2, "F"}, {"FFFF", 2, "00"}};
  std::mt19937 rng(9);
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.end);
    prom::MAKE_PROM(l.end, l.width, l.erased, true);
    const prom::State& p = prom::state();
    // Runs of erased cells of every length among other cells.
    const uint8_t erasedCell = l.width == 2 ? p.ErasedByte : static_cast<uint8_t>(p.ErasedByte & 15);
    for (uint32_t a = 0; a <= p.PromEnd;) {
      const uint32_t run = rng() % 12;
      const bool blank = rng() % 2;
      for (uint32_t i = 0; i < run && a <= p.PromEnd; ++i, ++a) {
        const uint8_t v = blank ? erasedCell : static_cast<uint8_t>(rng() % (l.width == 2 ? 256 : 16));
        const std::string t = l.width == 2 ? std::string{"0123456789ABCDEF"[v >> 4], "0123456789ABCDEF"[v & 15]}
                                           : std::string(1, "0123456789ABCDEF"[v & 15]);
        prom::WRITE_DEC(static_cast<uint16_t>(a), t, l.width);
      }
    }
    codec::Image im = Image::Make(l.end, l.width, l.erased);
    for (uint32_t a = 0; a <= p.PromEnd; ++a)
      im.cells[a] = static_cast<uint8_t>(std::stoul(prom::READ_DEC(static_cast<uint16_t>(a), l.width), nullptr, 16));
    for (int n = 0; n < 20; ++n) {
      uint32_t first = rng() % (p.PromEnd + 1u), last = rng() % (p.PromEnd + 1u);
      if (n == 0) first = 0, last = p.PromEnd;
      if (first > last) std::swap(first, last);
      for (bool compress : {false, true}) {
        std::vector<std::string> builder, writer;
        prom::SetRecordRange(static_cast<uint16_t>(first), static_cast<uint16_t>(last), 32);
        std::string body;
        bool hasData = false, lastTaken = false;
        while (!lastTaken) {
          prom::NextRecord(compress, body, hasData, lastTaken);
          if (hasData) builder.push_back("S1" + body);
        }
        codec::hexrecord::Writer w(im.view(), first, last, compress);
        std::string line;
        while (w.Next(line)) writer.push_back(line);
        // The one difference: a compressed range of blanks only still gets a record.
        if (builder.empty() && writer.size() == 1) writer.clear();
        ASSERT_EQ(writer, builder) << first << ".." << last << (compress ? " compressed" : "");
      }
    }
  }
}

TEST(Codec, LineEndsAndReadPieces) {
  struct {
    const char* what;
    std::string file;
    long lines;
    long unreadable;
  } cases[] = {
      {"LF", "S1040000AA51\nS1040001BB3F\nS9030000FC\n", 3, 0},
      {"CR LF", "S1040000AA51\r\nS1040001BB3F\r\nS9030000FC\r\n", 3, 0},
      {"CR only", "S1040000AA51\rS1040001BB3F\rS9030000FC\r", 3, 0},
      {"mixed, no end after the last line", "S1040000AA51\r\n\rS1040001BB3F\nS9030000FC", 4, 0},
      {"CR CR LF is a blank line between", "S1040000AA51\r\r\nS1040001BB3F\r\n", 3, 0},
      {"a text line of 300 characters is skipped without a word",
       "S1040000AA51\r" + std::string(300, '7') + "\rS1040001BB3F\r\n", 3, 0},
      {"an over-long line between good records",
       "S1040000AA51\r" + std::string(522, '7') + "\rS1040001BB3F\r\n", 3, 1},
      {"a record with blanks after it, 521 characters", "S1040000AA51\nS1040001BB3F" + std::string(509, ' ') + "\n", 2, 0},
      {"a record beyond 521 characters is skipped whole",
       "S1040000AA51\nS1040001BB3F\nS1040002CC2D" + std::string(510, ' ') + "\n", 3, 1},
      {"a byte-order mark before the first line", "\xEF\xBB\xBFS1040000AA51\nS1040001BB3F\n", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded whole = Decode(c.file, Default());
    EXPECT_EQ(whole.refusal, Refusal::None);
    EXPECT_EQ(whole.lines, c.lines);
    EXPECT_EQ(whole.unreadable, c.unreadable);
    EXPECT_EQ(whole.image.cells[0], 0xAA);
    EXPECT_EQ(whole.image.cells[1], 0xBB);
    // Pieces of any size split lines and CR LF pairs anywhere, with the same result.
    for (std::size_t size : {1, 2, 3, 5, 13, 64}) {
      codec::Decoder d(Default());
      for (std::size_t at = 0; at < c.file.size(); at += size) d.Feed(std::string_view(c.file).substr(at, size));
      d.Finish();
      const Loaded& r = d.result();
      EXPECT_EQ(r.lines, whole.lines) << size;
      EXPECT_EQ(r.unreadable, whole.unreadable) << size;
      EXPECT_EQ(r.image.cells, whole.image.cells) << size;
    }
  }
}

// A UTF-8 byte-order mark is skipped at the start of a file only, whatever the pieces it comes in.
TEST(Codec, AByteOrderMarkFirstIsSkipped) {
  struct {
    const char* what;
    std::string file;
    Refusal refusal;
    uint16_t promEnd;
    uint8_t cell1;
  } cases[] = {
      {"before the header", "\xEF\xBB\xBF#1,RT1,00FF,FF,2\r\nS1040001BB3F\r\n", Refusal::None, 0x00FF, 0xBB},
      {"before a line of another kind", "\xEF\xBB\xBF:01000100BB43\r\n", Refusal::None, 0x1FFF, 0xBB},
      {"alone", "\xEF\xBB\xBF", Refusal::NoData, 0x1FFF, 0xFF},
      {"only its start", "\xEF\xBB", Refusal::NoData, 0x1FFF, 0xFF},
      {"a mark cut short is part of the line", "\xEF\xBBS1040001BB3F\r\n", Refusal::NoData, 0x1FFF, 0xFF},
      {"not at the start", "S1040000AA51\r\n\xEF\xBB\xBFS1040001BB3F\r\n", Refusal::None, 0x1FFF, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{4}, c.file.size()}) {
      codec::Decoder d(Default());
      for (std::size_t at = 0; at < c.file.size(); at += size) d.Feed(std::string_view(c.file).substr(at, size));
      d.Finish();
      const Loaded& r = d.result();
      EXPECT_EQ(r.refusal, c.refusal) << size;
      EXPECT_EQ(r.image.PromEnd, c.promEnd) << size;
      ASSERT_GT(r.image.cells.size(), 1u);
      EXPECT_EQ(r.image.cells[1], c.cell1) << size;
    }
  }
}

// Full S1 records of 32 bytes fed in pieces: the same cells, counts and flags as line by line,
// whatever the line ends and the pieces, among records that cannot be taken whole (a bad digit,
// cells beyond the image, lower-case digits, a short line, a wrong checksum).
TEST(Codec, FullRecordsReadAsAnyOtherLine) {
  std::mt19937 random(7);
  std::vector<std::string> lines;
  for (uint16_t at = 0; at < 0x400; at += 32) {
    uint8_t bytes[32];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    lines.push_back(codec::srec::Write(at, bytes, 32));
  }
  lines[3][20] = 'G';                                          // a bad data digit
  for (char& c : lines[5]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  lines[5][0] = 'S';                                           // lower-case digits
  const uint8_t high[32] = {1, 2, 3};
  lines.push_back(codec::srec::Write(0x1FF0, high, 32));      // half beyond an 8 K image
  lines.push_back(lines[1].substr(0, 60));                     // cut short
  lines[6].back() = lines[6].back() == '0' ? '1' : '0';        // a wrong checksum
  lines.push_back("S9030000FC");
  const char* ends[] = {"\r\n", "\n", "\r", "\r\n"};
  std::string file;
  codec::Decoder byLine(Default());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    file += lines[i] + ends[i % 4];
    byLine.Line(lines[i]);
  }
  byLine.Finish();
  const Loaded& want = byLine.result();
  ASSERT_EQ(want.unreadable, 2);
  ASSERT_EQ(want.outside, 16);
  ASSERT_EQ(want.sumFaults.size(), 1u);
  ASSERT_EQ(want.sumFaults[0].line, 7);
  for (std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{75}, std::size_t{76}, std::size_t{4096}}) {
    codec::Decoder d(Default());
    for (std::size_t at = 0; at < file.size(); at += size) d.Feed(std::string_view(file).substr(at, size));
    d.Finish();
    const Loaded& r = d.result();
    EXPECT_EQ(r.image.cells, want.image.cells) << size;
    EXPECT_EQ(r.lines, want.lines) << size;
    EXPECT_EQ(r.unreadable, want.unreadable) << size;
    EXPECT_EQ(r.outside, want.outside) << size;
    EXPECT_EQ(r.lastAddress, want.lastAddress) << size;
    EXPECT_EQ(r.written, want.written) << size;
    EXPECT_EQ(r.wrote8Bit, want.wrote8Bit) << size;
    ASSERT_EQ(r.sumFaults.size(), 1u) << size;
    EXPECT_EQ(r.sumFaults[0].line, 7) << size;
    EXPECT_EQ(r.sumFaults[0].found, want.sumFaults[0].found) << size;
  }
}

// The records of a range one after another, each with CR LF, written by AppendAll into pieces
// of room characters.
std::string AllRecords(const Image& im, uint32_t first, uint32_t last, bool compress, std::size_t room) {
  codec::hexrecord::Writer w(im.view(), first, last, compress);
  std::string out;
  std::vector<char> piece(room);
  for (bool more = true; more;) {
    const char* end = w.AppendAll(piece.data(), piece.data() + room, "\r\n", more);
    out.append(piece.data(), static_cast<std::size_t>(end - piece.data()));
  }
  return out;
}

// The record writer gives the same lines however its output is cut into pieces, and its Intel
// records are those of the Intel record writer, 32 cells each (a 4-bit cell as its digit).
TEST(Writer, PiecesAndFormatsAgree) {
  std::mt19937 random(11);
  struct Case {
    std::string end, erased;
    uint8_t width;
    uint32_t first, last;
  } cases[] = {{"07FF", "FF", 2, 0, 0x7FF}, {"07FF", "FF", 2, 5, 0x7F0}, {"03FF", "0F", 1, 0, 0x3FF},
               {"00FF", "FF", 2, 0x21, 0x40}};
  for (const Case& c : cases) {
    Image im = Image::Make(c.end, c.width, c.erased);
    for (uint8_t& cell : im.cells) cell = random() % 3 ? static_cast<uint8_t>(random()) : 0xFF;
    for (bool compress : {false, true}) {
      SCOPED_TRACE(c.end + (compress ? " compressed" : ""));
      const std::string text =
          codec::Encode(im, {}, static_cast<uint16_t>(c.first), static_cast<uint16_t>(c.last), false, compress);
      for (std::size_t room : {std::size_t{80}, std::size_t{200}, std::size_t{4096}})
        EXPECT_EQ(AllRecords(im, c.first, c.last, compress, room) + std::string(codec::kTrailer) + "\r\n", text)
            << room;
    }
    codec::hexrecord::Writer w(im.view(), c.first, c.last, false, codec::hexrecord::Format::Intel);
    std::string line;
    for (uint32_t at = c.first; at <= c.last; at += 32) {
      uint8_t bytes[32];
      const uint32_t n = std::min<uint32_t>(32, c.last - at + 1);
      for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(im.cells[at + i] & (c.width == 2 ? 0xFF : 0x0F));
      ASSERT_TRUE(w.Next(line));
      EXPECT_EQ(line, codec::intelhex::Write(0, static_cast<uint16_t>(at), bytes, static_cast<int>(n)));
    }
    EXPECT_FALSE(w.Next(line));
  }
}

// The longest record of each format is read whole, in pieces of any size; one character more
// and the line is skipped. "#" lines keep their first 255 characters.
TEST(Codec, TheLongestRecordOfEachFormatIsReadWhole) {
  std::vector<uint8_t> bytes(255);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  const uint8_t* b = bytes.data();
  struct {
    const char* what;
    std::string (*write)(uint16_t address, const uint8_t* bytes, int count);
    int count;      // data bytes of the longest record
    std::size_t length;
  } formats[] = {
      {"Motorola S1", codec::srec::Write, 252, 514},
      {"Intel", [](uint16_t a, const uint8_t* d, int n) { return codec::intelhex::Write(0, a, d, n); }, 255, 521},
      {"Tektronix", codec::tekhex::Write, 255, 521},
      {"MOS", codec::moshex::Write, 255, 521},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.what);
    // 19 records one after the other, then the same record with a character too many.
    std::string file;
    for (int k = 0; k < 19; ++k) {
      const std::string line = f.write(static_cast<uint16_t>(k * f.count), b, f.count);
      ASSERT_EQ(line.size(), f.length);
      file += line + "\r\n";
    }
    const std::string longest = f.write(0x1E00, b, f.count);
    file += longest + std::string(codec::kMaxLine + 1 - longest.size(), '0') + "\r\n";
    for (std::size_t size : {std::size_t{7}, std::size_t{520}, std::size_t{521}, std::size_t{522}, file.size()}) {
      codec::Decoder d(Default());
      for (std::size_t at = 0; at < file.size(); at += size) d.Feed(std::string_view(file).substr(at, size));
      d.Finish();
      const Loaded& r = d.result();
      EXPECT_EQ(r.lines, 20) << size;
      EXPECT_EQ(r.unreadable, 1) << size;
      ASSERT_EQ(r.warnings.size(), 1u) << size;
      EXPECT_EQ(r.warnings[0].kind, codec::Warning::TooLong);
      EXPECT_EQ(r.warnings[0].line, 20);
      for (int a = 0; a < 19 * f.count; ++a)
        ASSERT_EQ(r.image.cells[static_cast<std::size_t>(a)], bytes[static_cast<std::size_t>(a % f.count)])
            << size << " cell " << a;
      EXPECT_EQ(r.image.cells[static_cast<std::size_t>(19 * f.count)], 0xFF);
      EXPECT_EQ(r.image.cells[0x1E00], 0xFF) << "nothing of the over-long record";
    }
  }

  // A comment line longer than 255 characters keeps what its first 255 give, however long it is.
  for (std::size_t extra : {std::size_t{10}, std::size_t{400}, std::size_t{100000}}) {
    const std::string comment = "#2,2026-12-01,SIG," + std::string(237, 'k');
    const Loaded r = Decode(comment + std::string(extra, 'x') + "\nS1040000AA51\n", Default());
    EXPECT_EQ(r.info.FileComment.str(), std::string(64, 'k')) << extra;
    EXPECT_EQ(r.info.CommentTable[1].Date.str(), "2026-12-01");
    EXPECT_EQ(r.unreadable, 1);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].kind, codec::Warning::HeadCut);
  }
  // Its fields after the 255th character are not read, as before.
  const Loaded late = Decode("#2," + std::string(300, 'd') + ",NAME,text\nS1040000AA51\n", Default());
  EXPECT_EQ(late.info.CommentTable[1].Date.str(), std::string(10, 'd'));
  EXPECT_EQ(late.info.CommentTable[1].Name.str(), "");
}

TEST(Codec, AnEndlessLineIsSkippedInBoundedSteps) {
  // 32 MB without a line end, then a record: one unreadable line, and the record is read.
  codec::Decoder d(Default());
  d.Feed("S1040000AA51\n");
  const std::string piece(64 * 1024, 'S');
  for (int i = 0; i < 512; ++i) d.Feed(piece);
  d.Feed("\nS1040001BB3F\n");
  d.Finish();
  const Loaded& r = d.result();
  EXPECT_EQ(r.lines, 3);
  EXPECT_EQ(r.unreadable, 1);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].kind, codec::Warning::TooLong);
  EXPECT_EQ(r.warnings[0].line, 2);
  EXPECT_EQ(r.image.cells[1], 0xBB);
}

// S2 and S3 records load as S1 records do when their addresses lie inside the image and count
// as beyond it otherwise; S5, S7 and S8 are skipped as S9 is.
TEST(Codec, WideAddressRecordsLoadInsideTheImage) {
  struct {
    const char* what;
    std::string file;
    std::vector<std::pair<uint32_t, uint8_t>> cells;  // cells that change
    long outside;
    Refusal refusal;
  } cases[] = {
      {"S2 in the image", "S205001FF0AA41\n", {{0x1FF0, 0xAA}}, 0, Refusal::None},
      {"S3 in the image", "S30600000010BB2E\n", {{0x0010, 0xBB}}, 0, Refusal::None},
      {"S2 low 16 bits inside, upper byte not", "S205010000CC2D\n", {}, 1, Refusal::None},
      {"S3 at the top of the address space", "S307FFFFFFFF0102F9\n", {}, 2, Refusal::None},
      {"S3 crossing the last cell", "S30700001FFF0102D7\n", {{0x1FFF, 0x01}}, 1, Refusal::None},
      {"S5, S7, S8 and S9 only", "S5030001FB\nS70500000000FA\nS804000000FB\nS9030000FC\n", {}, 0,
       Refusal::NoData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded r = Decode(c.file + "S804000000FB\nS70500000000FA\n", Default());
    EXPECT_EQ(r.refusal, c.refusal);
    EXPECT_EQ(r.unreadable, 0);
    EXPECT_EQ(r.outside, c.outside);
    Image want = Default();
    for (const auto& [at, v] : c.cells) want.cells[at] = v;
    EXPECT_EQ(r.image.cells, want.cells);
  }
  // A count too small for the address is unreadable.
  EXPECT_EQ(Decode("S30400000010EB\n", Default()).unreadable, 1);
}

TEST(Codec, RefusalsAreValues) {
  struct {
    const char* what;
    std::string file;
    Refusal refusal;
    long at;
  } cases[] = {
      {"empty", "", Refusal::NoData, 0},
      {"S0 and S9 only", "S00600004844521B\nS9030000FC\n", Refusal::NoData, 0},
      {"a bad header after data", "S1040000AA51\n#1,RT1,1FFF,FF,3\nS1040001BB3F\n", Refusal::BadHeader, 2},
      {"header cut before the width", "#1,RT1,1FFF,FF\nS1040001BB3F\n", Refusal::BadHeader, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded r = Decode(c.file, Default());
    EXPECT_EQ(r.refusal, c.refusal);
    EXPECT_EQ(r.refusedAt, c.at);
    EXPECT_FALSE(codec::RefusalText(c.refusal).empty());
  }
}

// Every file the codec writes reads back to the same image and file information.
TEST(Codec, WrittenFilesReadBack) {
  struct {
    const char* end;
    uint8_t width;
    const char* erased;
  } layouts[] = {{"1FFF", 2, "FF"}, {"FFFF", 2, "FF"}, {"0FFF", 1, "FF"}, {"0FFF", 1, "0F"},
                 {"000F", 2, "00"}, {"0000", 2, "FF"}, {"07FF", 2, "F"}};
  enum Fill { AllErased, Sparse, Dense };
  std::mt19937 rng(5);
  codec::FileInfo info;
  info.PromRevision = 'C';
  info.FileRevision = 42;
  info.PrintLanguage = 1;
  info.CommentCount = 2;
  info.CommentTable[1] = {"2026-12-01", "SIG", "Kund, med komma"};
  info.CommentTable[2] = {"2026-12-02", "ANNA", "\x84ndrad"};
  info.FileComment = "Kund, med komma";
  info.ExtraText4 = "fyra";
  for (const auto& l : layouts) {
    for (Fill fill : {AllErased, Sparse, Dense}) {
      Image im = Image::Make(l.end, l.width, l.erased);
      if (fill != AllErased)
        for (uint8_t& c : im.cells)
          if (fill == Dense || rng() % 8 == 0) c = static_cast<uint8_t>(rng());
      for (bool compress : {false, true}) {
        SCOPED_TRACE(std::string(l.end) + " width " + std::to_string(l.width) + " erased " + l.erased + " fill " +
                     std::to_string(fill) + (compress ? " compressed" : ""));
        const std::string file = codec::Encode(im, info, 0, im.PromEnd, true, compress);
        const Loaded r = Decode(file, Image::Make("0003", 1, "0"));
        ASSERT_EQ(r.refusal, Refusal::None);
        EXPECT_EQ(r.image.PromEndText.str(), im.PromEndText.str());
        EXPECT_EQ(r.image.CellWidth, im.CellWidth);
        EXPECT_EQ(r.image.ErasedText.str(), im.ErasedText.str());
        EXPECT_EQ(Shown(r.image), Shown(im));
        EXPECT_EQ(r.unreadable + r.outside, 0);
        EXPECT_EQ(r.info.FileRevision, 42);
        EXPECT_EQ(r.info.PromRevision, 'C');
        EXPECT_EQ(r.info.PrintLanguage, 1);
        EXPECT_EQ(r.info.CommentCount, 2);
        EXPECT_EQ(r.info.CommentTable[1].Comment.str(), "Kund, med komma");
        EXPECT_EQ(r.info.CommentTable[2].Comment.str(), "\x84ndrad");
        EXPECT_EQ(r.info.ExtraText4.str(), "fyra");
        // Without the header (an export) the records go over an image of the same layout.
        const Loaded e = Decode(codec::Encode(im, info, 0, im.PromEnd, false, compress),
                                Image::Make(l.end, l.width, l.erased));
        ASSERT_EQ(e.refusal, Refusal::None);
        EXPECT_EQ(Shown(e.image), Shown(im));
      }
    }
  }
}

}  // namespace
