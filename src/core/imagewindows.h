// The windows in which the image tells the user what it has to: the address warning, the error
// report, the wait notes and the checksum that cannot be compensated.
#pragma once
#include "prom/prom.h"

namespace core {

// The screens' observer of the image; the program installs it with prom::SetObserver.
prom::Observer& ImageWindows();

}  // namespace core
