#include "files/promfile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "codec/codec.h"
#include "files/comments.h"
#include "base/current.h"
#include "files/errors.h"
#include "codec/srec.h"
#include "platform/files.h"
#include "platform/host.h"
#include "terminal/screen.h"
#include "prom/prom.h"
#include "base/format.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/state.h"
#include "ui/window.h"

namespace files {

namespace {

constexpr std::string_view kSaveTitle = "Sparar fil - var god vänta..."_cp;
constexpr std::string_view kLoadTitle = "Läser fil - var god vänta..."_cp;
constexpr std::string_view kLoading = "Hämtar filen "_cp;
constexpr std::string_view kSaving = "Sparar filen ";
constexpr std::string_view kEscLine = "Tryck på         för att avbryta"_cp;
constexpr std::string_view kPress = "Tryck på"_cp;

// Progress window layout: the bar row and the address row.
constexpr int kBarColumn = 8, kBarRow = 13, kBarWidth = 64, kAddressRow = 15;

// The progress bar goes to the terminal, and the keyboard is asked for Esc, this often: a
// refresh per record would cost more than the record.
constexpr int64_t kRefreshMs = 50;

class Pacer {
 public:
  Pacer() : last_(platform::host().nowMs()) {}
  bool Due() {
    const int64_t now = platform::host().nowMs();
    if (now - last_ < kRefreshMs) return false;
    last_ = now;
    return true;
  }

 private:
  int64_t last_;
};

// The code of a file operation; with poll, a waiting key is read too, and Esc gives 255 (any
// other key is dropped).
IoCode StepCode(IoCode code, bool poll) {
  if (poll && platform::KeyAvailable()) {
    const auto k = terminal::ReadKey(0);
    if (k && k->ch == 27) code = platform::kEscPressed;
  }
  return code;
}

// Drops the file first, so a partial file is gone before the window waits for the user.
void Fail(platform::File& f, std::string_view path, IoCode code) {
  AbortTextFile(f);
  ReportFileError(code, path);
}

// The window's line for a file: lead + path, a path too long for the 64 columns shortened to
// its end, which names the file.
std::string ProgressLine(std::string_view lead, std::string_view path) {
  constexpr std::size_t kWidth = 64;
  if (lead.size() + path.size() <= kWidth) return std::string(lead) + std::string(path);
  return std::string(lead) + "..." + std::string(path.substr(path.size() - (kWidth - lead.size() - 3)));
}

void DrawProgress(std::string_view title, std::string_view line, std::string_view endText) {
  const std::string esc = base::CenterText(kEscLine, 64);
  ui::Menu box{.title = base::CenterText(title, 64)};
  box.line(2).text = base::CenterText(line, 64);
  box.line(4).text = ui::kSeparator;
  box.line(8).text = ui::kSeparator;
  box.line(10).text = esc;
  ui::TextWindow(box, 6, 8, 66, 11, ui::Colour::Note);
  // The key cap sits in the gap after "Tryck på", a blank on either side.
  const std::size_t gap = esc.find(kPress) + kPress.size();
  ui::LabelBox(kBarColumn + static_cast<int>(gap) + 1, 8 + 10 - 1, "Esc");
  const uint8_t attr = ui::Attr(ui::Colour::Note);
  terminal::WriteText(kBarColumn, kBarRow, std::string(kBarWidth, '\xB0'), attr);
  terminal::WriteText(kBarColumn, kAddressRow, "0000", attr);
  terminal::WriteText(68, kAddressRow, endText, attr);
}

void MoveBar(uint16_t address, uint16_t promEnd) {
  // A 64 K image gets 1024 cells a position; one of fewer than 64 cells still gets 1.
  const uint32_t step = std::max(1u, (uint32_t{promEnd} + 1) / 64u);
  const uint32_t count = std::min<uint32_t>(address / step + 1, kBarWidth);
  const uint8_t attr = ui::Attr(ui::Colour::NoteValue);
  terminal::WriteText(kBarColumn, kBarRow, std::string(count, '\xDB'), attr);
  terminal::WriteText(38, kAddressRow, base::Hex4(address), attr);
}

}  // namespace

void ShowProgress(std::string_view title, std::string_view line) {
  DrawProgress(title, line, prom::state().PromEndText);
}

void StepProgress(uint16_t address) { MoveBar(address, prom::state().PromEnd); }

// "BASE12.R40" and "C:\BASE12.R40" are the same file when C: is the current folder: compare
// where the names lead, not how they were typed. The current file's own name leads to it.
static bool SameFile(std::string_view path, platform::Naming naming, std::string_view current) {
  if (path == current) return true;
  std::string ha, hb;
  if (platform::MapPath(path, ha, naming) != kIoOk || platform::MapPath(current, hb) != kIoOk) return false;
  return ha == hb;
}

void SavePromFile(std::string_view path, uint16_t first, uint16_t last, bool withHeader, bool compress,
                  platform::Naming naming) {
  base::CurrentFile& s = base::currentFile();
  prom::State& p = prom::state();

  const bool ownFile = withHeader && s.CurrentName.str() == s.SavedName.str() &&
                       SameFile(path, naming, s.CurrentPath.str()) && FileExists(path);
  if (ownFile) {
    if (!p.Saved) {
      ++s.FileRevision;
      if (s.CommentCount == 0) s.CommentCount = 1;
      const base::CommentEntry& note = s.CommentTable[s.CommentCount];
      // One change note per day: a new one only when the last is used and from another day.
      if (!note.Comment.empty() && note.Date != base::DateText(base::DateForm::Iso) && s.CommentCount < 20) ++s.CommentCount;
      const bool noted = EditFileComment(s.CommentCount);
      if (s.FileRevision >= 1000) s.FileRevision = 1;
      if (!noted) return;  // Esc in the change note: nothing is written
    }
  } else {
    if (!ConfirmOverwrite(path)) return;
    if (withHeader && s.CurrentName.str() != s.SavedName.str()) {
      s.FileRevision = 1;
      if (!EditFileComment(1)) return;
    }
  }

  // The block names the revision and comment the file is saved with, so it follows their update.
  prom::WriteIdBlock(p.IdBlockAddress);
  if (p.CompensationOn) prom::CompensateChecksum();

  ShowProgress(kSaveTitle, ProgressLine(kSaving, path));
  platform::File f;
  if (OpenTextFile(kOpenReplace, f, path, naming) != kIoOk) return;
  // The records are written from the image itself: nothing below changes a cell.
  const codec::Image& image = p;
  Pacer pace;
  // Lines go to the file in pieces of about kWritePiece. A write's result is checked at once,
  // the keyboard only when due; on an error or Esc the new file is dropped and the old one stays.
  std::string out;
  out.reserve(codec::kWritePiece + codec::hexrecord::Writer::kMaxText + 2);
  auto hand = [&](bool due, bool all) {
    if (!due && !all && out.size() < codec::kWritePiece) return true;
    const IoCode written = platform::WriteBytes(f, out);
    out.clear();
    if (const IoCode code = StepCode(written, due); code != kIoOk) {
      Fail(f, path, code);
      return false;
    }
    return true;
  };
  if (withHeader)
    for (const std::string& line : codec::HeadLines(image, codec::InfoFromState())) {
      out.append(line).append("\r\n");
      if (!hand(pace.Due(), false)) return;
    }
  codec::hexrecord::Writer records(image.view(), first, std::min(last, p.PromEnd), compress);
  while (records.Append(out, "\r\n")) {
    const bool due = pace.Due();
    if (!hand(due, false)) return;
    if (due) {
      StepProgress(records.address());
      terminal::Flush();
    }
  }
  // Cells beyond the image end the run with the warning that reading them gives.
  if (last > p.PromEnd || first > p.PromEnd) {
    if (!hand(false, true)) return;
    prom::AddressWarning(static_cast<uint16_t>(std::max<uint32_t>(first, uint32_t{p.PromEnd} + 1)), "", "READ");
  }
  out.append(codec::kTrailer).append("\r\n");
  if (!hand(pace.Due(), true)) return;
  if (CloseTextFile(f, path) != kIoOk) return;

  if (s.hooks.readDiskLabel) s.hooks.readDiskLabel();
  s.CurrentPath = path;
  s.HostName = platform::HostName(path, naming).value_or("");
  s.SavedName = s.CurrentName;
  p.Saved = true;
  base::UpdateFileId();
  AppendHistoryLog();
}

// The file is read to its end before anything changes: a refused, failed or cancelled load
// leaves the image, the per-file information and the names as they were.
bool LoadPromFile(std::string_view path, bool makeCurrent) {
  const std::string progressLine = ProgressLine(kLoading, path);
  ShowProgress(kLoadTitle, progressLine);
  platform::File f;
  if (OpenTextFile(kOpenRead, f, path) != kIoOk) return false;
  const bool traced = base::settings().TraceOn;
  std::vector<char> piece(codec::kReadPiece);
  std::size_t got = 0;
  IoCode read = platform::ReadBytes(f, piece.data(), piece.size(), got);
  codec::Decoder decoder(codec::StartImage({piece.data(), read == kIoOk ? got : 0}), traced);
  codec::Loaded& r = decoder.result();
  Pacer pace;
  int layouts = 0;
  for (bool first = true;; first = false) {
    if (!first) read = platform::ReadBytes(f, piece.data(), piece.size(), got);
    const bool due = pace.Due();
    if (const IoCode code = StepCode(read, due); code != kIoOk) {
      Fail(f, path, code);
      return false;
    }
    decoder.Feed(std::string_view(piece.data(), got));
    if (r.layouts != layouts) {  // the bar scale follows the new size
      layouts = r.layouts;
      DrawProgress(kLoadTitle, progressLine, r.image.PromEndText);
    }
    if (due) {
      if (r.data) MoveBar(r.lastAddress, r.image.PromEnd);
      terminal::Flush();
    }
    if (decoder.refused() || got < piece.size()) break;
  }
  decoder.Finish();
  if (r.refusal == codec::Refusal::BadHeader) {
    AbortTextFile(f);
    ui::MessageBox("Wrong file format", codec::RefusalText(r.refusal), 20, ui::Colour::Warning);
    return false;
  }
  if (CloseTextFile(f, path) != kIoOk) return false;
  if (r.unreadable || r.outside) {
    const long bad = r.unreadable, outside = r.outside;
    const std::string badText = bad ? std::to_string(bad) + (bad == 1 ? " unreadable record skipped" : " unreadable records skipped") : "";
    const std::string outText = outside ? std::to_string(outside) + (outside == 1 ? " byte beyond the PROM skipped" : " bytes beyond the PROM skipped") : "";
    ui::MessageBox(bad ? badText : outText, bad ? outText : "", 50, ui::Colour::Warning);
  }
  if (r.refusal == codec::Refusal::NoData) {
    ui::MessageBox("Wrong file format", codec::RefusalText(r.refusal), 20, ui::Colour::Warning);
    return false;
  }
  if (makeCurrent)
    CommitCurrent(r, path, traced);
  else
    Commit(r, path, false, traced);
  ui::TopLine();
  TellWrongSums(r);
  if (!makeCurrent) return false;
  if (base::currentFile().HasChangeNotes && base::settings().ShowExtraComments) ShowComments(10);
  return true;
}

void TellWrongSums(const codec::Loaded& r) {
  if (r.sumFaults.empty()) return;
  const std::size_t n = r.sumFaults.size();
  const std::string line = std::to_string(r.sumFaults.front().line);
  const std::string text = n == 1 ? std::string("1 post med fel kontrollsumma (på rad "_cp) + line + ")"
                                  : std::to_string(n) + std::string(" poster med fel kontrollsumma (den första på rad "_cp) +
                                        line + ")";
  ui::MessageBox(text, "", 50, ui::Colour::Warning);
}

bool OpenStartFile(std::string_view startFile) {
  if (startFile.empty()) return false;
  // A pipe or a device is there but cannot be read as a file: the loader's window says so.
  if (FileExists(startFile) || platform::IsSpecialFile(startFile)) return LoadPromFile(startFile, true);
  ui::MessageBox("Can't find " + std::string(startFile), "", 10, ui::Colour::Note);
  return false;
}
}  // namespace files
