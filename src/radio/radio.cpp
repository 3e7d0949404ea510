#include "radio/radio.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/currentfile.h"
#include "base/modules.h"
#include "base/settings.h"
#include "prom/prom.h"
#include "base/format.h"

namespace radio {

namespace {

const RadioType& CurrentType() {
  const State& r = state();
  const uint8_t row = r.CurrentRadioType >= 1 && r.CurrentRadioType <= kNoRadioType ? r.CurrentRadioType
                                                                                      : kNoRadioType;
  return r.RadioTypeTable[row];
}

// Whether the cells of bytes bytes from first on lie inside the image. Images of another layout
// (a 256-cell PROM, say) lack the radio cells; reading them would stop the program with an
// address report.
bool Holds(uint16_t first, uint32_t bytes) {
  const prom::State& p = prom::state();
  return p.ImageExists && uint32_t{first} + prom::CellsOfBytes(bytes) - 1 <= p.PromEnd;
}

// One byte as the cells from address on hold it.
uint8_t ReadByte(uint16_t address) {
  uint8_t b = 0;
  (void)prom::ReadBytes(address, {&b, 1});
  return b;
}

// The bytes of a spacing code, "0C0300" as 0C 03 00.
constexpr std::array<uint8_t, 3> CodeBytes(std::string_view text) {
  const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  std::array<uint8_t, 3> b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
  return b;
}

}  // namespace

std::array<RadioType, 12> DefaultRadioTypeTable() {
  std::array<RadioType, 12> t{};
  for (int row = 1; row <= kNoRadioType; ++row) {
    const RadioTypeRow& k = kRadioTypes[row];
    t[static_cast<std::size_t>(row)] = {k.Model, k.Family, k.BandLow, k.BandHigh, k.RxSynthAbove};
  }
  return t;
}

State& state() {
  static State r;
  return r;
}

uint16_t ChannelAddress(int channel, Direction direction) {
  const uint16_t base = state().CurrentBank == 1 ? kBankBase[1] : kBankBase[0];
  return static_cast<uint16_t>(base + 16 * (channel - 1) + (direction == TX ? 8 : 0));
}

void InitRadioTypes() {
  State& r = state();
  auto& set = base::settings();
  prom::State& p = prom::state();
  base::settingsState().ProgramName = "R40";
  base::currentFile().FileExtension = "R40";
  r.PrintLanguageMask = 1;
  p.CompensationOn = true;
  set.CompressFiles = false;
  p.ChecksumTarget = prom::kChecksumTarget;
  p.CompensationAreaText = kCompensationAreaText;
  if (!r.Registered) {
    base::RegisterModule("R40", "2004-02-27");
    r.Registered = true;
  }
  set.PromType = "27C64";
  p.IdBlockAddress = kIdBlockAddress;
  prom::MAKE_PROM("1FFF", 2, "FF", true);
  r.CurrentBank = 0;
  r.RadioTypeTable = DefaultRadioTypeTable();
}

void ReadTypeAndSpacing() {
  State& r = state();
  r.CurrentRadioType = kNoRadioType;
  r.DefaultSpacing = kNoSpacing;
  if (Holds(kRadioTypeCell, 1)) {
    const uint8_t type = ReadByte(kRadioTypeCell);
    if (type >= 1 && type <= 10) r.CurrentRadioType = type;
  }
  if (Holds(kDefaultSpacingCell, 1)) {
    const uint8_t spacing = ReadByte(kDefaultSpacingCell);
    if (spacing >= 1 && spacing <= 5) {
      r.DefaultSpacing = static_cast<uint8_t>(spacing);
      return;
    }
  }
  // No default in its cell: take the first channel of the bank that has a known spacing.
  for (int channel = 1; channel <= kChannelsPerBank; ++channel) {
    if (!Holds(static_cast<uint16_t>(ChannelAddress(channel, RX) + 5), 3)) return;
    const uint8_t code = ChannelSpacingCode(channel, RX);
    if (code >= 1 && code <= 5) {
      r.DefaultSpacing = code;
      return;
    }
  }
}

uint8_t ChannelSpacingCode(int channel, Direction direction) {
  // The code's three bytes from the sixth cell of the record on (with 4-bit cells the sixth of
  // its sixteen digits).
  std::array<uint8_t, 3> bytes{};
  if (!prom::ReadBytes(static_cast<uint16_t>(ChannelAddress(channel, direction) + 5), bytes)) return kNoSpacing;
  for (uint8_t code = 1; code <= 5; ++code)
    if (bytes == CodeBytes(kSpacingTable[code].CodeText)) return code;
  return kNoSpacing;
}

bool InBand(double frequency) {
  const RadioType& t = CurrentType();
  return t.BandLow <= frequency && frequency <= t.BandHigh;
}

bool HasTypeCell() { return Holds(kRadioTypeCell, 1); }

void SetRadioType(uint8_t row) {
  State& r = state();
  if (row >= 1 && row <= 10) {
    r.CurrentRadioType = row;
    prom::WriteBytes(kRadioTypeCell, {&row, 1});
  } else if (row == kNoRadioType) {
    r.CurrentRadioType = kNoRadioType;
    const uint8_t none = 0xFF;
    prom::WriteBytes(kRadioTypeCell, {&none, 1});
  }
}

double Decode(int channel, Direction direction) {
  const double spacing = kSpacingTable[ChannelSpacingCode(channel, direction)].Spacing;
  // The record's 8 bytes 0a 0a 0n 0n 0n and the spacing code; a read cut short at the address
  // limit counts as erased from there on.
  std::array<uint8_t, 8> b;
  b.fill(0xFF);
  (void)prom::ReadBytes(ChannelAddress(channel, direction), b);
  const auto n = static_cast<uint16_t>((b[4] & 15) << 8 | (b[3] & 15) << 4 | (b[2] & 15));
  const auto a = static_cast<uint16_t>((b[1] & 15) << 4 | (b[0] & 15));
  // 64 × N needs 18 bits.
  double f = (64.0 * n * spacing + a * spacing) / 1000;
  if (direction == RX) f = CurrentType().RxSynthAbove == 1 ? f - kReceiverOffset : f + kReceiverOffset;
  return f;
}

int64_t ToHertz(double mhz) {
  if (!std::isfinite(mhz)) return 0;
  return std::llround(std::clamp(mhz, -1e9, 1e9) * 1e6);
}

int64_t StepHertz(uint8_t code) {
  if (code < 1 || code > 5) return 0;
  return std::llround(kSpacingTable[code].Spacing * 1000);
}

void Encode(int channel, Direction direction, double frequency, uint8_t code) {
  if (!std::isfinite(frequency)) return;  // nothing to code
  EncodeHertz(channel, direction, ToHertz(frequency), code);
}

void EncodeHertz(int channel, Direction direction, int64_t hertz, uint8_t code) {
  const int64_t step = StepHertz(code);
  if (step == 0) return;  // nothing to code with
  // Out-of-range frequencies are the band check's business; keep the arithmetic defined.
  int64_t f = std::clamp<int64_t>(hertz, -1'000'000'000'000'000, 1'000'000'000'000'000);
  if (direction == RX) f = CurrentType().RxSynthAbove == 1 ? f + kReceiverOffsetHz : f - kReceiverOffsetHz;
  const int64_t n = f / (64 * step);  // toward zero
  const int64_t rest = f - 64 * n * step;
  const int64_t steps = (2 * (rest < 0 ? -rest : rest) + step) / (2 * step);
  const int64_t a = rest < 0 ? -steps : steps;
  // 0a 0a 0n 0n 0n, lowest digit first, then the spacing code.
  const std::array<uint8_t, 3> spacing = CodeBytes(kSpacingTable[code].CodeText);
  const std::array<uint8_t, 8> record = {static_cast<uint8_t>(a & 15),        static_cast<uint8_t>(a >> 4 & 15),
                                         static_cast<uint8_t>(n & 15),        static_cast<uint8_t>(n >> 4 & 15),
                                         static_cast<uint8_t>(n >> 8 & 15),   spacing[0],
                                         spacing[1],                          spacing[2]};
  prom::WriteBytes(ChannelAddress(channel, direction), record);
}

}  // namespace radio
