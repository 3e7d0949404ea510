// The PROM image: the cell store with its hex-text access, address limits, copy and fill, the
// identification block, the checksum and its compensation, and S1 record bodies.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace prom {

using platform::CutText;

// The 16-bit sum that the compensation area brings every PROM to.
inline constexpr uint16_t kChecksumTarget = 0x5A5A;

// Cells as the record writers read them: a 4-bit cell keeps its byte whole and is written as
// "0" and its low digit.
struct CellView {
  const uint8_t* data = nullptr;
  uint32_t count = 0;  // cells 0 .. count - 1
  uint8_t width = 2;   // hex digits per cell
  std::string_view erased;  // ErasedText: 1 or 2 digits
};

// A PROM image: cells 0..PromEnd, one byte each. The program's image, a file as it is read and
// the images a batch run compares are all of this type.
struct Image {
  static constexpr int kNoMemory = 8;

  CutText<4> PromEndText = "1FFF";
  uint16_t PromEnd = 0;
  uint8_t CellWidth = 2;  // hex digits per cell
  CutText<2> ErasedText = "FF";
  uint8_t ErasedByte = 0xFF;
  std::vector<uint8_t> cells;  // PromEnd + 1 of them; none when memory ran short

  // Every cell erased. end: 4 hex digits; any width but 1 means 8-bit cells; erased 1 or 2 hex
  // digits. Without the memory for the cells, it has none.
  static Image Make(std::string_view end, uint8_t width, std::string_view erased);
  // The layout of end, width and erased with count cells of fill; 0, or kNoMemory (no cells).
  // take, when it holds count cells, is taken over as they are instead (it gets the old ones).
  int Allocate(std::string_view end, uint8_t width, std::string_view erased, std::size_t count, uint8_t fill,
               std::vector<uint8_t>* take = nullptr);
  CellView view() const {
    return {cells.data(), static_cast<uint32_t>(cells.size()), CellWidth, ErasedText};
  }
};

// The program's image and what goes with it.
struct State : Image {
  uint8_t LastPage = 0;
  bool ImageExists = false;
  bool Saved = true;
  CutText<4> ChecksumText;  // empty: stale
  CutText<8> FullChecksumText;

  // Last trace line built by WRITE_DEC; the status line shows it while tracing is on.
  CutText<80> TraceLine;
  // Receives every trace line while tracing is on, whatever the destination: it writes the line
  // to a device or the trace file (destinations 1-5 and 7) and checks the output. Returning false
  // drops the cell write (the sink has told the user). Empty: the line only shows on screen.
  std::function<bool(std::string_view line)> TraceOutput;

  // Layout of the identification block and the compensation area (set by the radio set-up).
  uint16_t IdBlockAddress = 0x1F00;
  CutText<4> CompensationAreaText = "1E00";
  uint16_t ChecksumTarget = kChecksumTarget;
  bool CompensationOn = true;

  // S1 record builder.
  uint16_t RecordCursor = 0;
  uint16_t RecordLast = 0;
  uint16_t RecordCells = 32;
};

State& state();

// What the image has to tell the user, or ask. The screens implement it and the program installs
// theirs; without one nothing is shown and an error report is passed over, as Backspace passes
// over it on the screen.
class Observer {
 public:
  virtual ~Observer() = default;
  // A read or write at an address beyond the image (operation "READ", "WRITE", "WRI S-REC");
  // the error report "HEXPROM:VARNING" follows.
  virtual void AddressOutside(uint16_t address, std::string_view data, std::string_view operation);
  // The internal error report; it may end the run.
  virtual void Fatal(std::string_view module, std::string_view message, uint16_t value);
  // A fill of a range begins.
  virtual void FillBegins();
  // The sum of every cell is being computed; Done when it is.
  virtual void ChecksumBegins();
  virtual void ChecksumDone();
  // A cell write built State::TraceLine while tracing is on.
  virtual void Traced();
  // The compensation area cannot absorb the difference between the sum and its target.
  virtual void CannotCompensate(uint16_t difference, std::string_view area);
};
// Kept apart from State, so a reset of the state keeps the screens' observer.
void SetObserver(Observer* o);
Observer& observer();

// --- Cell values ---
//
// The model's own access: a cell value and an address. A value is what the cell shows: its byte
// with 8-bit cells, the low digit of its byte (0..15) with 4-bit cells. A run that leaves the
// image stops at the first address beyond it, after the address warning and the error report.

// out.size() cells from address on; false when the run left the image (the cells before the
// limit are read, the rest of out left as it was; operation "READ").
[[nodiscard]] bool ReadValues(uint16_t address, std::span<uint8_t> out);
// One cell; 0 when it lies beyond the image (after the warning).
uint8_t ReadValue(uint16_t address);
// The one write path: the values from address on, each cut to the cell width, traced as the
// same cells written through WRITE_DEC are (a line per 72 digits), Saved cleared and the sums
// forgotten. False when a trace output refused a line (that write and the rest dropped) or the
// run left the image (the cells before the limit written, operation "WRITE").
bool WriteValues(uint16_t address, std::span<const uint8_t> values);
bool WriteValue(uint16_t address, uint8_t value);
// Bytes as the cells hold them in hex, two digits a byte: a cell a byte with 8-bit cells, two
// cells (high digit first) with 4-bit cells. The layout's records, the radio cells and the
// identification block are bytes in either width. What a read cut short does not reach keeps
// the value out held.
[[nodiscard]] bool ReadBytes(uint16_t address, std::span<uint8_t> out);
bool WriteBytes(uint16_t address, std::span<const uint8_t> bytes);
// Cells the bytes take from an address: one each, or two each with 4-bit cells.
uint32_t CellsOfBytes(uint32_t bytes);
// The data bytes of one received record: written as WriteValues writes with 8-bit cells; with
// 4-bit cells each byte is stored whole in its cell, without a trace and leaving Saved as it was
// (operation "WRI S-REC" for a cell beyond the image, the other bytes still tried).
void WriteRecordBytes(uint16_t address, std::span<const uint8_t> bytes);
// The first cell of the compensation area.
uint16_t CompensationArea();

// --- Image store and cell access as hex text, for the screens ---

// A new image of cells 0..HTOD(end); fill sets every cell to the erased value. take: cells read
// for it, taken over when there are as many as the image has (true then), else left alone.
bool MAKE_PROM(std::string_view end, uint8_t width, std::string_view erased, bool fill,
               std::vector<uint8_t>* take = nullptr);
// count hex digits from address on (count / CellWidth cells); at most 72 digits.
std::string READ_DEC(uint16_t address, int count);
// The values of count cells from first on, a char each; the caller keeps the run inside the image.
std::string CellValues(uint32_t first, uint32_t count);
// The same without a copy, where the image holds them as they are (8-bit cells, all of the run
// inside the image); nothing otherwise.
std::optional<std::string_view> HeldValues(uint32_t first, uint32_t count);
// Writes count hex digits (the text, cut to 72) from address on; traces it when tracing is on.
void WRITE_DEC(uint16_t address, std::string_view text, int count);
std::string ReadAt(std::string_view base, uint16_t offset, int count);
void WriteAt(std::string_view base, uint16_t offset, std::string_view text, int count);
// Copies count cells; overlapping runs come out right. Stops at the first failed cell.
void CopyCells(uint16_t source, uint16_t destination, uint16_t count);
// Every cell from start to end (inclusive) gets value; nothing when end < start.
void FillCells(std::string_view start, std::string_view end, std::string_view value);
uint16_t HTOD(std::string_view text);
uint8_t HexDigit(char c);
// 16 cells from the address, three columns per cell: 48 characters.
std::string HexRow(std::string_view address);
// Display characters of count (1..16) cells; translate turns 7-bit letters into Swedish ones.
std::string CellChars(uint16_t address, int count, bool translate);
// toSwedish: } { | ] [ \ become å ä ö Å Ä Ö; otherwise the reverse.
std::string NationalSwap(std::string_view text, bool toSwedish);
// The "WARNING!" window, then the "HEXPROM:VARNING" report.
void AddressWarning(uint16_t address, std::string_view data, std::string_view operation);

// --- Identification block and checksum ---

// What the identification block tells of the current file.
struct IdBlockInfo {
  std::string_view CurrentName;
  uint16_t FileRevision = 1;
  std::string_view FileComment;
};

// True when the 256 cells from address lie inside the image.
bool AreaFits(uint16_t address);
// Rewrites the 256-cell block at address; only while unsaved and not tracing, and only when the
// block fits in the image (a small PROM goes without).
void WriteIdBlock(uint16_t address, const IdBlockInfo& file);
// The same for the current file (name, revision and comment of the file module).
void WriteIdBlock(uint16_t address);
void WriteTextRow(uint16_t address, std::string_view text);
// The image changed: both sums are stale until the next Checksum.
void ForgetChecksum();
// Sets FullChecksumText and ChecksumText; without force a valid cached value is kept.
void Checksum(bool force);
// Sets the compensation area so that the 16-bit sum becomes ChecksumTarget; only while unsaved.
// False when that was not possible: a difference the area cannot absorb (the user is told and
// the area is left at its top value, FF). A PROM too small to hold the area is left alone.
bool CompensateChecksum();

// --- S1 record bodies ---

void SetRecordRange(uint16_t first, uint16_t last, uint16_t cellsPerRecord);
// The body of the next record (count, address, data, checksum). lastTaken is only ever set.
void NextRecord(bool compress, std::string& body, bool& hasData, bool& lastTaken);
// Stores the data of one received record of bytes data bytes (2 * bytes hex digits), as
// WriteRecordBytes stores them.
void WriteSRecord(uint16_t address, std::string_view data, int bytes);

}  // namespace prom
