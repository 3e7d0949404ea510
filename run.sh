#!/usr/bin/env bash
# Builds r40 and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target r40 -j"$(nproc)"
exec ./build/r40 "$@"
