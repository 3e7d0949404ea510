// The "Limits" menu: the address range of a hex printout.
#pragma once

namespace print {

void LimitsMenu();

}  // namespace print
