// The PROM file format on its own: bytes or lines into an image, its header fields, comments and
// warnings; an image and its file information back into lines. No screen, no files, no globals;
// refusals and warnings are values. The load and save screens, a batch run and the fuzz targets
// all go through it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/currentfile.h"
#include "codec/hexrecord.h"
#include "codec/srec.h"
#include "platform/text.h"
#include "prom/prom.h"

namespace codec {

using platform::CutText;

inline constexpr std::string_view kTrailer = "S9030000FC";
inline constexpr std::size_t kMaxLine = hexrecord::kMaxLine;
// "#" lines keep this many characters; their fields are shorter anyway.
inline constexpr std::size_t kMaxHeadLine = 255;
inline constexpr int kMaxComments = 20;
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The image a file is read into or written from: the program's own image type.
using Image = prom::Image;

// What a file tells besides the cells: the "#1" fields, the "#2" entries, "#4" and "#5".
struct FileInfo {
  char PromRevision = 'A';
  uint16_t FileRevision = 1;
  uint8_t PrintLanguage = 0;  // 1: the header's field 13 is "E"
  std::array<base::CommentEntry, kMaxComments + 1> CommentTable{};  // entries 1..20
  uint8_t CommentCount = 0;
  CutText<80> FileComment;  // the comment of entry 1
  CutText<100> ExtraText4, ExtraText5;
  bool HasChangeNotes = false;  // entries after the first were read
};

enum class Refusal {
  None,
  BadHeader,  // a "#1" line whose end address, erased value or cell width is unusable
  NoData,     // not one data record
};
// The second line of the "Wrong file format" warning.
std::string_view RefusalText(Refusal r);

struct Warning {
  enum Kind {
    Unreadable,  // a data record that cannot be read
    TooLong,     // a line longer than the longest record (kMaxLine): skipped whole
    HeadCut,     // a "#" line beyond kMaxHeadLine characters: the rest was skipped
    Outside,     // data bytes beyond the image, skipped
  } kind;
  long line;  // from 1
};

// A record whose own checksum is wrong: loaded all the same, and told.
struct SumFault {
  long line;           // from 1
  std::string found;   // the characters where the checksum stands; empty when the line ends first
  uint16_t wanted;     // what the record's fields give
  uint8_t digits;      // of the checksum: 2, or 4 for MOS records
};
// "record checksum 3F, should be 3E"
std::string SumFaultText(const SumFault& f);

// With a trace to feed, the loader keeps each record's cells to write them one by one later.
struct Write {
  uint16_t address;
  std::vector<uint8_t> bytes;
};

struct Loaded {
  Image image;
  FileInfo info;
  Refusal refusal = Refusal::None;
  long refusedAt = 0;   // line of a bad header
  bool header = false;  // a "#1" line set the layout
  bool data = false;    // a data record was read (perhaps without bytes)
  bool written = false;     // a cell got a value from a record
  bool wrote8Bit = false;   // … while the cells were 8-bit (such writes clear Saved)
  int layouts = 0;          // "#1" lines taken
  uint16_t lastAddress = 0;  // address field of the last data record, for a progress bar
  long lines = 0;
  long unreadable = 0;  // unreadable records and over-long lines
  long outside = 0;     // bytes beyond the image
  std::vector<Warning> warnings;  // the first kMaxWarnings
  std::vector<SumFault> sumFaults;  // every record with a wrong checksum, in line order
  std::vector<Write> writes;      // since the last "#1" line, when asked for
  static constexpr std::size_t kMaxWarnings = 100;
};

// Reads a file piece by piece. A UTF-8 byte-order mark at its start (Windows editors write one) is
// skipped. LF, CR LF and a lone CR end a line. A line is read up to the
// longest valid record (kMaxLine characters); a longer one is skipped, and a "#" line is read up
// to kMaxHeadLine characters and the rest of it skipped. Either counts as an unreadable record.
// No more than kMaxLine characters of a line are ever held.
//
//   Decoder d(start);
//   while (more bytes && !d.refused()) d.Feed(bytes);
//   d.Finish();  // d.result().refusal tells whether the file is usable
class Decoder {
 public:
  // start: the image that the records of a file without a "#1" line are written over.
  explicit Decoder(Image start, bool keepWrites = false);
  void Feed(std::string_view bytes);
  // Takes a last line without a line end and decides the refusal.
  void Finish();
  // One line without its line end; cut tells that characters after it were dropped.
  void Line(std::string_view line, bool cut = false);
  // A bad "#1" line stops the read; lines after it are ignored.
  bool refused() const { return result_.refusal != Refusal::None; }
  Loaded& result() { return result_; }

 private:
  void FeedLines(std::string_view bytes);
  void Data(std::string_view line, bool& bad);
  // The bytes of a data record into the image; Intel records add the address base.
  void Store(const hexrecord::Record& r, bool intel);
  bool Header(std::string_view line);
  void Comment(std::string_view line);
  void Warn(Warning::Kind kind);
  // Notes the record just read when its checksum is wrong.
  void CheckSum(const hexrecord::Record& r);

  Loaded result_;
  bool keepWrites_;
  uint32_t intelBase_ = 0;
  std::string pending_;  // the start of a line whose end has not come yet
  bool pendingCut_ = false;
  bool afterCr_ = false;  // an LF right after a CR belongs to the same line end
  bool atStart_ = true;   // no byte has gone past the test for a byte-order mark yet
  std::string head_;      // the first bytes, while they may still be one
  hexrecord::Record record_;
};

// A whole file in memory.
Loaded Decode(std::string_view bytes, Image start);

// A "#2,date,name,comment" line taken apart as a load takes it: the comment keeps any further
// commas, so only the comment may hold one.
base::CommentEntry CommentFields(std::string_view line);

// ---- writing ----

// "#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S"
std::string HeaderLine(const Image& layout, const FileInfo& info);
// "#2," + Date + "," + Name + "," + Comment
std::string CommentLine(const base::CommentEntry& e);
// The lines before the records: header, comments 1..CommentCount, "#4" and "#5" when not empty.
std::vector<std::string> HeadLines(const Image& layout, const FileInfo& info);
// A whole file, CR LF after each line: with the head lines when withHeader is set, then S1
// records of cells first..last (see hexrecord::Writer) and the trailer.
std::string Encode(const Image& image, const FileInfo& info, uint16_t first, uint16_t last, bool withHeader,
                   bool compress);

}  // namespace codec
