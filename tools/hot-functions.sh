#!/usr/bin/env bash
# Writes tools/hot-functions.txt: the functions the r40 program runs on its way through start-up
# and the batch conversions. The static link of r40 places them together at the front of its
# code, so that a run of a millisecond or two faults in a few pages of code instead of pages from
# all over the program. A name that no longer exists is passed over by the link; run this again
# after larger changes to those paths. Needs valgrind (its callgrind tool lists the functions).
#
#   tools/hot-functions.sh [BUILD_DIR]   (default build-rel: a Release build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-rel}" && pwd)
r40="$build/r40"
[ -x "$r40" ] || { echo "no r40 in $build" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is needed (Debian package valgrind)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/setup"
printf 'O:01  Egen signatur:         TEKNIKER\r\n' >"$work/setup/R40.CFG"
head -c 65536 /dev/urandom >"$work/in.bin"
export VELK="$work/setup"
cd "$work"
"$r40" --import-bin in.bin BENCH.R40 FFFF

n=0
run() {
  n=$((n + 1))
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/calls.$n" "$r40" "$@" >/dev/null 2>&1 || true
}
run --version
# Each export twice: once creating its file, once replacing it.
for _ in 1 2; do
  run --export-srec BENCH.R40 OUT.MOT
  run --export-bin BENCH.R40 OUT.BIN
  run --export-hex BENCH.R40 OUT.HEX
done
run --info BENCH.R40
run --check BENCH.R40
# Every function a run entered, in the order the runs first named it; callgrind marks the
# second and later levels of a recursion with 'N, which is the same function.
for f in "$work"/calls.*; do
  sed -nE "s/^c?fn=\([0-9]+\) (.*)$/\1/p" "$f"
done | sed -E "s/'[0-9]+$//" | grep -v '^0x' | awk '!seen[$0]++' >"$here/hot-functions.txt"
echo "$(wc -l <"$here/hot-functions.txt") functions in tools/hot-functions.txt"
