// What the batch options that make PROM files need besides the program's own loader and saver:
// radio type, spacing and PROM size names on the command line, the size a binary needs, an
// Intel HEX export, and the file information of a batch save.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batch::batchplan {

// A radio type by its model name, in any case ("VR412-15B"): the row 1..10.
std::optional<uint8_t> RadioTypeByName(std::string_view name);
// A spacing in kHz as typed ("12.5", "12.50", "25"): the SpacingCode 1..5.
std::optional<uint8_t> SpacingByName(std::string_view kHz);

// A row of the PROM size table: its last address and cell width.
struct PromSize {
  std::string_view end;
  uint8_t width;
};
// "1FFF" (8-bit cells) or "07FF:4" (4-bit cells), in any case: a row of the size table.
std::optional<PromSize> SizeByName(std::string_view name);
// The names SizeByName takes, smallest first.
std::vector<std::string> SizeNames();
// 8 KB when bytes fit, else the smallest 8-bit row that holds them (the largest when none).
PromSize SizeForBytes(uint64_t bytes);

// The file information of a save to a new file: revision 1 and a file comment entry with
// today's date and the signature (comment left empty).
void StampNewFile();
// The file information of a save after a change: the next revision and a change note with
// today's date, the signature and note.
void StampChange(std::string_view note);

}  // namespace batch::batchplan
