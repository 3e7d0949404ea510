#!/usr/bin/env bash
# Builds the Debian package of r40 from this tree with CPack: tools/deb.sh [BUILD_DIR]
# (default build-deb). The version is the program's version and the date of the last commit
# (1.63+20261224), so a later build upgrades an earlier one. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-deb}"
bash tools/bootstrap.sh
program=$(sed -n 's/.*kProgramVersion = "\([^"]*\)".*/\1/p' src/base/version.h)
[ -n "$program" ] || { echo "deb.sh: no version in src/base/version.h" >&2; exit 1; }
if day=$(TZ=UTC git log -1 --format=%cd --date=format-local:%Y%m%d 2>/dev/null) && [ -n "$day" ]; then
  version="$program+$day"
else
  version="$program"  # not a git checkout
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DR40_BENCH=OFF \
  -DR40_PACKAGE_VERSION="$version" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DR40_MAN_GZIP=ON >/dev/null
cmake --build "$build" --target r40 r40_man -j"$(nproc)" >/dev/null
rm -f "$build"/r40_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/r40_*.deb
