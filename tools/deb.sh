#!/usr/bin/env bash
# Builds the Debian package of r40 from this tree: tools/deb.sh [OUTDIR] (default build-deb).
# The program is built in OUTDIR/build with Debian's build flags (dpkg-buildflags, hardening
# on), installed into OUTDIR/root, stripped as Debian strips, given the Depends that
# dpkg-shlibdeps works out from the binary, and packed with dpkg-deb. The package's version is
# the program's version and the time of the last commit in UTC (1.63+git20261224.170512), so
# two commits of one day get two versions and a later commit a higher one; the program itself
# keeps saying 1.63. The last line of output is the package's path.
set -euo pipefail
out=${1:-build-deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
src=$(pwd)
bash tools/bootstrap.sh deb

program=$(sed -n 's/.*kProgramVersion = "\([^"]*\)".*/\1/p' src/base/version.h)
[ -n "$program" ] || { echo "deb.sh: no version in src/base/version.h" >&2; exit 1; }
maintainer="r40 developers <r40@developers.invalid>"
if stamp=$(TZ=UTC git log -1 --format=%cd --date=format-local:%Y%m%d.%H%M%S 2>/dev/null) && [ -n "$stamp" ]; then
  version="$program+git$stamp"
  commit=$(git log -1 --format=%h)
  epoch=$(git log -1 --format=%ct)
  entry="Built from commit $commit."
else
  version="$program"  # not a git checkout
  epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}
  entry="Built from a source tree without its history."
fi
export SOURCE_DATE_EPOCH=$epoch
arch=$(dpkg --print-architecture)

# The changelog of a native package: one entry, for this build.
changelog="$out/changelog"
{
  echo "r40 ($version) unstable; urgency=medium"
  echo
  echo "  * $entry"
  echo
  echo " -- $maintainer  $(LC_ALL=C date -u -R -d "@$epoch")"
} >"$changelog"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$out/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DR40_TESTS=OFF -DR40_BENCH=OFF -DR40_STATIC=OFF -DR40_DEBIAN_LAYOUT=ON -DR40_CHANGELOG="$changelog" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$out/build" -j"$(nproc)" >/dev/null

root="$out/root"
rm -rf "$root"
umask 022
DESTDIR="$root" cmake --install "$out/build" >/dev/null
# What dh_strip does to a program: no symbols, no build notes.
strip --remove-section=.comment --remove-section=.note "$root/usr/bin/r40"

# dpkg-shlibdeps reads the package's name from a control file of a source tree.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/debian"
printf 'Source: r40\n\nPackage: r40\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O -e"$root/usr/bin/r40" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "deb.sh: dpkg-shlibdeps found no Depends for usr/bin/r40" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/md5sums"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: r40
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: electronics
Priority: optional
Description: prepare the personality PROM of land-mobile-radio base equipment
 A full-screen terminal program with which a service technician prepares the
 personality PROM of fixed land-mobile-radio base equipment: channel planning
 with frequencies coded as synthesizer counts, PROM files in S1 format with
 headers, comments and change notes, foreign hex import, a hex editor,
 printouts and settings. Menus and messages are Swedish. Batch options list,
 check, compare and convert PROM files in scripts.
EOF
chmod 644 "$root/DEBIAN/control"
find "$root" -exec touch -h -d "@$epoch" {} +

deb="$out/r40_${version}_$arch.deb"
rm -f "$out"/r40_*.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
