// The print engine: destinations, printer control, page layout, printouts.
//
// A printout runs: BeginPrint; per copy NextCopy, its lines, EjectAndReset; EndPrint. Once a job
// is cancelled (PrintAbort) every output operation does nothing until the next BeginPrint, so
// the printout's loops run out quickly and EndPrint still closes the destination.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "files/filelist.h"
#include "files/picker.h"
#include "platform/files.h"
#include "platform/text.h"

namespace print {

using platform::CutText;

using enum base::Destination;
enum PrinterKind : uint8_t { kNone = 0, kEpson, kHpLaser };

// The control entries of each printer type.
enum Control : int {
  kFormFeed,
  kLineEnd,
  kBoldOn,
  kBoldOff,
  kLargeOn,
  kLargeOff,
  kPitch12,
  kPitch10,
  kCondensedOn,
  kCondensedOff,
  kCloseSpacingOn,
  kCloseSpacingOff,
  kReset,
};
inline constexpr int kControlEntries = kReset + 1;
extern const std::array<std::array<std::string_view, kControlEntries>, 3> ControlTable;

// What print takes from the file picker; tests put their own in place.
struct Hooks {
  // One run of the picker in marking mode; its result (files::kPickNothing: the user closed it).
  std::function<int()> markFiles = [] { return files::FilePicker(true); };
  // The marked files (folder + name), in list order.
  std::function<std::vector<std::string>()> markedFiles = files::MarkedFiles;
  std::function<void()> clearMarks = files::ClearMarks;
};

struct State {
  bool PrintAbort = false;
  uint8_t LineNo = 0;
  uint8_t PageNo = 0;
  uint8_t PageTotal = 0;
  uint8_t CopyNo = 0;
  uint8_t LabelCount = 0;
  CutText<255> PrintFileName;
  CutText<3> PrintExtension = "TXT";  // proposed for printouts to a file
  bool BatchRunning = false;

  // The running job.
  platform::File Out;
  bool OutOpen = false;
  uint8_t JobDest = kNul;
  uint8_t JobType = kNone;
  bool InHeader = false;    // a page header is printing: no new page inside it
  bool NoPageBreak = false;  // label rows: a full page never starts a page header
  int ProgressTop = 0;      // screen row of the progress window's title line; 0: none shown
  int ConX = 1, ConY = 1;   // where the screen preview writes next
  // When set, a job to FILE writes here instead of a file named in the dialog (a batch run's
  // standard output); it returns the code of the write, kIoOk when it went through.
  std::function<platform::IoCode(std::string_view bytes)> FileSink;

  Hooks hooks;
};

State& state();

// ---- engine ----

// Escape notation: "\027E" is ESC followed by "E". Trimmed, cut to 40 bytes.
std::string DecodeEscapes(std::string_view text);
// n (at most 80) separator characters of the character set setting.
std::string SeparatorLine(int n);
// Control entry of the running job's printer type; nothing on the screen preview.
std::string_view ControlEntry(Control entry);

void BeginPrint();
// One counted line with the left margin; text cut to 80. A full page first gets a page header.
void PrintLine(std::string_view text);
// A counted line of control entry `entry`, the text and the entry after it.
void PrintFramed(Control entry, std::string_view text);
// Text or control codes (cut to 80) without margin, line end or counting.
void PrintRaw(std::string_view text);
void PrintBlankLines(int n);
void FormFeed();
// FormFeed, then LineNo, PageNo and LabelCount back to 0.
void EjectAndReset();
void NextCopy();
void PageHeader();
void EndPrint();
// After every output, given its code: a failure or Esc asks the user to continue (Enter) or
// cancel (Esc).
void CheckPrintError(platform::IoCode output);
void PrintProgressWindow();
// Closes a printer port or printer command that is no print job's (the trace output). A close
// that has to wait for the command shows a progress window with the destination and Esc; Esc
// ends the wait at once, the command ended with its group, and other keys are dropped. The
// screen is as it was afterwards. The code is CloseDevice's.
platform::IoCode CloseWithWait(platform::File& out, uint8_t dest);
// Runs a dialog in the middle of a job (the hex dump's limits): the progress window, or the
// screen preview with its font and output window, is as it was afterwards.
void JobDialog(const std::function<void()>& dialog);

// Pick list "Destination" of the eight destination names at (column, row), the current value
// preselected; Enter replaces destination with the chosen index, Esc leaves it.
void PickDestination(int column, int row, uint8_t& destination);

// ---- printouts ----

// Blocks A, B, C and D of the six lines of one label row (B is printed twice).
std::array<std::array<std::string, 4>, 6> LabelBlocks();
// The short comment of the labels: FileComment up to its first comma (from the second
// character on), cut to 22.
std::string ShortComment(std::string_view comment);
// Copies label rows; in a batch into the batch's job, else in a job of its own.
void PrintLabel(bool inBatch);
// Hex dump of HexPrintStart..HexPrintEnd into the running job.
void PrintHexDump();
// The PROM-info box at the foot of the current page, when there is room and it is switched on.
void PromInfoBox();
// A page header when n more lines do not fit or the page has not begun.
void EnsureRoom(int n);

// Up to 34 rows of the channel table, three channels side by side; empty rows left out.
std::vector<std::string> ChannelTableRows();
// One copy of the channel plan into the running job.
void ChannelPlanBody();
// The channel plan with its page count and Copies copies on the current destination.
void PrintChannelPlan();
// Every file marked in the picker: a channel plan each, or labels into one job.
void PrintBatch(bool labels);

// ---- menus ----

// Result codes of PrintMenu (and BatchMenu), acted on by the main menu.
enum MenuResult : int { kPrintNothing = 0, kPrintPlan = 1, kPrintBatchPlain = 2, kPrintBatchLabels = 3 };
int PrintMenu();
int BatchMenu();
void PrintSettingsMenu();

}  // namespace print
