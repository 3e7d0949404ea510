// Radio types, channel spacings and the channel layout of the PROM; the frequency coding of a
// channel record.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace radio {

struct RadioType {
  platform::CutText<9> Model;
  platform::CutText<3> Family;
  double BandLow = 0;   // MHz
  double BandHigh = 0;  // MHz
  uint8_t RxSynthAbove = 0;  // 1: the receiver synthesizer runs ReceiverOffset above RX
};

struct SpacingEntry {
  std::string_view CodeText;  // three bytes as the equipment reads them
  double Spacing;             // kHz
};

constexpr uint8_t kNoRadioType = 11;
constexpr uint8_t kNoSpacing = 6;

struct RadioTypeRow {
  std::string_view Model, Family;
  double BandLow, BandHigh;
  uint8_t RxSynthAbove;
};

// Rows 1..11 (row 0 unused); row 11: no radio type set, its band accepts only 0.
inline constexpr RadioTypeRow kRadioTypes[12] = {
    {"", "", 0, 0, 0},
    {"VR412-08A", "R42", 66, 80, 1},    {"VR412-08B", "R42", 70, 88, 1},
    {"VR412-15A", "R44", 136, 150, 0},  {"VR412-15B", "R44", 144, 174, 0},
    {"VR412-40A", "R45", 335, 370, 0},  {"VR412-40B", "R45", 360, 400, 0},
    {"VR412-40C", "R45", 400, 440, 0},  {"VR412-40D", "R45", 440, 480, 0},
    {"VR412-40E", "R45", 470, 512, 0},  {"VR412-40F", "R45", 480, 520, 0},
    {"---------", "R40", 0, 0, 0},
};

// Entries 1..6 by SpacingCode (entry 0 unused); the code's low digits are 1500 / spacing.
inline constexpr SpacingEntry kSpacingTable[7] = {
    {"", 0.0},          {"0C0300", 25.0}, {"040600", 15.0}, {"080700", 12.5},
    {"060900", 10.0},   {"0C0201", 5.0},  {"FFFFFF", 0.0},
};

inline constexpr uint16_t kBankBase[2] = {0x0000, 0x0800};
inline constexpr uint16_t kRadioTypeCell = 0x07FF;
inline constexpr uint16_t kDefaultSpacingCell = 0x07FE;
inline constexpr double kReceiverOffset = 21.6;  // MHz
inline constexpr int64_t kReceiverOffsetHz = 21'600'000;
inline constexpr uint16_t kIdBlockAddress = 0x1F00;
inline constexpr std::string_view kCompensationAreaText = "1E00";
inline constexpr std::string_view kBankLabels[2] = {"01 - 99", "101 - 199"};
inline constexpr int kChannelsPerBank = 99;

enum Direction : uint8_t { RX = 0, TX = 1 };

// The table as InitRadioTypes fills it.
std::array<RadioType, 12> DefaultRadioTypeTable();

struct State {
  std::array<RadioType, 12> RadioTypeTable = DefaultRadioTypeTable();  // rows 1..11
  uint8_t CurrentRadioType = kNoRadioType;
  uint8_t DefaultSpacing = kNoSpacing;
  uint8_t CurrentBank = 0;
  uint8_t PrintLanguageMask = 1;  // bit k: printout language k offered
  bool Registered = false;        // the module's registry line has been added
};

State& state();

// First cell of a channel's record (channel 1..99) in the current bank.
uint16_t ChannelAddress(int channel, Direction direction);

// Start-up and new-image layout: the 8 KB image of 8-bit cells, all FF, and the tables.
void InitRadioTypes();
// CurrentRadioType and DefaultSpacing from the image's own cells.
void ReadTypeAndSpacing();
uint8_t ChannelSpacingCode(int channel, Direction direction);
bool InBand(double frequency);
// True when the image reaches the radio type cell; a smaller PROM (a header said so) has none.
bool HasTypeCell();
// Row 1..10 or kNoRadioType becomes the current type and is written to its cell; any other
// row changes nothing.
void SetRadioType(uint8_t row);

// The frequency in MHz of a channel record (RX: the receive frequency, not the synthesizer's).
double Decode(int channel, Direction direction);
// Codes the frequency (MHz) with the spacing of code (1..5) and writes the channel record. The
// frequency is first rounded to whole hertz, where every step, half step and offset lies.
void Encode(int channel, Direction direction, double frequency, uint8_t code);
// The same in exact arithmetic: N the whole part of the synthesizer count over 64 steps, A the
// rest rounded to the nearest step, halves away from zero.
void EncodeHertz(int channel, Direction direction, int64_t hertz, uint8_t code);
// MHz to the nearest whole hertz (values beyond any band are clamped).
int64_t ToHertz(double mhz);
// One step of the spacing of code (1..5) in hertz; 0 for code 6.
int64_t StepHertz(uint8_t code);

}  // namespace radio
