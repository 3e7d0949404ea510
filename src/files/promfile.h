// PROM files on screen: save and load of the image with the current file's information, the
// progress window and the start file. The format itself is codec/codec.h, the reading and
// writing without windows codec/promio.h.
#pragma once
#include <cstdint>
#include <string_view>

#include "codec/codec.h"
#include "codec/promio.h"
#include "platform/files.h"

namespace files {

// Writes cells first..last as S1 records, with the header, comment and extra lines when
// withHeader is set; cells beyond the image end the records with the address warning. The file
// is written beside the old one and replaces it only when it is complete; a failed or aborted
// save has removed the new file, then reported the cause, and leaves the old file as it was.
// Success shows as Saved true, CurrentPath = path and HostName the name written. Esc in the
// comment prompt writes nothing. With Exact naming path's last name is the host name itself.
void SavePromFile(std::string_view path, uint16_t first, uint16_t last, bool withHeader, bool compress,
                  platform::Naming naming = platform::Naming::Dos);

// Reads a PROM file (or an Intel, Tektronix or MOS hex file) into the image. True when the file
// was read, held at least one data record and makeCurrent was set.
//
// The whole file is read before anything changes: a file that is refused ("Wrong file format"
// with "Bad header line" or "Contains no PROM data"), a read error and Esc leave the image, the
// per-file information, the names and the top line as they were. Records that cannot be read
// (non-hex digits, data shorter than the count says, an S1 count below 3, a line longer than
// the longest valid record, 521 characters) are skipped, and so are data bytes whose address lies beyond the image; both
// are counted and reported once at the end. A "#1" header whose end address is not 4 hex
// digits, whose erased value is not 1 or 2 hex digits or whose cell width is neither 1 nor 2
// refuses the file. Records with a wrong checksum are loaded and then told (TellWrongSums). The progress bar and the check for Esc follow the clock (every 50 ms).
bool LoadPromFile(std::string_view path, bool makeCurrent);

// After a load that was taken: records whose own checksum is wrong (loaded all the same) are
// counted in a warning that names the line of the first, for 5 seconds or until a key.
void TellWrongSums(const codec::Loaded& r);

// The progress window of a save or a load; StepProgress moves its bar to the address.
void ShowProgress(std::string_view title, std::string_view line);
void StepProgress(uint16_t address);

// The start file of the command line or the autostart setting, after the command line has been
// evaluated: nothing when startFile is empty; a missing file gives the note "Can't find " +
// name for 1 second (a pipe or a device goes to the loader, whose window says "Not a regular
// file"); otherwise the file is loaded as the current file. True when it was loaded
// (the caller then reads the radio type and spacing back from the image).
bool OpenStartFile(std::string_view startFile);

}  // namespace files
