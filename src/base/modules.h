// The registry of the program's modules and their dates, as the module list shows it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace base {

struct Modules {
  std::array<platform::CutText<20>, 18> Registry{};  // lines 1..17
  uint8_t Count = 1;                              // the next free line
};
Modules& modules();

// Appends a module's identification ("Name:" padded to 10, then the date); a full registry
// takes no more.
void RegisterModule(std::string_view name, std::string_view date);

}  // namespace base
