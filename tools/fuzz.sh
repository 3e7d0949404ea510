#!/usr/bin/env bash
# Builds the PROM file loader's fuzz target with clang (libFuzzer, ASan, UBSan) in build-fuzz and
# runs it for a bounded time: tools/fuzz.sh [SECONDS] (default 60). Exits non-zero on a crash;
# the crashing input is left in build-fuzz/crashes/ — add it to tests/files/fixtures/ as a
# regression case.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DR40_SANITIZE=ON -DR40_FUZZ=ON \
  -DR40_BENCH=OFF >/dev/null
cmake --build "$build" --target promfile_fuzz -j2

corpus="$build/corpus"
mkdir -p "$corpus" "$build/crashes"
cp tests/files/fixtures/* "$corpus"/ 2>/dev/null || true

"$build/promfile_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/crashes/" -print_final_stats=1 "$corpus"
