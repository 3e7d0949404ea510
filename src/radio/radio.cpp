#include "radio/radio.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/currentfile.h"
#include "base/modules.h"
#include "base/settings.h"
#include "prom/prom.h"
#include "base/format.h"

namespace core {

namespace {

const RadioType& CurrentType() {
  const RadioState& r = radio();
  const uint8_t row = r.CurrentRadioType >= 1 && r.CurrentRadioType <= kNoRadioType ? r.CurrentRadioType
                                                                                      : kNoRadioType;
  return r.RadioTypeTable[row];
}

// Whether READ_DEC(first, digits) stays inside the image. Images of another layout (a 256-cell
// PROM, say) lack the radio cells; reading them would stop the program with an address report.
bool Holds(uint16_t first, int digits) {
  const prom::State& p = prom::state();
  const auto cells = static_cast<uint32_t>(digits / p.CellWidth);
  return p.ImageExists && uint32_t{first} + cells - 1 <= p.PromEnd;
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

RadioState& radio() {
  static RadioState r;
  return r;
}

uint16_t ChannelAddress(int channel, Direction direction) {
  const uint16_t base = radio().CurrentBank == 1 ? kBankBase[1] : kBankBase[0];
  return static_cast<uint16_t>(base + 16 * (channel - 1) + (direction == TX ? 8 : 0));
}

void InitRadioTypes() {
  RadioState& r = radio();
  auto& set = setup::settings();
  prom::State& p = prom::state();
  setup::state().ProgramName = "R40";
  files::state().FileExtension = "R40";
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
  RadioState& r = radio();
  r.CurrentRadioType = kNoRadioType;
  r.DefaultSpacing = kNoSpacing;
  if (Holds(kRadioTypeCell, 2)) {
    const uint16_t type = prom::HTOD("00" + prom::READ_DEC(kRadioTypeCell, 2));
    if (type >= 1 && type <= 10) r.CurrentRadioType = static_cast<uint8_t>(type);
  }
  if (Holds(kDefaultSpacingCell, 2)) {
    const uint16_t spacing = prom::HTOD("00" + prom::READ_DEC(kDefaultSpacingCell, 2));
    if (spacing >= 1 && spacing <= 5) {
      r.DefaultSpacing = static_cast<uint8_t>(spacing);
      return;
    }
  }
  // No default in its cell: take the first channel of the bank that has a known spacing.
  for (int channel = 1; channel <= kChannelsPerBank; ++channel) {
    if (!Holds(static_cast<uint16_t>(ChannelAddress(channel, RX) + 5), 6)) return;
    const uint8_t code = ChannelSpacingCode(channel, RX);
    if (code >= 1 && code <= 5) {
      r.DefaultSpacing = code;
      return;
    }
  }
}

uint8_t ChannelSpacingCode(int channel, Direction direction) {
  const std::string text = prom::READ_DEC(static_cast<uint16_t>(ChannelAddress(channel, direction) + 5), 6);
  for (uint8_t code = 1; code <= 5; ++code)
    if (text == kSpacingTable[code].CodeText) return code;
  return kNoSpacing;
}

bool InBand(double frequency) {
  const RadioType& t = CurrentType();
  return t.BandLow <= frequency && frequency <= t.BandHigh;
}

bool HasTypeCell() { return Holds(kRadioTypeCell, 2); }

void SetRadioType(uint8_t row) {
  RadioState& r = radio();
  if (row >= 1 && row <= 10) {
    r.CurrentRadioType = row;
    prom::WRITE_DEC(kRadioTypeCell, base::Hex2(row), 2);
  } else if (row == kNoRadioType) {
    r.CurrentRadioType = kNoRadioType;
    prom::WRITE_DEC(kRadioTypeCell, "FF", 2);
  }
}

double Decode(int channel, Direction direction) {
  const double spacing = kSpacingTable[ChannelSpacingCode(channel, direction)].Spacing;
  std::string text = prom::READ_DEC(ChannelAddress(channel, direction), 16);
  // A read cut short at the address limit counts as erased.
  text.resize(16, 'F');
  const uint16_t n = prom::HTOD(std::string{'0', text[9], text[7], text[5]});
  const uint16_t a = prom::HTOD(std::string{'0', '0', text[3], text[1]});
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
  const std::string n4 = base::Hex4(static_cast<uint16_t>(n & 0xFFFF));
  const std::string a4 = base::Hex4(static_cast<uint16_t>(a & 0xFFFF));
  const std::string record = std::string{'0', a4[3], '0', a4[2], '0', n4[3], '0', n4[2], '0', n4[1]} +
                             std::string(kSpacingTable[code].CodeText);
  prom::WRITE_DEC(ChannelAddress(channel, direction), record, 16);
}

}  // namespace core
