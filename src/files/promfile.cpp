#include "files/promfile.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/version.h"
#include "files/comments.h"
#include "files/current.h"
#include "files/errors.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "prom/prom.h"
#include "ui/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace files {

namespace {

constexpr std::string_view kTrailer = "S9030000FC";
constexpr int kCellsPerRecord = 32;
// WRITE_DEC takes at most 72 digits, so longer foreign records are stored in pieces.
constexpr int kBytesPerWrite = 36;

constexpr std::string_view kSaveTitle = "Sparar fil - var god vänta..."_cp;
constexpr std::string_view kLoadTitle = "Läser fil - var god vänta..."_cp;
constexpr std::string_view kLoading = "Hämtar filen "_cp;
constexpr std::string_view kEscLine = "Tryck på         för att avbryta"_cp;
constexpr std::string_view kPress = "Tryck på"_cp;

// Progress window layout: the bar row and the address row.
constexpr int kBarColumn = 8, kBarRow = 13, kBarWidth = 64, kAddressRow = 15;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Other tools write lower-case digits.
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The number in the hex digits line[at .. at+len); false when the line is short or a character
// is not a hex digit.
bool HexField(std::string_view line, std::size_t at, std::size_t len, uint32_t& value) {
  if (at > line.size() || line.size() - at < len) return false;
  value = 0;
  for (std::size_t i = at; i < at + len; ++i) {
    const int v = HexValue(line[i]);
    if (v < 0) return false;
    value = value * 16 + static_cast<uint32_t>(v);
  }
  return true;
}

bool AllHex(std::string_view line, std::size_t at, std::size_t len) {
  if (at > line.size() || line.size() - at < len) return false;
  return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(at),
                     line.begin() + static_cast<std::ptrdiff_t>(at + len), [](char c) { return HexValue(c) >= 0; });
}

std::string UpperHex(std::string_view digits) {
  std::string s(digits);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool IsDataRecord(std::string_view line) {
  if (line.empty()) return false;
  return line.substr(0, 2) == "S1" || line[0] == '/' || line[0] == ':' || line[0] == ';';
}

// One data line taken apart.
struct Record {
  enum Kind { Data, Ignored, Bad, SegmentBase, LinearBase } kind = Bad;
  uint16_t address = 0;     // as written in the record
  int bytes = 0;            // data bytes
  std::string_view data;    // 2 * bytes hex digits (any case)
  uint32_t base = 0;        // SegmentBase, LinearBase: the new address base
};

Record ParseRecord(std::string_view line) {
  Record r;
  uint32_t count = 0, address = 0, type = 0;
  std::size_t dataAt = 0;
  int bytes = 0;
  switch (line[0]) {
    case 'S':  // S1 cc aaaa dd.. ss; the count covers address and checksum
      if (!HexField(line, 2, 2, count) || !HexField(line, 4, 4, address) || count < 3) return r;
      dataAt = 8;
      bytes = static_cast<int>(count) - 3;
      break;
    case '/':  // Tektronix: / aaaa cc hh dd.. ss (hh: checksum of address and count)
      if (!HexField(line, 1, 4, address) || !HexField(line, 5, 2, count)) return r;
      dataAt = 9;
      bytes = static_cast<int>(count);
      break;
    case ':':  // Intel: : cc aaaa tt dd.. ss
      if (!HexField(line, 1, 2, count) || !HexField(line, 3, 4, address) || !HexField(line, 7, 2, type))
        return r;
      dataAt = 9;
      bytes = static_cast<int>(count);
      break;
    case ';':  // MOS Technology: ; cc aaaa dd.. ssss
      if (!HexField(line, 1, 2, count) || !HexField(line, 3, 4, address)) return r;
      dataAt = 7;
      bytes = static_cast<int>(count);
      break;
    default:
      return r;
  }
  const std::size_t digits = 2 * static_cast<std::size_t>(bytes);
  if (!AllHex(line, dataAt, digits)) return r;
  r.address = static_cast<uint16_t>(address);
  r.bytes = bytes;
  r.data = line.substr(dataAt, digits);
  if (line[0] != ':' || type == 0) {
    r.kind = Record::Data;
    return r;
  }
  // Extended segment (02) and linear (04) address records set the base of the records after
  // them; end of file (01) and start addresses (03, 05) carry nothing for the image.
  uint32_t value = 0;
  if ((type == 2 || type == 4) && bytes == 2 && HexField(r.data, 0, 4, value)) {
    r.kind = type == 2 ? Record::SegmentBase : Record::LinearBase;
    r.base = type == 2 ? value << 4 : value << 16;
    return r;
  }
  r.kind = type == 2 || type == 4 ? Record::Bad : Record::Ignored;
  return r;
}


// Stores one record's bytes from address on; bytes beyond the image are counted, never wrapped.
void StoreRecord(uint32_t address, std::string_view data, int bytes, long& outside) {
  const uint32_t end = prom::state().PromEnd;
  for (int done = 0; done < bytes;) {
    const uint32_t at = address + static_cast<uint32_t>(done);
    if (at > end) {
      outside += bytes - done;
      return;
    }
    const int n = static_cast<int>(std::min<uint32_t>({static_cast<uint32_t>(bytes - done),
                                                       static_cast<uint32_t>(kBytesPerWrite), end - at + 1}));
    const std::size_t from = 2 * static_cast<std::size_t>(done);
    prom::WriteSRecord(static_cast<uint16_t>(at), UpperHex(data.substr(from, 2 * static_cast<std::size_t>(n))), n);
    done += n;
  }
}

std::vector<std::string_view> SplitCommas(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.find(',', at);
    fields.push_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (comma == std::string_view::npos) return fields;
    at = comma + 1;
  }
}

// The "#1" line: checks the layout it names, then re-creates the image. False: nothing changed.
bool ApplyHeader(std::string_view line) {
  const std::vector<std::string_view> f = SplitCommas(line);
  auto field = [&](std::size_t k) { return k <= f.size() ? f[k - 1] : std::string_view(); };
  const std::string_view end = field(3), erased = field(4), width = field(5);
  if (end.size() != 4 || !AllHex(end, 0, 4)) return false;
  if (erased.empty() || erased.size() > 2 || !AllHex(erased, 0, erased.size())) return false;
  if (width != "1" && width != "2") return false;
  State& s = state();
  if (!field(6).empty()) s.PromRevision = field(6)[0];
  // Revisions run 1..999; anything else in a foreign header starts again at 1.
  const std::string_view rev = field(7);
  unsigned value = 0;
  bool digits = !rev.empty() && rev.size() <= 3;
  for (char c : rev) {
    if (c < '0' || c > '9') digits = false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  s.FileRevision = static_cast<uint16_t>(digits && value >= 1 && value <= 999 ? value : 1);
  setup::settings().PrintLanguage = field(13) == "E" ? 1 : 0;
  prom::MAKE_PROM(UpperHex(end), static_cast<uint8_t>(width[0] - '0'), UpperHex(erased), true);
  return true;
}

// "#2,date,name,comment": the comment keeps any further commas.
void ReadCommentLine(std::string_view line) {
  State& s = state();
  if (s.CommentCount < 20) ++s.CommentCount;
  CommentEntry& e = s.CommentTable[s.CommentCount];
  e = {};
  const std::string_view rest = line.substr(std::min<std::size_t>(3, line.size()));
  const std::size_t c1 = rest.find(',');
  e.Date = rest.substr(0, c1);
  if (c1 != std::string_view::npos) {
    const std::size_t c2 = rest.find(',', c1 + 1);
    e.Name = rest.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
    if (c2 != std::string_view::npos) e.Comment = rest.substr(c2 + 1);
  }
  if (s.CommentCount == 1)
    s.FileComment = e.Comment;
  else
    s.HasChangeNotes = true;
  ui::TopLine();
}

// Name part of a path: no folder, no extension.
std::string NamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

std::string HeaderLine() {
  const State& s = state();
  const prom::State& p = prom::state();
  char revision[8];
  std::snprintf(revision, sizeof revision, "%03u", static_cast<unsigned>(s.FileRevision % 1000));
  return "#1,RT1," + p.PromEndText + "," + p.ErasedText + "," + std::to_string(p.CellWidth) + "," +
         std::string(1, s.PromRevision) + "," + revision + "," + std::string(core::kProgramVersion) + ",,,,," +
         (setup::settings().PrintLanguage == 1 ? "E" : "S");
}

}  // namespace

void ShowProgress(std::string_view title, std::string_view line) {
  auto& u = ui::state();
  ui::ClearLines(3);
  const std::string esc = ui::CenterText(kEscLine, 64);
  const std::string head = ui::CenterText(title, 64), text = ui::CenterText(line, 64);
  constexpr std::string_view rule = "\xC4";  // a separator line
  const std::string_view lines[] = {head, "", text, "", rule, "", "", "", rule, "", esc};
  for (std::size_t k = 0; k < std::size(lines); ++k) u.ScreenLines[k] = lines[k];
  ui::TextWindow(6, 8, 66, 11, 17);
  // The key cap sits in the gap after "Tryck på", a blank on either side.
  const std::size_t gap = esc.find(kPress) + kPress.size();
  ui::LabelBox(kBarColumn + static_cast<int>(gap) + 1, 8 + 10 - 1, "Esc");
  const uint8_t attr = u.Colours[17];
  platform::WriteText(kBarColumn, kBarRow, std::string(kBarWidth, '\xB0'), attr);
  platform::WriteText(kBarColumn, kAddressRow, "0000", attr);
  platform::WriteText(68, kAddressRow, prom::state().PromEndText, attr);
}

void StepProgress(uint16_t address) {
  const prom::State& p = prom::state();
  // A 64 K image has 65536 cells; an image of fewer than 64 cells still gets a step of 1.
  const unsigned step = p.PromEndText == "FFFF" ? 1024 : std::max(1u, (p.PromEnd + 1u) / 64u);
  const unsigned count = std::min<unsigned>(address / step + 1, kBarWidth);
  const uint8_t attr = ui::state().Colours[18];
  platform::WriteText(kBarColumn, kBarRow, std::string(count, '\xDB'), attr);
  platform::WriteText(38, kAddressRow, ui::Hex4(address), attr);
}

// "BASE12.R40" and "C:\BASE12.R40" are the same file when C: is the current folder: compare
// where the names lead, not how they were typed.
static bool SameFile(std::string_view a, std::string_view b) {
  if (a == b) return true;
  std::string ha, hb;
  if (platform::MapPath(a, ha) != 0 || platform::MapPath(b, hb) != 0) return false;
  return ha == hb;
}

void SavePromFile(std::string_view path, uint16_t first, uint16_t last, bool withHeader, bool compress) {
  auto& u = ui::state();
  if (u.LastKey == ui::KeyEsc) return;  // the file name entry was cancelled
  State& s = state();
  prom::State& p = prom::state();

  const bool ownFile = withHeader && s.CurrentName.str() == s.SavedName.str() &&
                       SameFile(path, s.CurrentPath.str()) && FileExists(path);
  if (ownFile) {
    if (!p.Saved) {
      ++s.FileRevision;
      if (s.CommentCount == 0) s.CommentCount = 1;
      const CommentEntry& last = s.CommentTable[s.CommentCount];
      // One change note per day: a new one only when the last is used and from another day.
      if (!last.Comment.empty() && last.Date != ui::DateText(3) && s.CommentCount < 20) ++s.CommentCount;
      EditFileComment(s.CommentCount);
      if (s.FileRevision >= 1000) s.FileRevision = 1;
    }
  } else {
    if (!ConfirmOverwrite(path)) return;
    if (withHeader && s.CurrentName.str() != s.SavedName.str()) {
      s.FileRevision = 1;
      EditFileComment(1);
    }
  }
  if (u.LastKey == ui::KeyEsc) return;

  // The block names the revision and comment the file is saved with, so it follows their update.
  prom::WriteIdBlock(p.IdBlockAddress);
  if (p.CompensationOn) prom::CompensateChecksum();

  ShowProgress(kSaveTitle, "Sparar filen " + std::string(path));
  platform::File f;
  if (!OpenTextFile(kOpenReplace, f, path)) return;
  // Each line is checked at once; on an error or Esc the new file is dropped and the old stays.
  auto put = [&](std::string_view line) {
    platform::WriteLine(f, line);
    if (!CheckIo(path)) return true;
    AbortTextFile(f);
    return false;
  };
  if (withHeader) {
    if (!put(HeaderLine())) return;
    for (int k = 1; k <= s.CommentCount && k <= 20; ++k) {
      const CommentEntry& e = s.CommentTable[static_cast<std::size_t>(k)];
      if (!put("#2," + e.Date + "," + e.Name + "," + e.Comment)) return;
    }
    if (!s.ExtraText4.empty() && !put("#4," + s.ExtraText4)) return;
    if (!s.ExtraText5.empty() && !put("#5," + s.ExtraText5)) return;
  }
  prom::SetRecordRange(first, last, kCellsPerRecord);
  std::string body, line;
  bool hasData = false, lastTaken = false;
  while (!lastTaken) {
    prom::NextRecord(compress, body, hasData, lastTaken);
    if (!hasData) continue;
    line.assign("S1").append(body);
    if (!put(line)) return;
    if (!lastTaken) StepProgress(prom::HTOD(std::string_view(body).substr(2, 4)));
  }
  if (!put(kTrailer)) return;
  if (!CloseTextFile(f, path)) return;

  if (s.hooks.readDiskLabel) s.hooks.readDiskLabel();
  s.CurrentPath = path;
  s.SavedName = s.CurrentName;
  p.Saved = true;
  UpdateFileId();
  AppendHistoryLog();
}

bool LoadPromFile(std::string_view path, bool makeCurrent) {
  const std::string_view title = kLoadTitle;
  const std::string progressLine = std::string(kLoading) + std::string(path);
  ShowProgress(title, progressLine);
  platform::File f;
  if (!OpenTextFile(kOpenRead, f, path)) return false;
  State& s = state();
  ClearFileInfo();
  if (makeCurrent) {
    s.CurrentName = NamePart(path);
    s.SavedName = s.CurrentName;
  }
  bool seen = false;
  long bad = 0, outside = 0;
  uint32_t base = 0;  // Intel extended address
  std::string line;
  while (!platform::Eof(f)) {
    platform::ReadLine(f, line);
    if (CheckIo(path)) {
      AbortTextFile(f);
      return false;
    }
    const std::string_view l = line;
    if (IsDataRecord(l)) {
      const Record r = ParseRecord(l);
      switch (r.kind) {
        case Record::Bad:
          ++bad;
          break;
        case Record::Ignored:
          break;
        case Record::SegmentBase:
        case Record::LinearBase:
          base = r.base;
          break;
        case Record::Data:
          StepProgress(r.address);
          StoreRecord((l[0] == ':' ? base : 0) + r.address, r.data, r.bytes, outside);
          seen = true;
          break;
      }
      continue;
    }
    const std::string_view kind = l.substr(0, 2);
    if (kind == "#1") {
      if (!ApplyHeader(l)) {
        AbortTextFile(f);
        ui::MessageBox("Wrong file format", "Bad header line", 20, 13);
        return false;
      }
      ShowProgress(title, progressLine);  // the bar scale follows the new size
    } else if (kind == "#2") {
      ReadCommentLine(l);
    } else if (kind == "#4") {
      s.ExtraText4 = l.substr(std::min<std::size_t>(3, l.size()));
    } else if (kind == "#5") {
      s.ExtraText5 = l.substr(std::min<std::size_t>(3, l.size()));
    }
  }
  if (!CloseTextFile(f, path)) return false;
  if (bad || outside) {
    const std::string badText = bad ? std::to_string(bad) + (bad == 1 ? " unreadable record skipped" : " unreadable records skipped") : "";
    const std::string outText = outside ? std::to_string(outside) + (outside == 1 ? " byte beyond the PROM skipped" : " bytes beyond the PROM skipped") : "";
    ui::MessageBox(bad ? badText : outText, bad ? outText : "", 50, 13);
  }
  if (!seen) {
    ui::MessageBox("Wrong file format", "Contains no PROM data", 20, 13);
    return false;
  }
  if (!makeCurrent) return false;
  prom::state().Saved = true;
  s.CurrentPath = path;
  if (s.CommentCount == 0) s.CommentCount = 1;
  UpdateFileId();
  if (s.HasChangeNotes && setup::settings().ShowExtraComments) ShowComments(10);
  return true;
}

bool OpenStartFile(std::string_view startFile) {
  if (startFile.empty()) return false;
  if (FileExists(startFile)) return LoadPromFile(startFile, true);
  ui::MessageBox("Can't find " + std::string(startFile), "", 10, 17);
  return false;
}

}  // namespace files
