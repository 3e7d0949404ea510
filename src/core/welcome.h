// The welcome screen and the About window.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/version.h"

namespace core {

void WelcomeScreen(uint8_t tenths);
void AboutScreen();

}  // namespace core
