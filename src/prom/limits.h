// The "Limits" menu: the address range of a hex printout.
#pragma once

namespace prom {

void LimitsMenu();

}  // namespace prom
