#!/usr/bin/env bash
# Builds the fuzz targets of the PROM file format with clang (libFuzzer, ASan, UBSan, optimised)
# in build-fuzz and runs each for its share of a bounded time: tools/fuzz.sh [SECONDS] (default
# 60, split evenly among the targets). Prints each target's final statistics and exits non-zero
# on a crash; the crashing input is left in build-fuzz/crashes/ — add it to
# tests/files/fixtures/ as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz
targets=(codec_fuzz promfile_fuzz)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DR40_SANITIZE=ON -DR40_FUZZ=ON \
  -DR40_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j2

share=$(( seconds / ${#targets[@]} ))
(( share > 0 )) || share=1
mkdir -p "$build/crashes"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus-$target"
  mkdir -p "$corpus"
  cp tests/files/fixtures/* "$corpus"/ 2>/dev/null || true
  log="$build/$target.log"
  echo "== $target: $share s"
  if ! "$build/$target" -max_total_time="$share" -max_len=4096 -timeout=10 -rss_limit_mb=512 \
      -artifact_prefix="$build/crashes/$target-" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    status=1
    tail -n 40 "$log"
  fi
  grep -E '^(Done|stat::)' "$log" || true
done
exit $status
