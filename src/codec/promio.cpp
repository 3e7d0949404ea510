#include "codec/promio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/current.h"
#include "base/settings.h"
#include "codec/intelhex.h"
#include "codec/srec.h"
#include "platform/files.h"
#include "prom/prom.h"

namespace codec {

using platform::IoCode;
using platform::kIoOk;

namespace {

constexpr std::size_t kImportBlock = 4096;

// The cells a load read become the image's: taken over whole where the layout is the same
// (always, but for an image that could not be made), else copied as far as both reach.
void TakeCells(codec::Image& im) {
  prom::State& p = prom::state();
  if (p.cells.size() == im.cells.size()) {
    p.cells.swap(im.cells);
    return;
  }
  const std::size_t n = std::min(p.cells.size(), im.cells.size());
  if (n) std::memcpy(p.cells.data(), im.cells.data(), n);
}

}  // namespace

std::string NamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

// The image a load reads its records over. A file that opens with its "#1" line sets the layout
// itself or is refused by it, so that image is never seen and the current one is not copied.
codec::Image StartImage(std::string_view firstPiece) {
  if (firstPiece.starts_with(codec::kByteOrderMark)) firstPiece.remove_prefix(codec::kByteOrderMark.size());
  if (firstPiece.starts_with("#1")) return {};
  return prom::state();  // the image part of it, copied
}

codec::FileInfo InfoFromState() {
  const base::CurrentFile& s = base::currentFile();
  codec::FileInfo info;
  info.PromRevision = s.PromRevision;
  info.FileRevision = s.FileRevision;
  info.PrintLanguage = base::settings().PrintLanguage == 1 ? 1 : 0;
  info.CommentTable = s.CommentTable;
  info.CommentCount = s.CommentCount;
  info.FileComment = s.FileComment;
  info.ExtraText4 = s.ExtraText4;
  info.ExtraText5 = s.ExtraText5;
  return info;
}

// Makes what the load read the image and the per-file information.
void Commit(codec::Loaded& r, std::string_view path, bool makeCurrent, bool traced) {
  base::CurrentFile& s = base::currentFile();
  base::ClearFileInfo();
  const codec::FileInfo& in = r.info;
  s.PromRevision = in.PromRevision;
  s.FileRevision = in.FileRevision;
  s.CommentTable = in.CommentTable;
  s.CommentCount = in.CommentCount;
  s.FileComment = in.FileComment;
  s.ExtraText4 = in.ExtraText4;
  s.ExtraText5 = in.ExtraText5;
  s.HasChangeNotes = in.HasChangeNotes;
  base::settings().PrintLanguage = in.PrintLanguage;
  if (makeCurrent) {
    s.CurrentName = NamePart(path);
    s.SavedName = s.CurrentName;
  }
  codec::Image& im = r.image;
  // Untraced, the cells read become the new image's as they are, not copied over a filled one.
  const bool taken = r.header && prom::MAKE_PROM(im.PromEndText, im.CellWidth, im.ErasedText, traced,
                                                 traced ? nullptr : &im.cells);
  if (traced) {
    // Through the cell writer, so that the trace shows them.
    for (const codec::Write& w : r.writes) prom::WriteRecordBytes(w.address, w.bytes);
    return;
  }
  prom::State& p = prom::state();
  if (!taken && (r.header || r.written)) TakeCells(im);
  if (r.written) prom::ForgetChecksum();
  if (r.wrote8Bit) p.Saved = false;  // as a write of 8-bit cells does
}

// A load that makes the file current: the image as read counts as saved to path.
void CommitCurrent(codec::Loaded& r, std::string_view path, bool traced) {
  Commit(r, path, true, traced);
  prom::state().Saved = true;
  base::CurrentFile& s = base::currentFile();
  s.CurrentPath = path;
  s.HostName = platform::HostName(path).value_or("");
  if (s.CommentCount == 0) s.CommentCount = 1;
  base::UpdateFileId();
}

FileRead ReadPromFile(std::string_view path) {
  FileRead out;
  platform::File f;
  if (const IoCode code = platform::OpenFile(f, path, platform::Mode::Read); code != kIoOk) {
    out.io = code;
    return out;
  }
  const bool traced = base::settings().TraceOn;
  // Not cleared first: a small file leaves the most of its pages untouched.
  const std::unique_ptr<char[]> piece(new char[kReadPiece]);
  std::size_t got = 0;
  IoCode code = platform::ReadBytes(f, piece.get(), kReadPiece, got);
  codec::Decoder decoder(StartImage({piece.get(), code == kIoOk ? got : 0}), traced);
  for (bool first = true;; first = false) {
    if (!first) code = platform::ReadBytes(f, piece.get(), kReadPiece, got);
    if (code != kIoOk) {
      platform::AbortFile(f);
      out.io = code;
      return out;
    }
    decoder.Feed(std::string_view(piece.get(), got));
    if (decoder.refused() || got < kReadPiece) break;
  }
  decoder.Finish();
  const IoCode closed = platform::CloseFile(f);
  out.loaded = std::move(decoder.result());
  if (closed != kIoOk) {
    out.io = closed;
    return out;
  }
  if (out.loaded.refusal == codec::Refusal::None) CommitCurrent(out.loaded, path, traced);
  return out;
}

namespace {

// A record file replaced by head, the records and the trailer, handed to the file in pieces: the
// file is never held whole.
IoCode WriteRecordFile(std::string_view path, std::string_view head, hexrecord::Writer& records,
                       std::string_view trailer, platform::Naming naming) {
  platform::File f;
  IoCode code = platform::OpenFile(f, path, platform::Mode::Replace, naming);
  if (code != kIoOk) return code;
  // The records are written straight into the piece, handed over when no other fits. It is
  // as large as the piece a load reads in, whose memory it takes over after a load.
  constexpr std::string_view kEnd = "\r\n";
  constexpr std::size_t kRoom = kReadPiece, kFull = kRoom - hexrecord::Writer::kMaxText - kEnd.size();
  const std::unique_ptr<char[]> piece(new char[kRoom]);
  char* const start = piece.get();
  char* end = start;
  // The head lines begin the first piece; more than a piece of them goes first on its own.
  if (head.size() > kFull) {
    code = platform::WriteBytes(f, head);
  } else {
    std::memcpy(start, head.data(), head.size());
    end += head.size();
  }
  for (bool more = true; more && code == kIoOk;) {
    end = records.AppendAll(end, start + kRoom, kEnd, more);
    // Done, the piece still has room for a record, so for the trailer.
    if (!more) {
      std::memcpy(end, trailer.data(), trailer.size());
      end += trailer.size();
      std::memcpy(end, kEnd.data(), kEnd.size());
      end += kEnd.size();
    }
    code = platform::WriteBytes(f, std::string_view(start, static_cast<std::size_t>(end - start)));
    end = start;
  }
  if (code == kIoOk)
    code = platform::CloseFile(f);
  else
    platform::AbortFile(f);
  return code;
}

static_assert(codec::kTrailer.size() <= hexrecord::Writer::kMaxText && intelhex::kEnd.size() <= hexrecord::Writer::kMaxText,
              "a trailer fits where a record would");

}  // namespace

IoCode WritePromFile(std::string_view path, uint16_t first, uint16_t last, bool withHeader, bool compress,
                     platform::Naming naming) {
  const prom::State& p = prom::state();
  // What codec::Encode gives.
  const codec::Image& image = p;
  std::string head;
  if (withHeader)
    for (const std::string& line : codec::HeadLines(image, InfoFromState())) head.append(line).append("\r\n");
  // Cells beyond the image would stop the program at the address limit: the run ends at PromEnd.
  hexrecord::Writer records(image.view(), first, std::min(last, p.PromEnd), compress);
  return WriteRecordFile(path, head, records, codec::kTrailer, naming);
}

IoCode WriteIntelHexFile(std::string_view path) {
  const prom::State& p = prom::state();
  hexrecord::Writer records(p.view(), 0, p.PromEnd, false, hexrecord::Format::Intel);
  return WriteRecordFile(path, "", records, intelhex::kEnd, platform::Naming::Dos);
}

ExportState& exportState() {
  static ExportState s;
  return s;
}

// A byte count as upper-case hex, at least 4 digits (a full 64 K image needs 5).
std::string HexCount(uint64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04llX", static_cast<unsigned long long>(n));
  return buf;
}

// Bytes of a binary file into the cells from first on, through the cell writer (traced, Saved
// cleared). Stops at the end of the image; returns how many were stored.
uint32_t StoreBinary(uint32_t first, std::string_view bytes) {
  const prom::State& p = prom::state();
  const uint32_t cells = static_cast<uint32_t>(p.PromEnd) + 1;
  uint32_t n = first;
  // A cell at a time, each write traced on its own. A 4-bit cell takes the byte's low digit, as
  // programmers store such PROMs a cell a byte.
  for (std::size_t i = 0; i < bytes.size() && n < cells; ++i, ++n)
    prom::WriteValue(static_cast<uint16_t>(n), static_cast<uint8_t>(bytes[i]));
  return n - first;
}

// A completed import names the image after the file; FileExtension and SavedName stay.
void NameAfterImport(std::string_view path) {
  base::currentFile().CurrentName = platform::DosUpper(NamePart(path));
  base::UpdateFileId();
}

// Bytes of a file beyond the n cells that were stored, from its size.
uint64_t BytesLeftOut(std::string_view path, uint32_t n) {
  platform::DirEntry info;
  const bool sized = platform::GetFileInfo(path, info) == kIoOk;
  return sized && static_cast<uint64_t>(info.size) > n ? static_cast<uint64_t>(info.size) - n : 0;
}

BinaryWrite WriteBinaryFile(std::string_view path) {
  const prom::State& p = prom::state();
  if (p.CellWidth != 2) return {.noExport = true};
  const uint32_t count = static_cast<uint32_t>(p.PromEnd) + 1;
  // The cells are the bytes when the image holds them all; else they are read one by one.
  std::string copied;
  const auto held = prom::HeldValues(0, count);
  const std::string_view bytes = held ? *held : std::string_view(copied = prom::CellValues(0, count));
  platform::File out;
  IoCode code = platform::OpenFile(out, path, platform::Mode::Replace);
  if (code == kIoOk) {
    code = platform::WriteBytes(out, bytes);
    if (code == kIoOk)
      code = platform::CloseFile(out);
    else
      platform::AbortFile(out);
  }
  return {.io = code};
}

IoCode ReadBinaryFile(std::string_view path, uint32_t& stored, uint64_t& leftOut) {
  stored = 0;
  leftOut = 0;
  platform::File in;
  if (const IoCode code = platform::OpenFile(in, path, platform::Mode::Read); code != kIoOk) return code;
  exportState().BinaryImportPath = path;
  base::ClearFileInfo();
  const uint32_t cells = static_cast<uint32_t>(prom::state().PromEnd) + 1;
  std::string buf(kImportBlock, '\0');
  for (;;) {
    std::size_t got = 0;
    if (const IoCode code = platform::ReadBytes(in, buf.data(), buf.size(), got); code != kIoOk) {
      platform::AbortFile(in);  // the cells written so far stay
      return code;
    }
    stored += StoreBinary(stored, std::string_view(buf.data(), got));
    if (got < buf.size() || stored >= cells) break;
  }
  leftOut = BytesLeftOut(path, stored);
  const IoCode code = platform::CloseFile(in);
  if (code == kIoOk) NameAfterImport(path);
  return code;
}

}  // namespace codec
