#include "codec/codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/version.h"
#include "codec/intelhex.h"
#include "codec/moshex.h"
#include "codec/tekhex.h"

namespace codec {

using hexrecord::Record;

namespace {

bool AllHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return hexrecord::Value(c) >= 0; });
}

std::string UpperHex(std::string_view digits) {
  std::string s(digits);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

std::string_view RefusalText(Refusal r) {
  switch (r) {
    case Refusal::BadHeader:
      return "Bad header line";
    case Refusal::NoData:
      return "Contains no PROM data";
    case Refusal::None:
      break;
  }
  return "";
}

// ---- reading ----

Decoder::Decoder(Image start, bool keepWrites) : keepWrites_(keepWrites) { result_.image = std::move(start); }

void Decoder::Feed(std::string_view bytes) {
  if (atStart_) {
    const std::size_t take = std::min(kByteOrderMark.size() - head_.size(), bytes.size());
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (head_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(head_)) return;  // not known yet
    atStart_ = false;
    if (head_ != kByteOrderMark) FeedLines(head_);
    head_.clear();
  }
  FeedLines(bytes);
}

void Decoder::FeedLines(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  if (afterCr_ && p < end) {
    if (*p == '\n') ++p;
    afterCr_ = false;
  }
  while (p < end && !refused()) {
    const char* e = p;
    const auto left = static_cast<std::size_t>(end - p);
    const std::size_t whole = pending_.empty() && !pendingCut_ ? srec::ReadWhole({p, left}, record_) : 0;
    if (whole) {
      // The common line, a readable S1 record, is taken without a search for its end.
      ++result_.lines;
      CheckSum(record_);
      Store(record_, false);
      e = p + whole;
    } else {
      while (e < end && *e != '\n' && *e != '\r') ++e;
      const auto n = static_cast<std::size_t>(e - p);
      if (e == end) {
        // The line goes on in the next piece; only its first kMaxLine characters are kept.
        const std::size_t room = kMaxLine - pending_.size();
        pending_.append(p, std::min(n, room));
        if (n > room) pendingCut_ = true;
        break;
      }
      if (pending_.empty() && !pendingCut_) {
        Line(std::string_view(p, n));
      } else {
        const std::size_t room = kMaxLine - pending_.size();
        pending_.append(p, std::min(n, room));
        Line(pending_, pendingCut_ || n > room);
        pending_.clear();
        pendingCut_ = false;
      }
    }
    // Old Macintosh tools and some programmers end lines with a lone CR.
    if (*e == '\r') {
      if (e + 1 == end)
        afterCr_ = true;
      else if (e[1] == '\n')
        ++e;
    }
    p = e + 1;
  }
}

void Decoder::Finish() {
  if (atStart_) {
    // Fewer bytes than a byte-order mark has, that began like one.
    atStart_ = false;
    FeedLines(head_);
    head_.clear();
  }
  if (!pending_.empty() || pendingCut_) Line(pending_, pendingCut_);
  pending_.clear();
  pendingCut_ = false;
  if (!refused() && !result_.data) result_.refusal = Refusal::NoData;
}

void Decoder::Line(std::string_view line, bool cut) {
  if (refused()) return;
  ++result_.lines;
  if (line.size() > kMaxLine) {
    line = line.substr(0, kMaxLine);
    cut = true;
  }
  const bool head = !line.empty() && line[0] == '#';
  if (head && line.size() > kMaxHeadLine) {
    line = line.substr(0, kMaxHeadLine);
    cut = true;
  } else if (cut) {
    // No valid record is this long: nothing of it is taken.
    Warn(Warning::TooLong);
    return;
  }
  bool bad = false;
  if (line.empty()) {
    // blank lines are skipped
  } else if (srec::IsData(line) || line[0] == '/' || line[0] == ':' || line[0] == ';') {
    Data(line, bad);
  } else if (line[0] == '#' && line.size() > 1) {
    switch (line[1]) {
      case '1':
        if (!Header(line)) {
          result_.refusal = Refusal::BadHeader;
          result_.refusedAt = result_.lines;
          return;
        }
        break;
      case '2':
        Comment(line);
        break;
      case '4':
        result_.info.ExtraText4 = line.substr(std::min<std::size_t>(3, line.size()));
        break;
      case '5':
        result_.info.ExtraText5 = line.substr(std::min<std::size_t>(3, line.size()));
        break;
      default:
        break;
    }
  }
  // Every other line (S0, S5, S7, S8, S9, text) is skipped without a word.
  if (cut)
    Warn(Warning::HeadCut);
  else if (bad)
    Warn(Warning::Unreadable);
}

void Decoder::Warn(Warning::Kind kind) {
  if (kind != Warning::Outside) ++result_.unreadable;
  if (result_.warnings.size() < Loaded::kMaxWarnings) result_.warnings.push_back({kind, result_.lines});
}

void Decoder::CheckSum(const Record& r) {
  if (!r.sumRight) result_.sumFaults.push_back({result_.lines, std::string(r.sumFound), r.sumWanted, r.sumDigits});
}

std::string SumFaultText(const SumFault& f) {
  std::string wanted;
  if (f.digits == 4)
    hexrecord::Put4(wanted, f.wanted);
  else
    hexrecord::Put2(wanted, f.wanted);
  return "record checksum " + (f.found.empty() ? std::string("missing") : f.found) + ", should be " + wanted;
}

void Decoder::Data(std::string_view line, bool& bad) {
  Record& r = record_;
  r.upper = 0;
  switch (line[0]) {
    case 'S':
      srec::Read(line, r);
      break;
    case ':':
      intelhex::Read(line, r);
      break;
    case '/':
      tekhex::Read(line, r);
      break;
    default:
      moshex::Read(line, r);
      break;
  }
  if (r.kind != Record::Bad) CheckSum(r);
  switch (r.kind) {
    case Record::Bad:
      bad = true;
      return;
    case Record::Skip:
      return;
    case Record::Base:
      intelBase_ = r.base;
      return;
    case Record::Data:
      break;
  }
  Store(r, line[0] == ':');
}

void Decoder::Store(const Record& r, bool intel) {
  Loaded& res = result_;
  res.data = true;
  res.lastAddress = r.address;
  // Intel records have an address base, S2 and S3 records address bits above 16; bytes beyond
  // the image are counted, never wrapped round to cell 0.
  const uint32_t at = (intel ? intelBase_ : r.upper) + r.address;
  std::vector<uint8_t>& cells = res.image.cells;
  const auto n = static_cast<uint32_t>(r.count);
  const uint32_t in = at >= cells.size() ? 0 : std::min<uint32_t>(n, static_cast<uint32_t>(cells.size()) - at);
  if (in > 0) {
    std::memcpy(cells.data() + at, r.bytes.data(), in);
    res.written = true;
    if (res.image.CellWidth == 2) res.wrote8Bit = true;
    if (keepWrites_) res.writes.push_back({static_cast<uint16_t>(at), {r.bytes.begin(), r.bytes.begin() + in}});
  }
  if (in < n) {
    res.outside += n - in;
    Warn(Warning::Outside);
  }
}

// The "#1" line: the layout it names is checked before anything is taken from it.
bool Decoder::Header(std::string_view line) {
  std::array<std::string_view, 14> f{};  // fields 1..13, field 1 being "#1"
  for (std::size_t k = 1, at = 0; k <= 13; ++k) {
    const std::size_t comma = line.find(',', at);
    f[k] = line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  const std::string_view end = f[3], erased = f[4], width = f[5];
  if (end.size() != 4 || !AllHex(end)) return false;
  if (erased.empty() || erased.size() > 2 || !AllHex(erased)) return false;
  if (width != "1" && width != "2") return false;
  FileInfo& info = result_.info;
  if (!f[6].empty()) info.PromRevision = f[6][0];
  // Revisions run 1..999; anything else in a foreign header starts again at 1.
  const std::string_view rev = f[7];
  unsigned value = 0;
  bool digits = !rev.empty() && rev.size() <= 3;
  for (char c : rev) {
    if (c < '0' || c > '9') digits = false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  info.FileRevision = static_cast<uint16_t>(digits && value >= 1 && value <= 999 ? value : 1);
  info.PrintLanguage = f[13] == "E" ? 1 : 0;
  // Cells read before this line are lost: the header comes first.
  result_.image = Image::Make(UpperHex(end), static_cast<uint8_t>(width[0] - '0'), UpperHex(erased));
  result_.header = true;
  ++result_.layouts;
  result_.writes.clear();
  return true;
}

base::CommentEntry CommentFields(std::string_view line) {
  base::CommentEntry e;
  const std::string_view rest = line.substr(std::min<std::size_t>(3, line.size()));
  const std::size_t c1 = rest.find(',');
  e.Date = rest.substr(0, c1);
  if (c1 != std::string_view::npos) {
    const std::size_t c2 = rest.find(',', c1 + 1);
    e.Name = rest.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
    if (c2 != std::string_view::npos) e.Comment = rest.substr(c2 + 1);
  }
  return e;
}

// A 21st "#2" line overwrites entry 20.
void Decoder::Comment(std::string_view line) {
  FileInfo& info = result_.info;
  if (info.CommentCount < kMaxComments) ++info.CommentCount;
  base::CommentEntry& e = info.CommentTable[info.CommentCount];
  e = CommentFields(line);
  if (info.CommentCount == 1)
    info.FileComment = e.Comment;
  else
    info.HasChangeNotes = true;
}

Loaded Decode(std::string_view bytes, Image start) {
  Decoder d(std::move(start));
  d.Feed(bytes);
  d.Finish();
  return std::move(d.result());
}

// ---- writing ----

std::string HeaderLine(const Image& layout, const FileInfo& info) {
  char revision[8];
  std::snprintf(revision, sizeof revision, "%03u", static_cast<unsigned>(info.FileRevision % 1000));
  return "#1,RT1," + layout.PromEndText + "," + layout.ErasedText + "," + std::to_string(layout.CellWidth) + "," +
         std::string(1, info.PromRevision) + "," + revision + "," + std::string(base::kProgramVersion) + ",,,,," +
         (info.PrintLanguage == 1 ? "E" : "S");
}

std::string CommentLine(const base::CommentEntry& e) { return "#2," + e.Date + "," + e.Name + "," + e.Comment; }

std::vector<std::string> HeadLines(const Image& layout, const FileInfo& info) {
  std::vector<std::string> lines{HeaderLine(layout, info)};
  for (int k = 1; k <= info.CommentCount && k <= kMaxComments; ++k)
    lines.push_back(CommentLine(info.CommentTable[static_cast<std::size_t>(k)]));
  if (!info.ExtraText4.empty()) lines.push_back("#4," + info.ExtraText4);
  if (!info.ExtraText5.empty()) lines.push_back("#5," + info.ExtraText5);
  return lines;
}

std::string Encode(const Image& image, const FileInfo& info, uint16_t first, uint16_t last, bool withHeader,
                   bool compress) {
  std::string out;
  // Room for full records of the whole range, so the text is not copied as it grows.
  const std::size_t end = std::min<std::size_t>(last, image.cells.empty() ? 0 : image.cells.size() - 1);
  const std::size_t records = end >= first ? (end - first) / 32 + 1 : 1;
  out.reserve(records * (hexrecord::Writer::kMaxText + 2) + 256);
  if (withHeader)
    for (const std::string& l : HeadLines(image, info)) out.append(l).append("\r\n");
  hexrecord::Writer w(image.view(), first, last, compress);
  while (w.Append(out, "\r\n")) {
  }
  out.append(kTrailer).append("\r\n");
  return out;
}

}  // namespace codec
