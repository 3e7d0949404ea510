// The screen's texts that come in both screen languages, in one table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

enum class Phrase : uint8_t {
  Leave,         // a menu's leave item, a grid's leave cell
  Yes,           // a yes/no value, three wide
  No,
  LeaveUnsaved,  // completes "Du kommer nu att"
  // The hex editor.
  CopyBlock,
  EraseBlock,
  NewEmptyProm,
  SearchLabel,
  SearchNotFound,
  SearchWrapped,
  SearchHowBytes,
  SearchHowDigits,
  SearchNoText,
  SearchRefused,
  GoToAddressLabel,
  AddressOutside,  // {} the address typed
  PromHolds,       // {} the range of addresses
  CommaRevision,
  FileRevisionRange,
};

// The text in the screen language in force (English when ScreenLanguage is 1, else Swedish),
// with its "{}" replaced by arg.
std::string Say(Phrase phrase, std::string_view arg = {});

}  // namespace ui
