#!/usr/bin/env bash
# The Debian package from tools/deb.sh: its control fields and contents; unpacked, the binary
# runs and the page renders; as root, dpkg -i installs it and dpkg -r leaves nothing behind.
set -u
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:?usage: package.sh BUILD_DIR}
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DEB=$(bash "$SRC/tools/deb.sh" "$BUILD") || fail "tools/deb.sh"
[ -f "$DEB" ] || fail "no package: $DEB"

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = r40 ] || fail "Package: $(field Package)"
program=$(sed -n 's/.*kProgramVersion = "\([^"]*\)".*/\1/p' "$SRC/src/base/version.h")
day=$(cd "$SRC" && TZ=UTC git log -1 --format=%cd --date=format-local:%Y%m%d 2>/dev/null)
want=$program${day:++$day}
[ "$(field Version)" = "$want" ] || fail "Version: $(field Version), want $want"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"

files=$(dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected=$(printf '%s\n' ./usr/bin/r40 ./usr/share/bash-completion/completions/r40 \
  ./usr/share/doc/r40/README.md ./usr/share/doc/r40/copyright ./usr/share/man/man1/r40.1.gz | sort)
[ "$files" = "$expected" ] || fail "contents: $files"

dpkg-deb -x "$DEB" "$SCRATCH/root"
BIN="$SCRATCH/root/usr/bin/r40"
[ "$("$BIN" --version < /dev/null)" = "$program" ] || fail "usr/bin/r40 --version"
# A static binary needs no package; a shared one names what it needs.
if ldd "$BIN" > /dev/null 2>&1; then
  [ -n "$(field Depends)" ] || fail "a shared binary without Depends"
else
  [ -z "$(field Depends)" ] || fail "a static binary with Depends: $(field Depends)"
fi
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$SCRATCH/root/usr/share/doc/r40/copyright" || fail "copyright is not machine-readable"
grep -q "All rights reserved" "$SCRATCH/root/usr/share/doc/r40/copyright" || fail "copyright licence"
if command -v man > /dev/null; then
  MANWIDTH=80 man -P cat -l "$SCRATCH/root/usr/share/man/man1/r40.1.gz" 2>/dev/null | grep -q "^NAME" \
    || fail "man -l does not render the page"
fi

# The real install and removal, where this user may and no other r40 is installed.
if [ "$(id -u)" -ne 0 ] || dpkg -s r40 > /dev/null 2>&1; then
  echo "SKIP: dpkg -i (not root, or an r40 package is installed)"
  exit 0
fi
dpkg -i "$DEB" > /dev/null || fail "dpkg -i"
listed=$(dpkg -L r40 | while read -r p; do [ -f "$p" ] && echo "$p"; done | sort)
[ "$listed" = "$(sed 's|^\.||' <<< "$expected")" ] || { dpkg -r r40 > /dev/null; fail "installed: $listed"; }
/usr/bin/r40 --version < /dev/null > /dev/null || { dpkg -r r40 > /dev/null; fail "installed r40 does not run"; }
dpkg -r r40 > /dev/null || fail "dpkg -r"
for p in $listed; do [ ! -e "$p" ] || fail "left behind: $p"; done
[ ! -e /usr/share/doc/r40 ] || fail "left behind: /usr/share/doc/r40"
dpkg -s r40 > /dev/null 2>&1 && fail "still known to dpkg"
exit 0
