// The registry of the program's modules and their dates, as the module list shows it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace base {

inline constexpr int kMaxModules = 17;

struct Modules {
  std::array<platform::CutText<20>, kMaxModules> Registry{};
  uint8_t Count = 0;  // lines in use, from the first
};
Modules& modules();

// Appends a module's identification ("Name:" padded to 10, then the date); a full registry
// takes no more.
void RegisterModule(std::string_view name, std::string_view date);

}  // namespace base
