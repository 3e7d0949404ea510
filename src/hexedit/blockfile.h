// Block files of the hex editor: a run of cells written as S1 records, and a PROM, S-record,
// Intel, Tektronix or MOS file read into the image. Neither touches the current file's name,
// revisions or comments, and neither counts as a save of the image.
#pragma once
#include <cstdint>
#include <string_view>

namespace hexedit {

// One line of a hex file taken apart; nothing is written anywhere.
struct HexLine {
  enum Kind {
    Other,   // not a data record: skipped
    Data,    // bytes for the image
    Bad,     // a data record that cannot be read
    Base,    // an Intel extended address: the base of the records after it
    Header,  // a "#1" line
  } kind = Other;
  uint16_t address = 0;
  int bytes = 0;
  std::string_view data;  // 2 * bytes hex digits, either case
  uint32_t base = 0;
  bool intel = false;  // Intel records are placed relative to the extended address base
};
HexLine ParseHexLine(std::string_view line);

// Writes cells first..last (first <= last, inside the image) as S1 records and the end record.
// Asks before replacing an existing file; the old file stays as it was unless the new one is
// complete. False after a refusal or a reported failure.
bool WriteBlockFile(std::string_view path, uint16_t first, uint16_t last);

// Reads the file's data records into the image. A "#1" header gives the image the layout it
// names first, as a load does. True when any data was read.
bool ReadBlockFile(std::string_view path);

}  // namespace hexedit
