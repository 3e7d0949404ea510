// Export and import for programmer equipment: the image as Motorola S1 records without a header,
// and as a binary file of one byte per cell.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/promio.h"
#include "platform/files.h"
#include "platform/text.h"

namespace files {

// The "Import/Export" menu: one action per call. True when an import replaced cells of the
// image (the caller then reads the radio type back from it).
bool ImportExportMenu();
// S1 records of every cell and the trailer, written as a save without header: asks before
// replacing a file; afterwards the export is the current path and the image counts as saved.
void ExportSRecords();
// One byte per cell of an 8-bit image. The file is written beside an existing one (after the
// user agreed to replace it) and swapped in only when complete.
void ExportBinary();
// Reads a binary file into the cells from 0 on; bytes beyond the image are left out and
// counted. A 4-bit image takes the low digit of each byte. True when the file was read.
bool ImportBinary();

// The channel plan of both banks as a CSV file in the export folder, asking before replacing
// a file; neither the image nor its saved state changes.
void ExportPlan();
// A CSV plan from the import folder, checked as a whole: a plan with a bad row changes nothing
// and every bad row is listed; a good one is coded into its channels. True when cells changed.
bool ImportPlan();
// A window of lines that scrolls when they do not fit; Enter or Esc closes it.
void ListWindow(std::string_view title, const std::vector<std::string>& lines);

}  // namespace files
