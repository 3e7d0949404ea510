#include "hexedit/blockfile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/currentfile.h"
#include "files/errors.h"
#include "files/promfile.h"
#include "platform/files.h"
#include "prom/prom.h"
#include "ui/message.h"
#include "ui/window.h"

namespace hexedit {

namespace {

constexpr std::string_view kSaveTitle = "Sparar fil - var god vänta..."_cp;
constexpr std::string_view kLoadTitle = "Läser fil - var god vänta..."_cp;
constexpr std::string_view kLoading = "Hämtar filen "_cp;
constexpr std::string_view kTrailer = "S9030000FC";
constexpr int kCellsPerRecord = 32;
constexpr int kBytesPerWrite = 36;  // WRITE_DEC takes at most 72 digits

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;  // other tools write lower case
  return -1;
}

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

bool AllHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

std::string Upper(std::string_view digits) {
  std::string s(digits);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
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

// The layout a "#1" line names; false when it names none. Only the image follows it: the
// revisions and the language belong to the current file, which a block read leaves alone.
bool ApplyHeader(std::string_view line) {
  const std::vector<std::string_view> f = SplitCommas(line);
  auto field = [&](std::size_t k) { return k <= f.size() ? f[k - 1] : std::string_view(); };
  const std::string_view end = field(3), erased = field(4), width = field(5);
  if (end.size() != 4 || !AllHex(end)) return false;
  if (erased.empty() || erased.size() > 2 || !AllHex(erased)) return false;
  if (width != "1" && width != "2") return false;
  prom::MAKE_PROM(Upper(end), static_cast<uint8_t>(width[0] - '0'), Upper(erased), true);
  prom::state().Saved = false;
  return true;
}

// Stores a record's bytes from address on; bytes beyond the image are counted, never wrapped.
void Store(uint32_t address, std::string_view data, int bytes, long& outside) {
  prom::State& p = prom::state();
  for (int done = 0; done < bytes;) {
    const uint32_t at = address + static_cast<uint32_t>(done);
    if (at > p.PromEnd) {
      outside += bytes - done;
      return;
    }
    const int n = static_cast<int>(std::min<uint32_t>(
        {static_cast<uint32_t>(bytes - done), static_cast<uint32_t>(kBytesPerWrite), p.PromEnd - at + 1}));
    const auto from = static_cast<std::size_t>(2 * done);
    prom::WriteSRecord(static_cast<uint16_t>(at), Upper(data.substr(from, static_cast<std::size_t>(2 * n))), n);
    // A 4-bit image takes record bytes without marking itself changed.
    p.Saved = false;
    done += n;
  }
}

}  // namespace

HexLine ParseHexLine(std::string_view line) {
  HexLine r;
  if (line.substr(0, 2) == "#1") {
    r.kind = HexLine::Header;
    return r;
  }
  if (line.empty() || !(line.substr(0, 2) == "S1" || line[0] == '/' || line[0] == ':' || line[0] == ';'))
    return r;
  r.kind = HexLine::Bad;
  uint32_t count = 0, address = 0, type = 0;
  std::size_t dataAt = 0;
  int bytes = 0;
  switch (line[0]) {
    case 'S':  // S1 cc aaaa dd.. ss; the count covers address and checksum
      if (!HexField(line, 2, 2, count) || !HexField(line, 4, 4, address) || count < 3) return r;
      dataAt = 8;
      bytes = static_cast<int>(count) - 3;
      break;
    case '/':  // Tektronix: / aaaa cc hh dd.. ss
      if (!HexField(line, 1, 4, address) || !HexField(line, 5, 2, count)) return r;
      dataAt = 9;
      bytes = static_cast<int>(count);
      break;
    case ':':  // Intel: : cc aaaa tt dd.. ss
      if (!HexField(line, 1, 2, count) || !HexField(line, 3, 4, address) || !HexField(line, 7, 2, type))
        return r;
      dataAt = 9;
      bytes = static_cast<int>(count);
      r.intel = true;
      break;
    default:  // MOS Technology: ; cc aaaa dd.. ssss
      if (!HexField(line, 1, 2, count) || !HexField(line, 3, 4, address)) return r;
      dataAt = 7;
      bytes = static_cast<int>(count);
      break;
  }
  const auto digits = static_cast<std::size_t>(2 * bytes);
  if (line.size() < dataAt + digits || !AllHex(line.substr(dataAt, digits))) return r;
  r.address = static_cast<uint16_t>(address);
  r.bytes = bytes;
  r.data = line.substr(dataAt, digits);
  if (!r.intel || type == 0) {
    r.kind = HexLine::Data;
    return r;
  }
  // Extended segment (02) and linear (04) addresses move the records after them; end of file
  // and start addresses carry nothing for the image.
  uint32_t value = 0;
  if ((type == 2 || type == 4) && bytes == 2 && HexField(r.data, 0, 4, value)) {
    r.kind = HexLine::Base;
    r.base = type == 2 ? value << 4 : value << 16;
    return r;
  }
  r.kind = type == 2 || type == 4 ? HexLine::Bad : HexLine::Other;
  return r;
}

bool WriteBlockFile(std::string_view path, uint16_t first, uint16_t last) {
  if (!files::ConfirmOverwrite(path)) return false;
  files::ShowProgress(kSaveTitle, "Sparar filen " + std::string(path));
  platform::File f;
  if (!files::OpenTextFile(files::kOpenReplace, f, path)) return false;
  // Each line is checked at once; on an error or Esc the new file is dropped, the old stays.
  auto put = [&](std::string_view line) {
    platform::WriteLine(f, line);
    if (!files::CheckIo(path)) return true;
    files::AbortTextFile(f);
    return false;
  };
  prom::SetRecordRange(first, last, kCellsPerRecord);
  std::string body, line;
  bool hasData = false, lastTaken = false;
  while (!lastTaken) {
    prom::NextRecord(false, body, hasData, lastTaken);
    if (!hasData) continue;
    line.assign("S1").append(body);
    if (!put(line)) return false;
    if (!lastTaken) files::StepProgress(prom::HTOD(std::string_view(body).substr(2, 4)));
  }
  if (!put(kTrailer)) return false;
  if (!files::CloseTextFile(f, path)) return false;
  if (const auto& hooks = files::state().hooks; hooks.readDiskLabel) hooks.readDiskLabel();
  return true;
}

bool ReadBlockFile(std::string_view path) {
  const std::string progressLine = std::string(kLoading) + std::string(path);
  files::ShowProgress(kLoadTitle, progressLine);
  platform::File f;
  if (!files::OpenTextFile(files::kOpenRead, f, path)) return false;
  bool seen = false;
  long bad = 0, outside = 0;
  uint32_t base = 0;
  std::string line;
  while (!platform::Eof(f)) {
    platform::ReadLine(f, line);
    if (files::CheckIo(path)) {
      files::AbortTextFile(f);
      return false;
    }
    const HexLine r = ParseHexLine(line);
    switch (r.kind) {
      case HexLine::Bad:
        ++bad;
        break;
      case HexLine::Base:
        base = r.base;
        break;
      case HexLine::Data:
        files::StepProgress(r.address);
        Store((r.intel ? base : 0) + r.address, r.data, r.bytes, outside);
        seen = true;
        break;
      case HexLine::Header:
        if (!ApplyHeader(line)) {
          files::AbortTextFile(f);
          ui::MessageBox("Wrong file format", "Bad header line", 20, 13);
          return false;
        }
        files::ShowProgress(kLoadTitle, progressLine);  // the bar scale follows the new size
        break;
      case HexLine::Other:
        break;
    }
  }
  if (!files::CloseTextFile(f, path)) return false;
  if (bad || outside) {
    const std::string badText =
        bad ? std::to_string(bad) + (bad == 1 ? " unreadable record skipped" : " unreadable records skipped") : "";
    const std::string outText =
        outside ? std::to_string(outside) + (outside == 1 ? " byte beyond the PROM skipped" : " bytes beyond the PROM skipped")
                : "";
    ui::MessageBox(bad ? badText : outText, bad ? outText : "", 50, 13);
  }
  if (!seen) {
    ui::MessageBox("Wrong file format", "Contains no PROM data", 20, 13);
    return false;
  }
  return true;
}

}  // namespace hexedit
