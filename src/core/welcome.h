// The welcome screen and the About window.
#pragma once
#include <cstdint>
#include <string_view>

namespace core {

inline constexpr std::string_view kProgramVersion = "1.63";

void WelcomeScreen(uint8_t tenths);
void AboutScreen();

}  // namespace core
