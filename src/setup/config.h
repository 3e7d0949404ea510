// The configuration file's entry lines, without files or screens: the lines written for the
// settings, and what one read line does to them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "ui/state.h"

namespace setup {

// Values are read from this column (counted from 1) on, and written cut to this length; the
// entries that may hold a host path (F:01 the autostart file, F:08 the log file name) are written
// and read whole, up to kMaxHostPath.
inline constexpr std::size_t kValueColumn = 30;
inline constexpr std::size_t kMaxValue = 80;
inline constexpr std::size_t kMaxHostPath = platform::kMaxHostPath;
// The most of a line that the reader keeps: the longest value after its columns. The rest of a
// longer line is skipped as it is read, so no line costs more memory than this.
inline constexpr std::size_t kMaxLine = kValueColumn - 1 + kMaxHostPath;

// "P:01  Print dest:           LPT1": group, number, label cut to 20 with its colon padded to
// column 29, value cut to maxValue.
std::string EntryLine(char group, int number, std::string_view label, std::string_view value,
                      std::size_t maxValue = kMaxValue);

// Every line of the own file (common false) or of the common file VELK.CFG, without line ends.
std::vector<std::string> ConfigLines(const base::Settings& s, bool common, std::string_view programName,
                                     std::string_view date);

enum class LineResult {
  Skipped,  // not an entry, or an entry that nothing reads
  Taken,
  Stop,  // an entry whose number is not a number: reading ends here
};

// Applies one line of a configuration file. Colour entries go to colours; Q entries only with
// readHistory. A value is taken as long as it was written (up to 80 characters, a host path
// entry whole), then cut to its field.
LineResult ApplyConfigLine(std::string_view line, bool readHistory, base::Settings& s,
                           ui::ColourTable& colours);

}  // namespace setup
