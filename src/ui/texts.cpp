#include "ui/texts.h"

#include "base/settings.h"
#include "platform/text.h"

namespace ui {

namespace {

struct Texts {
  Phrase phrase;
  std::string_view swedish, english;
};

constexpr Texts kTexts[] = {
    {Phrase::Leave, "Lämna"_cp, "Quit"},
    {Phrase::Yes, "Ja ", "Yes"},
    {Phrase::No, "Nej", "No "},
    {Phrase::LeaveUnsaved, "lämna programmet utan att spara"_cp, "exit the program with unsaved file"},
    {Phrase::CopyBlock, "kopiera block", "copy block"},
    {Phrase::EraseBlock, "radera block", "erase block"},
    {Phrase::NewEmptyProm, "Skapa nytt tomt PROM", "Create new empty PROM"},
    {Phrase::SearchLabel, "Sök (hex eller \"text\")"_cp, "Search (hex or \"text\")"},
    {Phrase::SearchNotFound, "Hittades inte", "Not found"},
    {Phrase::SearchWrapped, "Sökningen fortsatte från PROM:ets första cell"_cp,
     "Searched on from the first cell of the PROM"},
    {Phrase::SearchHowBytes, "Skriv hexbyte (A5 5A) eller en text inom citattecken (\"text\")",
     "Type hex bytes (A5 5A) or a text in quotes (\"text\")"},
    {Phrase::SearchHowDigits, "Skriv hexsiffror, en per cell (A5 5)", "Type hex digits, one per cell (A5 5)"},
    {Phrase::SearchNoText, "Ett PROM med 4-bitars celler har ingen text", "A PROM of 4-bit cells holds no text"},
    {Phrase::SearchRefused, "Det går inte att söka efter det"_cp, "Cannot search for that"},
    {Phrase::GoToAddressLabel, "Gå till adress"_cp, "Go to address"},
    {Phrase::AddressOutside, "Adressen {} ligger utanför PROM:et"_cp, "Address {} is outside the PROM"},
    {Phrase::PromHolds, "PROM:et har adresserna {}", "The PROM holds {}"},
    {Phrase::CommaRevision, "Ett kommatecken kan inte vara PROM-revision", "A comma cannot be a PROM revision"},
    {Phrase::FileRevisionRange, "Filrevisionen måste vara 1 - 999"_cp, "The file revision must be 1 - 999"},
};

constexpr bool InOrder() {
  for (std::size_t i = 0; i < std::size(kTexts); ++i)
    if (static_cast<std::size_t>(kTexts[i].phrase) != i) return false;
  return true;
}
static_assert(InOrder() && std::size(kTexts) == static_cast<std::size_t>(Phrase::FileRevisionRange) + 1,
              "kTexts lists every phrase once, in the order of the enum");

}  // namespace

std::string Say(Phrase phrase, std::string_view arg) {
  const Texts& t = kTexts[static_cast<std::size_t>(phrase)];
  std::string text(base::settings().ScreenLanguage == 1 ? t.english : t.swedish);
  if (const std::size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

}  // namespace ui
