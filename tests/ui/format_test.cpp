#include "base/format.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/text.h"

namespace {

TEST(Format, HexAndBinary) {
  EXPECT_EQ(base::Hex2(10), "0A");
  EXPECT_EQ(base::Hex2(255), "FF");
  EXPECT_EQ(base::Hex4(8191), "1FFF");
  EXPECT_EQ(base::Hex4(0), "0000");
  EXPECT_EQ(base::Hex8(0x0012, 0xABCD), "0012ABCD");
  EXPECT_EQ(base::Bin8(0x81), "10000001");
  EXPECT_EQ(base::Bin8(0x40), "01000000");
}

TEST(Format, FormatNumber) {
  const struct {
    const char* mask;
    double value;
    const char* want;
  } cases[] = {
      {"###.####", 160.0125, "160.0125"},
      {"###.####", 0, "  0.0000"},
      {"##.#", 12.5, "12.5"},
      {"##.#", 25, "25.0"},
      {"##.#", 12.25, "12.3"},       // half away from zero
      {"##.#", -12.25, "**.*"},      // no room for the sign; the point stays
      {"###.#", -12.25, "-12.3"},
      {"###.#", 0.5, "  0.5"},
      {"##", 0, " 0"},
      {"##", 0.5, " 1"},
      {"##", 2.5, " 3"},
      {"##", 1.49, " 1"},
      {"##", 100, "**"},
      {"##", 123, "**"},
      {"##", 99.5, "**"},            // rounding carries into a new digit
      {"#####", 65535, "65535"},
      {"#########", 123456789, "123456789"},
      {"@@", 5, "05"},
      {"@@@@", 7, "0007"},
      {"@@@@", 2016, "2016"},
      {"@@", 0, "00"},
      {"###", -5, " -5"},
      {"#", -5, "*"},
      {"##", -5, "-5"},
      {"###.####", 144.00625, "144.0063"},
      {"##.##", 1.005, " 1.01"},     // decimal half that binary holds as 1.00499...
      {"##.#", -0.04, " 0.0"},       // rounds to zero: no minus sign
      {"@@@", -5, "-05"},
      {"##.#", 1e300, "**.*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mask << " " << c.value);
    EXPECT_EQ(base::FormatNumber(c.mask, c.value), c.want);
  }
}

TEST(Format, PaddingTrimmingCentring) {
  EXPECT_EQ(base::RepeatChar('-', 3), "---");
  EXPECT_EQ(base::RepeatChar('-', 0), "");
  EXPECT_EQ(base::RepeatChar('-', -2), "");
  EXPECT_EQ(base::PadRight("AB", 4), "AB  ");
  EXPECT_EQ(base::PadRight("ABCDE", 4), "ABCDE");
  EXPECT_EQ(base::PadLeft("AB", 4), "  AB");
  EXPECT_EQ(base::PadLeft("ABCDE", 4), "ABCDE");
  EXPECT_EQ(base::TrimText(std::string("\0\t  A B \x01\x20\r\n", 12)), "A B");
  EXPECT_EQ(base::TrimText("   "), "");
  EXPECT_EQ(base::TrimText("\xFF" "A"), "\xFF" "A");  // 255 is not a blank
  EXPECT_EQ(base::CenterText("Varning", 40), std::string(16, ' ') + "Varning" + std::string(17, ' '));
  EXPECT_EQ(base::CenterText("AB", 6), "  AB  ");
  EXPECT_EQ(base::CenterText("Varning", 5), "Varning");
  EXPECT_EQ(base::FitText("ABCDEF", 4), "ABCD");
  EXPECT_EQ(base::FitText("AB", 4), "AB  ");
  EXPECT_EQ(base::FitText("AB", 0), "");
}

TEST(Format, DecimalValue) {
  struct {
    const char* text;
    bool number;
    uint32_t value;
  } cases[] = {
      {"  7 ", true, 7}, {"007", true, 7}, {"999", true, 999}, {"1000", true, 1000},
      {"123456789012345", true, 1000},  // above the cap: the cap
      {"", false, 0},   {"   ", false, 0}, {"1 2", false, 0}, {"-1", false, 0}, {"7a", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t v = 12345;
    EXPECT_EQ(base::DecimalValue(c.text, 1000, v), c.number) << c.text;
    EXPECT_EQ(v, c.number ? c.value : 12345u) << c.text;
  }
}

TEST(Format, EnsureBackslash) {
  EXPECT_EQ(base::EnsureBackslash("C:"), "C:");
  EXPECT_EQ(base::EnsureBackslash("C:\\PROM\\"), "C:\\PROM\\");
  EXPECT_EQ(base::EnsureBackslash("C:\\PROM"), "C:\\PROM\\");
  EXPECT_EQ(base::EnsureBackslash(""), "");
}

TEST(Format, UpperChar) {
  const struct {
    std::string_view from, to;
  } cases[] = {
      {"az", "AZ"},
      {"åäö", "ÅÄÖ"},
      {"üéçæñ", "ÜÉÇÆÑ"},
      {"âàáª", "AAAA"},
      {"êëè", "EEE"},
      {"ïîìí", "IIII"},
      {"ôòóº", "OOOO"},
      {"ûùú", "UUU"},
      {"ÿ", "Y"},
      {"ÅÄÖÉÆÜÑ", "ÅÄÖÉÆÜÑ"},
      {"¢£¥₧ƒ", "¢£¥₧ƒ"},
      {"09 {~", "09 {~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from));
    EXPECT_EQ(platform::Cp437ToUtf8(base::UpperText(platform::Utf8ToCp437(c.from))), c.to);
  }
  // Everything outside the letters stays.
  for (int c = 0; c < 256; ++c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 129 && c <= 167);
    if (!letter) {
      EXPECT_EQ(base::UpperChar(static_cast<uint8_t>(c)), c);
    }
  }
}

TEST(Format, DateText) {
  const struct {
    platform::Date date;
    base::DateForm form;
    std::string_view want;
  } cases[] = {
      {{2016, 5, 5}, base::DateForm::Long, "05 Maj 2016"},
      {{2016, 5, 5}, base::DateForm::Iso, "2016-05-05"},
      {{2016, 5, 5}, base::DateForm::Year, "2016"},
      {{2017, 1, 1}, base::DateForm::Iso, "2017-01-01"},
      {{2017, 1, 1}, base::DateForm::Long, "01 Januari 2017"},
      {{1999, 9, 30}, base::DateForm::Long, "30 September 1999"},
      {{2026, 12, 22}, base::DateForm::Long, "22 December 2026"},
  };
  auto keep = platform::state().fixedDate;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    platform::state().fixedDate = c.date;
    EXPECT_EQ(base::DateText(c.form), c.want);
  }
  platform::state().fixedDate = keep;
}

}  // namespace
