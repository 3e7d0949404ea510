// The normal settings and the setup folder.
#pragma once
#include <string>

namespace setup {

// The folder of the configuration files: $VELK with a backslash appended, or empty.
std::string SetupFolder();
void NormalSettings();

}  // namespace setup
