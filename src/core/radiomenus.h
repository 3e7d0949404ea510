// The pick lists of the radio type and the channel spacing.
#pragma once
#include <cstdint>
#include <optional>

namespace core {

// The radio type is written to its cell at once; a PROM without the type cell gets a note.
void SelectRadioType();
// The spacing code chosen with Enter (current for the line without a spacing); nothing after Esc.
std::optional<uint8_t> SelectSpacing(uint8_t current);

}  // namespace core
