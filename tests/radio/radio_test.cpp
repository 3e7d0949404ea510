#include "base/modules.h"
#include "radio/radio.h"

#include <cmath>
#include <iomanip>
#include <string>
#include <utility>

#include "base/settings.h"
#include "base/current.h"
#include "prom/prom.h"
#include "support/harness.h"

namespace {

using radio::Direction;
using radio::RX;
using radio::TX;
using prom::READ_DEC;
using prom::WRITE_DEC;

class RadioTest : public testing_support::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    radio::InitRadioTypes();
    prom::state().Saved = true;
  }
  // Both halves of a channel record in bank b.
  void setChannel(int bank, int channel, const std::string& rx, const std::string& tx) {
    const auto at = static_cast<uint16_t>(radio::kBankBase[bank] + 16 * (channel - 1));
    WRITE_DEC(at, rx + tx, 32);
  }
};

TEST_F(RadioTest, StartUpLayout) {
  const prom::State& p = prom::state();
  EXPECT_EQ(p.PromEnd, 0x1FFF);
  EXPECT_EQ(p.CellWidth, 2);
  EXPECT_EQ(p.ErasedText.str(), "FF");
  EXPECT_EQ(READ_DEC(0, 72), std::string(72, 'F'));
  EXPECT_EQ(READ_DEC(0x1FDC, 72), std::string(72, 'F'));
  EXPECT_EQ(p.ChecksumTarget, prom::kChecksumTarget);
  EXPECT_EQ(p.CompensationAreaText.str(), "1E00");
  EXPECT_EQ(p.IdBlockAddress, 0x1F00);
  EXPECT_TRUE(p.CompensationOn);
  EXPECT_EQ(base::settings().PromType.str(), "27C64");
  EXPECT_FALSE(base::settings().CompressFiles);
  EXPECT_EQ(base::settingsState().ProgramName.str(), "R40");
  EXPECT_EQ(base::currentFile().FileExtension.str(), "R40");
  EXPECT_EQ(radio::state().CurrentBank, 0);
  EXPECT_EQ(radio::state().PrintLanguageMask, 1);

  // A second run (new image) wipes the image again but registers the module only once.
  WRITE_DEC(0x10, "00", 2);
  radio::state().CurrentBank = 1;
  radio::state().CurrentRadioType = 4;
  radio::InitRadioTypes();
  EXPECT_EQ(READ_DEC(0x10, 2), "FF");
  EXPECT_EQ(radio::state().CurrentBank, 0);
  EXPECT_EQ(radio::state().CurrentRadioType, 4);  // left to ReadTypeAndSpacing
  EXPECT_EQ(base::modules().Count, 1);
  EXPECT_EQ(base::modules().Registry[0].str(), "R40:      2004-02-27");
}

TEST_F(RadioTest, RadioTypeTableRows) {
  const struct {
    const char *model, *family;
    double low, high;
    int above;
  } rows[12] = {
      {},
      {"VR412-08A", "R42", 66, 80, 1},   {"VR412-08B", "R42", 70, 88, 1},
      {"VR412-15A", "R44", 136, 150, 0}, {"VR412-15B", "R44", 144, 174, 0},
      {"VR412-40A", "R45", 335, 370, 0}, {"VR412-40B", "R45", 360, 400, 0},
      {"VR412-40C", "R45", 400, 440, 0}, {"VR412-40D", "R45", 440, 480, 0},
      {"VR412-40E", "R45", 470, 512, 0}, {"VR412-40F", "R45", 480, 520, 0},
      {"---------", "R40", 0, 0, 0},
  };
  for (int row = 1; row <= 11; ++row) {
    SCOPED_TRACE(row);
    const radio::RadioType& t = radio::state().RadioTypeTable[static_cast<std::size_t>(row)];
    EXPECT_EQ(t.Model.str(), rows[row].model);
    EXPECT_EQ(t.Family.str(), rows[row].family);
    EXPECT_EQ(t.BandLow, rows[row].low);
    EXPECT_EQ(t.BandHigh, rows[row].high);
    EXPECT_EQ(t.RxSynthAbove, rows[row].above);
  }
  // Each code's low digits, least significant first, are 1500 / spacing.
  for (int code = 1; code <= 5; ++code) {
    const std::string_view c = radio::kSpacingTable[code].CodeText;
    const int value = prom::HTOD(std::string{c[5], c[3], c[1]});
    EXPECT_EQ(value * radio::kSpacingTable[code].Spacing, 1500.0) << code;
  }
  EXPECT_EQ(radio::kSpacingTable[6].CodeText, "FFFFFF");
}

TEST_F(RadioTest, ReadTypeAndSpacingFromTheImage) {
  const std::string erased(16, 'F');
  const struct {
    const char* name;
    const char* typeCell;
    const char* spacingCell;
    int bank;
    int channel;  // channel whose RX record ends in rxCode (0: none)
    const char* rxCode;
    int type, spacing;
  } cases[] = {
      {"fresh image", "FF", "FF", 0, 0, "", 11, 6},
      {"type 0B", "0B", "FF", 0, 0, "", 11, 6},
      {"type 00", "00", "FF", 0, 0, "", 11, 6},
      {"type 0A, spacing 05", "0A", "05", 0, 0, "", 10, 5},
      {"type 04, spacing 06", "04", "06", 0, 0, "", 4, 6},
      {"spacing from channel 1", "01", "FF", 0, 1, "080700", 1, 3},
      {"spacing from channel 99", "FF", "00", 0, 99, "0C0201", 11, 5},
      {"unknown channel code", "FF", "FF", 0, 1, "080701", 11, 6},
      {"bank 1 scanned in bank 1", "FF", "FF", 1, 2, "040600", 11, 2},
      {"cell wins over channels", "FF", "01", 0, 1, "080700", 11, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    radio::InitRadioTypes();
    radio::state().CurrentBank = static_cast<uint8_t>(c.bank);
    WRITE_DEC(radio::kRadioTypeCell, c.typeCell, 2);
    WRITE_DEC(radio::kDefaultSpacingCell, c.spacingCell, 2);
    if (c.channel) setChannel(c.bank, c.channel, "0102060B00" + std::string(c.rxCode), erased);
    // A TX half with a known code in the other bank is never looked at.
    setChannel(1 - c.bank, 1, erased, "0102060B00080700");
    radio::ReadTypeAndSpacing();
    EXPECT_EQ(radio::state().CurrentRadioType, c.type);
    EXPECT_EQ(radio::state().DefaultSpacing, c.spacing);
  }
}

TEST_F(RadioTest, ImagesWithoutTheRadioCellsReadAsUnset) {
  for (const char* end : {"00FF", "07FF", "0800"}) {
    SCOPED_TRACE(end);
    prom::MAKE_PROM(end, 2, "FF", true);
    if (prom::state().PromEnd >= radio::kRadioTypeCell) WRITE_DEC(radio::kRadioTypeCell, "03", 2);
    radio::state().CurrentRadioType = 4;
    radio::state().DefaultSpacing = 2;
    // No address report: the run would stop for want of keys.
    EXPECT_FALSE(run([] { radio::ReadTypeAndSpacing(); }));
    EXPECT_EQ(radio::state().CurrentRadioType, prom::state().PromEnd >= radio::kRadioTypeCell ? 3 : 11);
    EXPECT_EQ(radio::state().DefaultSpacing, 6);
  }
}

TEST_F(RadioTest, ChannelSpacingCodePerHalf) {
  setChannel(0, 7, "0102060B00FFFFFF", "0102060B000C0201");
  EXPECT_EQ(radio::ChannelSpacingCode(7, TX), 5);
  EXPECT_EQ(radio::ChannelSpacingCode(7, RX), 6);
  radio::state().CurrentBank = 1;
  EXPECT_EQ(radio::ChannelSpacingCode(7, TX), 6);
}

TEST_F(RadioTest, InBandIncludesBothEnds) {
  const struct {
    int type;
    double f;
    bool in;
  } cases[] = {
      {1, 66.0, true},  {1, 80.0, true},   {1, 80.0001, false}, {1, 65.9999, false},
      {4, 146.0125, true}, {10, 520.0, true}, {11, 0.0, true},   {11, 0.0001, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f);
    radio::state().CurrentRadioType = static_cast<uint8_t>(c.type);
    EXPECT_EQ(radio::InBand(c.f), c.in);
  }
}

// Frequency coding: the records digit for digit, where they go, and what they decode to.
TEST_F(RadioTest, EncodeAndDecodeWorkedExamples) {
  const struct {
    const char* name;
    int type, bank, channel;
    Direction direction;
    double f;
    uint8_t code;
    uint16_t address;
    const char* record;
    double decoded;
  } cases[] = {
      {"row 4 TX", 4, 0, 5, TX, 146.0125, 3, 0x0048, "0102060B00080700", 146.0125},
      {"row 4 RX", 4, 0, 5, RX, 146.0125, 3, 0x0040, "01020B0900080700", 146.0125},
      {"row 1 TX", 1, 0, 1, TX, 70.025, 1, 0x0008, "01030B02000C0300", 70.025},
      {"row 1 RX", 1, 0, 1, RX, 70.025, 1, 0x0000, "01010903000C0300", 70.025},
      {"half step rounds up", 4, 0, 5, TX, 146.01875, 3, 0x0048, "0202060B00080700", 146.025},
      {"64 x N beyond 16 bits", 8, 0, 99, TX, 440.0, 5, 0x0628, "00000F05050C0201", 440.0},
      {"bank 1", 4, 1, 5, TX, 146.0125, 3, 0x0848, "0102060B00080700", 146.0125},
      {"bank 1 RX, last channel", 4, 1, 99, RX, 146.0125, 3, 0x0E20, "01020B0900080700", 146.0125},
      {"rest of 64 steps", 4, 0, 2, TX, 146.39999, 3, 0x0018, "0004060B00080700", 146.4},
      // Both fell a step short in binary arithmetic: the half step went down, and 64 × 56 steps
      // came out as N 55 with A 64.
      {"half step at 25 kHz", 4, 0, 5, TX, 146.0125, 1, 0x0048, "01010B05000C0300", 146.025},
      {"64 x N steps exactly", 1, 0, 1, RX, 68.0, 1, 0x0000, "00000803000C0300", 68.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    radio::InitRadioTypes();
    radio::state().CurrentRadioType = static_cast<uint8_t>(c.type);
    radio::state().CurrentBank = static_cast<uint8_t>(c.bank);
    EXPECT_EQ(radio::ChannelAddress(c.channel, c.direction), c.address);
    radio::Encode(c.channel, c.direction, c.f, c.code);
    EXPECT_EQ(READ_DEC(c.address, 16), c.record);
    // Nothing else was written: the record's neighbours are still erased.
    if (c.address >= 2) {
      EXPECT_EQ(READ_DEC(static_cast<uint16_t>(c.address - 2), 2), "FF");
    }
    EXPECT_EQ(READ_DEC(static_cast<uint16_t>(c.address + 8), 2), "FF");
    EXPECT_NEAR(radio::Decode(c.channel, c.direction), c.decoded, 1e-9);
    EXPECT_FALSE(prom::state().Saved);
  }
}

TEST_F(RadioTest, DecodeOfAnErasedRecord) {
  const struct {
    int type;
    Direction direction;
    double f;
  } cases[] = {{4, TX, 0.0}, {4, RX, 21.6}, {1, RX, -21.6}, {11, RX, 21.6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    radio::state().CurrentRadioType = static_cast<uint8_t>(c.type);
    EXPECT_EQ(radio::ChannelSpacingCode(3, c.direction), radio::kNoSpacing);
    EXPECT_NEAR(radio::Decode(3, c.direction), c.f, 1e-12);
  }
}

// N and A as the record's cells hold them.
std::pair<int, int> Counts(int channel, Direction d) {
  const std::string t = READ_DEC(radio::ChannelAddress(channel, d), 16);
  return {prom::HTOD(std::string{'0', t[9], t[7], t[5]}), prom::HTOD(std::string{'0', '0', t[3], t[1]})};
}

TEST_F(RadioTest, EveryFrequencyCodesToItsNearestStep) {
  // Every band at every spacing, both directions. Every step where N turns over (64 × N), where
  // binary arithmetic lands a step short: on it and half a step either side (halves go up). A
  // sample of all steps: the same, and a hertz either side of the upper half.
  constexpr int64_t kOffset = 21'600'000;
  for (int type = 1; type <= 10; ++type) {
    radio::state().CurrentRadioType = static_cast<uint8_t>(type);
    const radio::RadioType& t = radio::state().RadioTypeTable[static_cast<std::size_t>(type)];
    const int64_t low = std::llround(t.BandLow * 1e6), high = std::llround(t.BandHigh * 1e6);
    for (uint8_t code = 1; code <= 5; ++code) {
      const int64_t step = std::llround(radio::kSpacingTable[code].Spacing * 1000);
      ASSERT_EQ(kOffset % step, 0) << "the receiver offset is a whole number of steps";
      for (Direction d : {TX, RX}) {
        const int64_t shift = d == TX ? 0 : (t.RxSynthAbove == 1 ? kOffset : -kOffset) / step;
        for (int64_t k = (low + step - 1) / step; k * step <= high; ++k) {
          const bool turn = (k + shift) % 64 == 0, sample = k % 211 == 0;
          if (!turn && !sample) continue;
          const struct {
            int64_t off, steps;  // hertz above step k, the step it must code to
          } probes[] = {{0, k}, {step / 2, k + 1}, {-step / 2, k}, {step / 2 - 1, k}, {step / 2 + 1, k + 1}};
          for (int i = 0; i < (sample ? 5 : 3); ++i) {
            const auto& p = probes[i];
            const double f = static_cast<double>(k * step + p.off) / 1e6;
            radio::Encode(1, d, f, code);
            const auto [n, a] = Counts(1, d);
            const int64_t decoded = std::llround(radio::Decode(1, d) * 1e6);
            if (64 * n + a != p.steps + shift || a > (p.off == 0 ? 63 : 64) ||
                decoded != p.steps * step) {
              ADD_FAILURE() << "type " << type << " code " << int(code) << " dir " << int(d) << " f "
                            << std::setprecision(12) << f << ": N " << n << " A " << a << ", decoded "
                            << decoded << " Hz, record " << READ_DEC(radio::ChannelAddress(1, d), 16);
              return;
            }
          }
        }
      }
    }
  }
}

}  // namespace
