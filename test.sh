#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs every test (unit, screen,
# end-to-end, the package) and a bounded fuzz run; the last line counts them:
# "tests: N passed, M failed". The exit code is 0 only when nothing failed.
set -uo pipefail
cd "$(dirname "$0")"
bash tools/bootstrap.sh test || exit 1
export LANG=C.UTF-8
jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DR40_SANITIZE=ON -DR40_STATIC=OFF -DR40_TESTS=ON -DR40_BENCH=ON >/dev/null || exit 1
cmake --build build-test -j"$jobs" || { echo "tests: 0 passed, 1 failed"; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
(cd build-test && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$log"
ctest_status=${PIPESTATUS[0]}
# ctest's summary: "NN% tests passed, F tests failed out of T".
read -r failed total < <(sed -nE 's/.* tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n 1)
if [ -z "${total:-}" ]; then
  failed=1 total=1
elif [ "$ctest_status" -ne 0 ] && [ "$failed" -eq 0 ]; then
  failed=1 total=$((total + 1))
fi
passed=$((total - failed))
# Readers of outside input, fuzzed for a bounded time: one more test.
if bash tools/fuzz.sh 90; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
