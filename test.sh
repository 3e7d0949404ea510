#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs every test (unit, screen, end-to-end).
set -euo pipefail
cd "$(dirname "$0")"
bash tools/bootstrap.sh
export LANG=C.UTF-8
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DR40_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)"
cd ..
# The PROM file loader meets files from other tools: fuzz it for a bounded time.
bash tools/fuzz.sh 60
