// The channel editor: the "Kodning" menu, the channel list and the channel window.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "radio/radio.h"

namespace core {

struct KodningState {
  radio::Direction ListDirection = radio::TX;
  uint8_t MenuChoice = 5;
};

KodningState& kodning();

void KodningMenu();
void ChannelList(radio::Direction direction);
// Draws the grid of the current bank; the cursor is left at column, row.
void DrawChannelList(radio::Direction direction, int column, int row);
void ChannelWindow(int channel);
void EditFrequency(int channel, uint8_t code, radio::Direction direction);

// The text typed into the frequency entry in whole hertz, read exactly, with the decimal point put
// where the band's first digit says; nullopt when the first character names no band, 0 when the
// text is not a number.
std::optional<int64_t> ParseFrequencyEntry(std::string_view text);

}  // namespace core
