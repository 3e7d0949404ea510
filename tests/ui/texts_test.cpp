#include "ui/texts.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "platform/text.h"

namespace {

TEST(Texts, TheScreenLanguageChoosesAndTheArgumentGoesIn) {
  auto& s = base::settings();
  const struct {
    uint8_t language;
    ui::Phrase phrase;
    const char* arg;
    std::string want;
  } cases[] = {
      {0, ui::Phrase::Leave, "", std::string("Lämna"_cp)},
      {1, ui::Phrase::Leave, "", "Quit"},
      {2, ui::Phrase::Yes, "", "Ja "},  // any other value is Swedish
      {0, ui::Phrase::AddressOutside, "2000", std::string("Adressen 2000 ligger utanför PROM:et"_cp)},
      {1, ui::Phrase::AddressOutside, "2000", "Address 2000 is outside the PROM"},
      {1, ui::Phrase::PromHolds, "{}", "The PROM holds {}"},  // the argument is not read again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    s.ScreenLanguage = c.language;
    EXPECT_EQ(ui::Say(c.phrase, c.arg), c.want);
  }
  s = {};
}

}  // namespace
