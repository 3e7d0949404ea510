// The print engine: destinations, printer control, page layout, printouts.
#pragma once
#include <cstdint>

namespace print {

// Pick list "Destination" of the eight destination names at (column, row), the current value
// preselected; Enter replaces destination with the chosen index, Esc leaves it.
void PickDestination(int column, int row, uint8_t& destination);

}  // namespace print
