#include "hexedit/blockfile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "files/errors.h"
#include "codec/hexrecord.h"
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
constexpr int kCellsPerRecord = 32;
// A block file is read in pieces of this size; the decoder keeps what a line needs across pieces.
constexpr std::size_t kReadPiece = 16 * 1024;

// What the read gave the image: the layout of a "#1" line and the records after it. The
// revisions, comments and language of such a header belong to another file and are left out.
void Commit(const codec::Loaded& r) {
  prom::State& p = prom::state();
  if (r.header) prom::MAKE_PROM(r.image.PromEndText, r.image.CellWidth, r.image.ErasedText, true);
  // Through the cell writer, so that the trace shows them.
  for (const codec::Write& w : r.writes) prom::WriteRecordBytes(w.address, w.bytes);
  // A 4-bit image takes record bytes without marking itself changed; a block read does.
  if (r.header || r.written) p.Saved = false;
}

}  // namespace

bool WriteBlockFile(std::string_view path, uint16_t first, uint16_t last) {
  if (!files::ConfirmOverwrite(path)) return false;
  files::ShowProgress(kSaveTitle, "Sparar filen " + std::string(path));
  platform::File f;
  if (files::OpenTextFile(files::kOpenReplace, f, path) != platform::kIoOk) return false;
  // Each line is checked at once; on an error or Esc the new file is dropped, the old stays.
  auto put = [&](std::string_view line) {
    if (files::CheckIo(platform::WriteLine(f, line), path) == platform::kIoOk) return true;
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
  if (!put(codec::kTrailer)) return false;
  if (files::CloseTextFile(f, path) != platform::kIoOk) return false;
  if (const auto& hooks = base::currentFile().hooks; hooks.readDiskLabel) hooks.readDiskLabel();
  return true;
}

bool ReadBlockFile(std::string_view path) {
  files::ShowProgress(kLoadTitle, std::string(kLoading) + std::string(path));
  platform::File f;
  if (files::OpenTextFile(files::kOpenRead, f, path) != platform::kIoOk) return false;
  // The records are kept and written through the image store at the end; the start image gives
  // the decoder only the size, so that bytes beyond the image are counted.
  const prom::State& p = prom::state();
  codec::Decoder decoder(codec::Image::Make(p.PromEndText, p.CellWidth, p.ErasedText), true);
  const codec::Loaded& r = decoder.result();
  std::vector<char> piece(kReadPiece);
  for (;;) {
    std::size_t got = 0;
    if (files::CheckIo(platform::ReadBytes(f, piece.data(), piece.size(), got), path) != platform::kIoOk) {
      files::AbortTextFile(f);
      return false;
    }
    decoder.Feed(std::string_view(piece.data(), got));
    if (r.data) files::StepProgress(r.lastAddress);
    if (decoder.refused() || got < piece.size()) break;
  }
  decoder.Finish();
  if (r.refusal == codec::Refusal::BadHeader) {
    files::AbortTextFile(f);
    ui::MessageBox("Wrong file format", codec::RefusalText(r.refusal), 20, ui::Colour::Warning);
    return false;
  }
  if (files::CloseTextFile(f, path) != platform::kIoOk) return false;
  if (r.unreadable || r.outside) {
    const long bad = r.unreadable, outside = r.outside;
    const std::string badText =
        bad ? std::to_string(bad) + (bad == 1 ? " unreadable record skipped" : " unreadable records skipped") : "";
    const std::string outText =
        outside ? std::to_string(outside) + (outside == 1 ? " byte beyond the PROM skipped" : " bytes beyond the PROM skipped")
                : "";
    ui::MessageBox(bad ? badText : outText, bad ? outText : "", 50, ui::Colour::Warning);
  }
  if (r.refusal == codec::Refusal::NoData) {
    ui::MessageBox("Wrong file format", codec::RefusalText(r.refusal), 20, ui::Colour::Warning);
    return false;
  }
  Commit(r);
  files::TellWrongSums(r);
  return true;
}

}  // namespace hexedit
