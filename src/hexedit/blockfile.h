// Block files of the hex editor: a run of cells written as S1 records, and a PROM, S-record,
// Intel, Tektronix or MOS file read into the image. Neither touches the current file's name,
// revisions or comments, and neither counts as a save of the image.
#pragma once
#include <cstdint>
#include <string_view>

namespace hexedit {

// Writes cells first..last (first <= last, inside the image) as S1 records and the end record.
// Asks before replacing an existing file; the old file stays as it was unless the new one is
// complete. False after a refusal or a reported failure.
bool WriteBlockFile(std::string_view path, uint16_t first, uint16_t last);

// Reads the file's data records into the image, as a load reads them (codec/codec.h). A "#1"
// header gives the image the layout it names first, as a load does. The whole file is read
// before the image changes: a refused file, a read error and Esc leave it as it was. True when
// any data was read.
bool ReadBlockFile(std::string_view path);

}  // namespace hexedit
