#!/usr/bin/env bash
# The Debian package from tools/deb.sh, inspected without the host's package database: its
# control fields (a version per commit, Depends from the binary), its contents, lintian's view,
# and the unpacked tree (a PIE that links the system's ncurses, runs, and renders its page).
# As root it is also installed into and purged from a scratch root with its own database.
set -u
SRC=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:?usage: package.sh OUTDIR}
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DEB=$(bash "$SRC/tools/deb.sh" "$OUT" | tail -n 1) || fail "tools/deb.sh"
[ -f "$DEB" ] || fail "no package: $DEB"

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = r40 ] || fail "Package: $(field Package)"
program=$(sed -n 's/.*kProgramVersion = "\([^"]*\)".*/\1/p' "$SRC/src/base/version.h")
stamp=$(cd "$SRC" && TZ=UTC git log -1 --format=%cd --date=format-local:%Y%m%d.%H%M%S 2>/dev/null)
want=$program${stamp:++git$stamp}
[ "$(field Version)" = "$want" ] || fail "Version: $(field Version), want $want"
# Versions of later commits order after earlier ones, and after the plain program version.
dpkg --compare-versions "$program+git20270103.170512" lt "$program+git20270103.170513" || fail "version order"
dpkg --compare-versions "$program" lt "$want" || [ "$want" = "$program" ] || fail "$want is not above $program"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"
for lib in libc6 libncursesw6 libtinfo6 libstdc++6; do
  grep -q "\\b$lib (>= " <<< "$(field Depends)" || fail "Depends names no $lib: $(field Depends)"
done

files=$(dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected=$(printf '%s\n' ./usr/bin/r40 ./usr/share/bash-completion/completions/r40 \
  ./usr/share/zsh/vendor-completions/_r40 ./usr/share/lintian/overrides/r40 \
  ./usr/share/doc/r40/README.md.gz ./usr/share/doc/r40/changelog.gz ./usr/share/doc/r40/copyright \
  ./usr/share/man/man1/r40.1.gz | sort)
[ "$files" = "$expected" ] || fail "contents: $files"
dpkg-deb -c "$DEB" | awk '$2 != "root/root" {bad = 1} END {exit bad}' || fail "files not owned by root"

if command -v lintian > /dev/null; then
  # Errors and warnings fail; the informational and pedantic tags are shown.
  LINT=$(lintian -I --pedantic "$DEB" 2>/dev/null)
  [ -z "$LINT" ] || echo "$LINT"
  ! grep -q '^[EW]:' <<< "$LINT" || fail "lintian: $(grep '^[EW]:' <<< "$LINT")"
else
  echo "SKIP: lintian (not installed)"
fi

dpkg-deb -x "$DEB" "$SCRATCH/root"
BIN="$SCRATCH/root/usr/bin/r40"
[ "$("$BIN" --version < /dev/null)" = "$program" ] || fail "usr/bin/r40 --version"
readelf -h "$BIN" | grep -q 'Type: *DYN' || fail "usr/bin/r40 is not position-independent"
readelf -d "$BIN" | grep -q 'FLAGS_1.*PIE' || fail "usr/bin/r40 is not marked PIE"
readelf -d "$BIN" | grep -q 'NEEDED.*libncursesw\.so' || fail "usr/bin/r40 does not link the system's ncursesw"
readelf -d "$BIN" | grep -q 'BIND_NOW\|FLAGS.*NOW' || fail "usr/bin/r40 is not linked with -z now"
DOC="$SCRATCH/root/usr/share/doc/r40"
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$DOC/copyright" \
  || fail "copyright is not machine-readable"
for notice in "All rights reserved" "GCC Runtime Library Exception" "libc_nonshared" "Thomas E. Dickey" \
              /usr/share/common-licenses/GPL-3 /usr/share/common-licenses/LGPL-2.1; do
  grep -qF "$notice" "$DOC/copyright" || fail "copyright does not name $notice"
done
zcat "$DOC/changelog.gz" | head -n 1 | grep -qF "r40 ($want) " || fail "changelog.gz: $(zcat "$DOC/changelog.gz" | head -n 1)"
if command -v man > /dev/null; then
  MANWIDTH=80 man -P cat -l "$SCRATCH/root/usr/share/man/man1/r40.1.gz" 2>/dev/null | grep -q "^NAME" \
    || fail "man -l does not render the page"
fi

# Installed and purged in a scratch root of its own, never in this machine's package database.
[ "$(id -u)" -eq 0 ] || { echo "SKIP: dpkg --root (not root)"; exit 0; }
R="$SCRATCH/inst"
mkdir -p "$R/var/lib/dpkg/updates" "$R/var/lib/dpkg/info"
touch "$R/var/lib/dpkg/status"
D=(dpkg --root="$R" --log=/dev/null)
# The scratch root has none of the libraries, so its dependencies cannot be met there.
"${D[@]}" --force-depends -i "$DEB" > /dev/null 2>&1 || fail "dpkg --root -i"
listed=$("${D[@]}" -L r40 | while read -r p; do [ -f "$R$p" ] && echo ".$p"; done | sort)
[ "$listed" = "$expected" ] || fail "installed: $listed"
"$R/usr/bin/r40" --version < /dev/null > /dev/null || fail "installed r40 does not run"
"${D[@]}" -P r40 > /dev/null 2>&1 || fail "dpkg --root -P"
left=$(cd "$R" && find . -path ./var -prune -o ! -type d -print)
[ -z "$left" ] || fail "left behind: $left"
[ ! -e "$R/usr/share/doc/r40" ] || fail "left behind: /usr/share/doc/r40"
"${D[@]}" -s r40 > /dev/null 2>&1 && fail "still known to the scratch database"
exit 0
