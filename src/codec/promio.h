// PROM files and binary files read into and written from the program's image, without windows:
// what the load, save and import screens share with a batch run. Nothing is asked or shown and
// Esc is not read; a result is kIoOk or the code of the file error table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec.h"
#include "platform/files.h"
#include "platform/text.h"

namespace codec {

// A load reads the file in pieces of this size; the decoder keeps what a line needs across pieces.
inline constexpr std::size_t kReadPiece = 16 * 1024;
// A save hands its lines to the file layer in pieces of about this size.
inline constexpr std::size_t kWritePiece = 8 * 1024;

struct ExportState {
  platform::CutText<3> SRecordExtension = "MOT";
  platform::CutText<3> BinaryExtension = "BIN";
  platform::CutText<3> PlanExtension = "CSV";
  platform::CutText<79> BinaryExportPath;
  platform::CutText<79> BinaryImportPath;
};
ExportState& exportState();

// Name part of a file name or path: no folder, no extension ("C:\P\BASE12.R40" -> "BASE12").
std::string NamePart(std::string_view path);

// ---- PROM files ----

// The image a load reads its records over, given the first piece read of the file: a
// copy of the current one, or none for a file that opens with its "#1" line and so sets the
// layout itself or is refused by it.
codec::Image StartImage(std::string_view firstPiece);
// The current file's information as a file carries it.
codec::FileInfo InfoFromState();
// Makes what a load read the image and the per-file information; the cells read are handed over
// to the image. traced: the records are written through the cell writer, so the trace shows them.
void Commit(codec::Loaded& r, std::string_view path, bool makeCurrent, bool traced);
// Commit for a load that makes the file current: the image as read counts as saved to path.
void CommitCurrent(codec::Loaded& r, std::string_view path, bool traced);

// What ReadPromFile found.
struct FileRead {
  platform::IoCode io = platform::kIoOk;  // the file error table's code when it could not be read
  // Else the file as decoded: refusal, skipped records, layout, information. The cells of a file
  // that was taken are the image's now.
  codec::Loaded loaded;
};
// Reads a PROM file over the current image as the load screen does. A file that was read and
// not refused becomes the image and the current file as a load that makes it current makes
// them; anything else changes nothing.
FileRead ReadPromFile(std::string_view path);

// Writes what the save screen writes for these arguments, from the image and the current file as
// they are: no confirmation, no revision, comment, identification block or checksum update.
// Written beside the old file, which is replaced only by a complete new one. Changes nothing in
// the program's state.
platform::IoCode WritePromFile(std::string_view path, uint16_t first, uint16_t last, bool withHeader, bool compress,
                               platform::Naming naming = platform::Naming::Dos);

// Every cell of the image as Intel HEX records of 32 bytes (a 4-bit cell as its digit's value)
// and the end record, written as WritePromFile writes.
platform::IoCode WriteIntelHexFile(std::string_view path);

// ---- binary files ----

// A byte count as upper-case hex, at least 4 digits (a full 64 K image needs 5).
std::string HexCount(uint64_t n);
// Bytes of a binary file into the cells from first on, through the cell writer (traced, Saved
// cleared). Stops at the end of the image; returns how many were stored.
uint32_t StoreBinary(uint32_t first, std::string_view bytes);
// A completed import names the image after the file; FileExtension and SavedName stay.
void NameAfterImport(std::string_view path);
// Bytes of a file beyond the n cells that were stored, from its size.
uint64_t BytesLeftOut(std::string_view path, uint32_t n);

// What WriteBinaryFile did: nothing for a 4-bit image, which has no binary export; else the
// file's code.
struct [[nodiscard]] BinaryWrite {
  bool noExport = false;
  platform::IoCode io = platform::kIoOk;
};
// The bytes of the binary export, written beside an existing file and swapped in when complete.
BinaryWrite WriteBinaryFile(std::string_view path);
// The binary import's reading: the per-file information cleared, the file's bytes in the cells
// from 0 on (stored of them; leftOut beyond the image), the image named after the file. After a
// read error the cells written so far stay.
platform::IoCode ReadBinaryFile(std::string_view path, uint32_t& stored, uint64_t& leftOut);

}  // namespace codec
