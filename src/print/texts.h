// Printout texts by PrintLanguage (0 Swedish, 1 English).
#pragma once
#include <string_view>

#include "platform/text.h"

namespace print {

struct PrintTexts {
  std::string_view title, page, fileName, created, lastChange, printedBy, refDoc;
};

inline constexpr PrintTexts kPrintTexts[2] = {
    {"Innehåll i kodprom"_cp, "Sida ", "Filnamn: ", "Filen skapad av ", "Senaste ändring av "_cp,
     "Utskriven av:", "Vastrand referensdokument:"},
    {"Personality programming", "Page ", "Filename: ", "File created by ", "Changed by ", "Printout by:",
     "Vastrand reference document:"},
};

// The texts of the current PrintLanguage.
const PrintTexts& Texts();

}  // namespace print
