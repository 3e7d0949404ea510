// One reset of every module's state to its start-up values; shared by the tests and the fuzzer.
#pragma once

namespace testing_support {

// Keeps the installed host; the clock is fixed at 2026-12-22.
void ResetAll();

}  // namespace testing_support
