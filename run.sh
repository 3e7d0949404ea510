#!/usr/bin/env bash
# Builds r40 (installing what building and running need on a Debian machine) and starts it in
# the folder this was run from, with the given arguments: ./run.sh [FILE | EXT].
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/tools/bootstrap.sh" build
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DR40_TESTS=OFF -DR40_BENCH=OFF -DR40_STATIC=OFF >/dev/null
cmake --build "$here/build" --target r40 -j"$(nproc)" >/dev/null
exec "$here/build/r40" "$@"
