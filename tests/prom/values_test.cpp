// Cell values and bytes: the model's own access gives what the hex text gives, and writes as
// WRITE_DEC writes (cells, trace lines, Saved, the sums), in both cell widths.
#include <random>
#include <string>
#include <vector>

#include "base/settings.h"
#include "prom_fixture.h"

namespace {

using prom::READ_DEC;
using prom::WRITE_DEC;
using prom_test::PromTest;

struct Written {
  std::vector<uint8_t> cells;
  std::vector<std::string> trace;
  bool saved = true;
  std::string checksum;
};

class ValuesTest : public PromTest {
 protected:
  // The image and what went to the trace after fn ran on a fresh, saved, summed image.
  Written after(const char* end, uint8_t width, const std::function<void()>& fn) {
    Make(end, width);
    for (std::size_t a = 0; a < prom::state().cells.size(); ++a) setRaw(static_cast<uint16_t>(a), static_cast<uint8_t>(a * 37));
    prom::Checksum(true);
    Written w;
    base::settings().TraceOn = true;
    base::settings().TracePrefix = "T;";
    prom::state().TraceOutput = [&](std::string_view line) {
      w.trace.emplace_back(line);
      return true;
    };
    fn();
    base::settings().TraceOn = false;
    prom::state().TraceOutput = nullptr;
    w.cells = prom::state().cells;
    w.saved = prom::state().Saved;
    w.checksum = prom::state().ChecksumText.str();
    return w;
  }
  static std::string Digits(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (uint8_t b : bytes) s += base::Hex2(b);
    return s;
  }
};

void ExpectSame(const Written& a, const Written& b) {
  EXPECT_EQ(a.cells, b.cells);
  EXPECT_EQ(a.trace, b.trace);
  EXPECT_EQ(a.saved, b.saved);
  EXPECT_EQ(a.checksum, b.checksum);
}

// Runs of every length up to 40 bytes at random addresses inside the image.
TEST_F(ValuesTest, BytesAndValuesAreWhatTheHexTextIs) {
  std::mt19937 random(5);
  for (const uint8_t width : {uint8_t{1}, uint8_t{2}}) {
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(std::to_string(width) + " bits x4, " + std::to_string(n) + " bytes");
      std::vector<uint8_t> bytes(static_cast<std::size_t>(n));
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      const auto address = static_cast<uint16_t>(random() % 0x80);
      // Bytes as two hex digits each, whatever the width; WRITE_DEC takes 72 digits a call.
      const Written text = after("00FF", width, [&] {
        const std::string digits = Digits(bytes);
        for (std::size_t at = 0; at < digits.size(); at += 72)
          WRITE_DEC(static_cast<uint16_t>(address + at / width),
                    std::string_view(digits).substr(at, 72), static_cast<int>(std::min<std::size_t>(72, digits.size() - at)));
      });
      const Written typed = after("00FF", width, [&] { prom::WriteBytes(address, bytes); });
      ExpectSame(typed, text);
      std::vector<uint8_t> back(bytes.size());
      ASSERT_TRUE(prom::ReadBytes(address, back));
      EXPECT_EQ(back, bytes);
      EXPECT_EQ(Digits(back).substr(0, 72), READ_DEC(address, static_cast<int>(std::min(72, 2 * n))));

      // Values: a cell each, cut to the width.
      const Written cellText = after("00FF", width, [&] {
        std::string digits;
        for (uint8_t b : bytes) digits += width == 2 ? base::Hex2(b) : base::Hex2(b).substr(1);
        for (std::size_t at = 0; at < digits.size(); at += 72)
          WRITE_DEC(static_cast<uint16_t>(address + at / width),
                    std::string_view(digits).substr(at, 72), static_cast<int>(std::min<std::size_t>(72, digits.size() - at)));
      });
      const Written values = after("00FF", width, [&] { prom::WriteValues(address, bytes); });
      ExpectSame(values, cellText);
      std::vector<uint8_t> read(bytes.size());
      ASSERT_TRUE(prom::ReadValues(address, read));
      for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], width == 2 ? bytes[i] : bytes[i] & 15);
    }
  }
}

// A run that leaves the image: the cells before the limit are written, the warning and the report
// follow, as for the hex text; a read gives the cells before the limit and keeps the rest.
TEST_F(ValuesTest, RunsBeyondTheImage) {
  const std::vector<uint8_t> bytes = {0xA1, 0xB2, 0xC3, 0xD4};
  for (const uint8_t width : {uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(width);
    keys("Enter BSpace Enter BSpace");
    Written text, typed;
    continued([&] {
      text = after("00FF", width, [&] { WRITE_DEC(0xFE, Digits(bytes), 8); });
      typed = after("00FF", width, [&] { prom::WriteBytes(0xFE, bytes); });
    });
    ExpectSame(typed, text);
    EXPECT_FALSE(typed.saved);
    EXPECT_EQ(fatalMessage().substr(0, 39), "Error message: Attempt to WRITE outside");

    keys("Enter BSpace");
    std::vector<uint8_t> read(4, 0x77);
    bool ok = true;
    continued([&] { ok = prom::ReadValues(0xFE, read); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(read, (std::vector<uint8_t>{typed.cells[0xFE], typed.cells[0xFF], 0x77, 0x77}));
    EXPECT_EQ(fatalMessage().substr(0, 38), "Error message: Attempt to READ outside");
  }
}

// A refused trace line drops that write and the rest of the run.
TEST_F(ValuesTest, ARefusedTraceLineDropsTheWrite) {
  Make("1FFF", 2);
  base::settings().TraceOn = true;
  int lines = 0;
  prom::state().TraceOutput = [&](std::string_view) { return ++lines < 2; };
  const std::vector<uint8_t> values(40, 0x12);  // two lines: 36 cells and 4
  EXPECT_FALSE(prom::WriteValues(0x100, values));
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(READ_DEC(0x100 + 34, 6), "1212FF");
  EXPECT_FALSE(prom::state().Saved);
}

}  // namespace
