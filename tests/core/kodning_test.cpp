// The channel editor driven by keys: list cursor, channel window, frequency entry, F2, F3, Del.
#include "core/kodning.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "radio/radio.h"
#include "prom/prom.h"
#include "support/harness.h"
#include "ui/state.h"

namespace {

using testing_support::ScreenTest;

class KodningTest : public ScreenTest {
 protected:
  // A fresh image with radio type row and default spacing code written as the PROM holds them.
  void image(int type, int spacing) {
    radio::InitRadioTypes();
    prom::WRITE_DEC(radio::kRadioTypeCell, type < 10 ? "0" + std::to_string(type) : "0A", 2);
    prom::WRITE_DEC(radio::kDefaultSpacingCell, "0" + std::to_string(spacing), 2);
    radio::ReadTypeAndSpacing();
  }
  std::string cells(uint16_t at, int digits) { return prom::READ_DEC(at, digits); }
};

TEST_F(KodningTest, EditChannelThenStepAndToggle) {
  image(4, 3);  // 144-174 MHz, 12.5 kHz
  keys("Down Down Down Down Enter");  // channel 05, its window
  keys("Enter");
  text("1460125");
  keys("Enter");                  // Frekvens TX
  keys("Down Enter Enter");       // Frekvens RX takes the TX value offered
  keys("Esc");                    // back to the list, cursor on 06
  keys("F2");                     // 06 := 05 + 12.5 kHz
  keys("F3");                     // the RX list
  keys("Esc");
  EXPECT_FALSE(run([] { core::ChannelList(radio::TX); }));

  EXPECT_NEAR(radio::Decode(5, radio::TX), 146.0125, 1e-6);
  EXPECT_NEAR(radio::Decode(5, radio::RX), 146.0125, 1e-6);
  EXPECT_NEAR(radio::Decode(6, radio::TX), 146.025, 1e-6);
  EXPECT_NEAR(radio::Decode(6, radio::RX), 146.025, 1e-6);
  EXPECT_EQ(radio::ChannelSpacingCode(6, radio::RX), 3);
  EXPECT_EQ(core::kodning().ListDirection, radio::RX);
  EXPECT_TRUE(seen(" 05 146.0125")) << dump();
  EXPECT_TRUE(seen("Mottagarfrekvenser R44 144.0 - 174.0MHz, Bank 0 "));
  EXPECT_FALSE(prom::state().Saved);
}

TEST_F(KodningTest, FrequencyEntryRule) {
  struct Case {
    int type;
    uint8_t code;
    const char* typed;
    double stored;  // 0: the channel stays empty
    const char* box;
  } cases[] = {
      {1, 3, "70025000", 70.025, nullptr},  // point after two digits, the ninth character dropped
      {3, 3, "1460125", 146.0125, nullptr},
      {3, 3, "146.0125", 146.0125, nullptr},
      {4, 1, "1460125", 146.025, nullptr},  // half a 25 kHz step, typed: rounds up
      {3, 3, "2000000", 0, nullptr},        // no band starts with 2: ignored without a word
      {3, 3, "1800000", 0, "Utanför bandet 136 - 150 MHz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    testing_support::ResetAll();
    image(c.type, 3);
    text(c.typed);
    keys("Enter");
    EXPECT_FALSE(run([&] { core::EditFrequency(7, c.code, radio::TX); }));
    if (c.stored != 0)
      EXPECT_NEAR(radio::Decode(7, radio::TX), c.stored, 1e-6);
    else
      EXPECT_EQ(cells(radio::ChannelAddress(7, radio::TX), 16), std::string(16, 'F'));
    if (c.box) {
      EXPECT_TRUE(seen("180.0000 MHz"));
      EXPECT_TRUE(seen(c.box));
    }
  }
}

TEST_F(KodningTest, FrequencyEntryReadsWholeHertz) {
  const struct {
    const char* typed;
    std::optional<int64_t> hertz;
  } cases[] = {
      {"146.0125", 146'012'500}, {"1460125", 146'012'500}, {"70.02501", 70'025'010},
      {"7", 7'000'000},          {"14", 14'000'000},       {"146.", 146'000'000},
      {"146..125", 0},           {"146.0-12", 0},          {"2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(core::ParseFrequencyEntry(c.typed), c.hertz) << c.typed;
}

TEST_F(KodningTest, EscInAFrequencyEntryLeavesTheChannelAsItWas) {
  // The entry offers the other direction's frequency when its own is not in the band; Esc must
  // not code it, nor recode the channel's own.
  const std::string erased(16, 'F');
  const struct {
    const char* name;
    std::string rx, tx;
  } channels[] = {
      {"erased", erased, erased},
      {"TX only", erased, "0102060B00080700"},
      {"RX only", "01020B0900080700", erased},
      {"both", "01020B0900080700", "0102060B00080700"},
  };
  for (const auto& c : channels) {
    SCOPED_TRACE(c.name);
    testing_support::ResetAll();
    image(4, 3);
    const uint16_t at = radio::ChannelAddress(5, radio::RX);
    prom::WRITE_DEC(at, c.rx + c.tx, 32);
    prom::state().Saved = true;
    keys("Enter Esc Down Enter Esc Esc");  // Frekvens TX, Esc; Frekvens RX, Esc; leave
    EXPECT_FALSE(run([] { core::ChannelWindow(5); }));
    EXPECT_TRUE(seen("Frekvens kanal 05"));
    EXPECT_EQ(cells(at, 32), c.rx + c.tx);
    EXPECT_TRUE(prom::state().Saved);
  }
  // A value typed and ended with Enter still codes; the other half stays.
  keys("Down Enter");
  text("1460250");
  keys("Enter Esc");
  EXPECT_FALSE(run([] { core::ChannelWindow(5); }));
  EXPECT_EQ(cells(radio::ChannelAddress(5, radio::RX), 16), "02020B0900080700");
  EXPECT_EQ(cells(radio::ChannelAddress(5, radio::TX), 16), "0102060B00080700");
  EXPECT_FALSE(prom::state().Saved);
}

TEST_F(KodningTest, F2NeedsAPreviousChannelWithASpacing) {
  image(4, 3);
  prom::state().Saved = true;
  keys("F2");        // channel 01: nothing to step from
  keys("Down F2");   // channel 03 after an empty 02: a message, nothing written
  keys("Enter Esc");
  EXPECT_FALSE(run([] { core::ChannelList(radio::TX); }));
  for (int ch : {1, 2, 3})
    EXPECT_EQ(cells(radio::ChannelAddress(ch, radio::RX), 16), std::string(16, 'F')) << ch;
  EXPECT_TRUE(seen("Kanal 2 har inget känt kanalavstånd"));
  EXPECT_TRUE(prom::state().Saved);
}

TEST_F(KodningTest, DelErasesBothRecordsInEitherBank) {
  for (int bank : {0, 1}) {
    SCOPED_TRACE(bank);
    testing_support::ResetAll();
    image(4, 3);
    radio::state().CurrentBank = static_cast<uint8_t>(bank);
    radio::Encode(1, radio::RX, 146.0, 3);
    radio::Encode(1, radio::TX, 146.0, 3);
    radio::Encode(2, radio::RX, 146.0125, 3);
    const uint16_t base = radio::kBankBase[bank];
    keys("Del Esc");
    EXPECT_FALSE(run([] { core::ChannelList(radio::RX); }));
    EXPECT_EQ(cells(base, 32), std::string(32, 'F'));
    EXPECT_NE(cells(base + 16, 2), "FF");
    EXPECT_TRUE(seen(bank == 1 ? "101" : " 01"));
    EXPECT_TRUE(seen(bank == 1 ? "102 146.0125" : " 02 146.0125"));
  }
}

TEST_F(KodningTest, CursorStepsDownTheColumnsAndF3OnRowOneGoesOn) {
  image(4, 3);
  keys("F3");  // row 1: toggles, the cursor goes on to row 2
  keys("Enter Esc Esc");
  EXPECT_FALSE(run([] { core::ChannelList(radio::TX); }));
  EXPECT_TRUE(seen("Kanal  2")) << "Enter after F3 on row 1 opens channel 2";
  EXPECT_EQ(core::kodning().ListDirection, radio::RX);

  // Leaving a channel window moves the cursor on; after row 20 to the top of the next column.
  for (int i = 0; i < 19; ++i) keys("Down");  // row 20
  keys("Enter Esc Enter Esc Esc");
  EXPECT_FALSE(run([] { core::ChannelList(radio::TX); }));
  EXPECT_TRUE(seen("Kanal 20"));
  EXPECT_TRUE(seen("Kanal 21"));
}

TEST_F(KodningTest, MissingTypeAndSpacingAreAskedFirst) {
  radio::InitRadioTypes();
  radio::ReadTypeAndSpacing();
  keys("Home Down Down Down Enter");  // radio type row 4
  keys("Esc");                   // spacing: Esc gives 25 kHz
  keys("Esc");                   // leave the list
  EXPECT_FALSE(run([] { core::ChannelList(radio::TX); }));
  EXPECT_EQ(radio::state().CurrentRadioType, 4);
  EXPECT_EQ(radio::state().DefaultSpacing, 1);
  EXPECT_EQ(cells(radio::kDefaultSpacingCell, 2), "01");
}

// A PROM smaller than the channel layout (a new 4-bit PROM, a header that says so): the bank and
// spacing cells that lie beyond it are told about, and nothing is read or written there.
TEST_F(KodningTest, ChannelCellsBeyondASmallPromAreToldNotReached) {
  struct Case {
    const char* end;
    uint8_t width;
    uint8_t bank;
    const char* keys;  // in the Kodning menu
    const char* told;
  };
  const Case cases[] = {
      {"07FF", 1, 1, "t Enter Esc", "Bank 1 channels 0800 - 0E37 lie beyond the last address 07FF"},
      {"07FF", 2, 1, "x Enter Esc", "Bank 1 channels 0800 - 0E2F lie beyond the last address 07FF"},
      {"07FF", 1, 0, "r Enter Esc", "The radio type cells 07FF - 0800 lie beyond the last address 07FF"},
      {"0000", 2, 0, "t Enter Esc", "Bank 0 channels 0000 - 062F lie beyond the last address 0000"},
      {"07FD", 1, 0, "d Enter Esc", "Default spacing 07FE - 07FF lie beyond the last address 07FD"},
      {"0000", 2, 0, "d Enter Esc", "Default spacing 07FE lies beyond the last address 0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    testing_support::ResetAll();
    radio::InitRadioTypes();
    prom::MAKE_PROM(c.end, c.width, "FF", true);
    radio::state().CurrentBank = c.bank;
    const std::string before = cells(0, c.width);
    keys(c.keys);
    EXPECT_FALSE(run([] { core::KodningMenu(); }));
    EXPECT_TRUE(seen(c.told)) << dump();
    EXPECT_FALSE(seen("ERROR MESSAGE"));
    EXPECT_EQ(cells(0, c.width), before);
    EXPECT_TRUE(prom::state().Saved);
  }
}

}  // namespace
