// A 64 K image with a pattern in every cell, for tests and benchmarks of whole-image work.
#pragma once
#include <cstdint>
#include <string>

#include "prom/prom.h"
#include "base/format.h"

namespace testing_support {

inline void FillPattern64K() {
  prom::MAKE_PROM("FFFF", 2, "FF", true);
  std::string row;
  for (uint32_t a = 0; a <= 0xFFFF; a += 32) {
    row.clear();
    for (uint32_t i = 0; i < 32; ++i) row += base::Hex2(static_cast<uint8_t>((a + i) * 7 + (a >> 8)));
    prom::WRITE_DEC(static_cast<uint16_t>(a), row, 64);
  }
}

}  // namespace testing_support
