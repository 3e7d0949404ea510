// The normal settings.
#pragma once
#include <string>

namespace setup {

void NormalSettings();

}  // namespace setup
