// The batch options that drive the device programmer: --program, --verify and --read-chip.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "chip/chip.h"

namespace batch::batchprog {

using Tell = std::function<void(std::string_view line)>;

// What keeps the option from running at all (a usage error), else empty: --verify and
// --read-chip need VELK_PROG_READ, --program VELK_PROG_WRITE.
std::string UsageProblem(std::string_view option);
// Programs (or only verifies) the chip from the image loaded; the differing addresses and any
// failure go to problem, a good end to said. Exit code 0 done and verified, 1 otherwise.
int RunOnImage(bool write, const Tell& said, const Tell& problem);
// Reads the chip into the image (with size: as that size, which the read must match); false
// after telling why.
bool ReadIntoImage(const Tell& problem, const chip::Size* size = nullptr);

}  // namespace batch::batchprog
