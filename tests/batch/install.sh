#!/usr/bin/env bash
# cmake --install into a scratch prefix: the binary runs from there, and the manual page r40(1)
# renders without warnings and names every option that --help lists.
set -u
CMAKE=${1:?usage: install.sh CMAKE BUILD_DIR}
BUILD=${2:?usage: install.sh CMAKE BUILD_DIR}
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$CMAKE" --install "$BUILD" --prefix "$PREFIX" > /dev/null || fail "cmake --install"
BIN="$PREFIX/bin/r40"
PAGE="$PREFIX/share/man/man1/r40.1"
[ -x "$BIN" ] || fail "no bin/r40"
[ -f "$PAGE" ] || fail "no share/man/man1/r40.1"

HELP=$("$BIN" --help < /dev/null) || fail "the installed binary"
command -v man > /dev/null || { echo "SKIP: no man"; exit 0; }
TEXT=$(MANWIDTH=100 man -P cat -l "$PAGE" 2>&1) || fail "man -l"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS"; do
  grep -qx "$section" <<< "$TEXT" || fail "no section $section"
done
for option in $(grep -o -- '--[a-z-]*' <<< "$HELP" | sort -u); do
  grep -q -- "^ *$option" <<< "$TEXT" || fail "the page does not describe $option"
done
for name in VELK VELK_C VELK_LPT1 SOURCE_DATE_EPOCH TMPDIR XDG_CONFIG_HOME R40.CFG VELK.CFG HISTORY.LOG Alt-X Ctrl-T; do
  grep -qF -- "$name" <<< "$TEXT" || fail "the page does not name $name"
done
if command -v groff > /dev/null; then
  WARN=$(groff -man -ww -z "$PAGE" 2>&1)
  [ -z "$WARN" ] || fail "groff warns: $WARN"
fi
exit 0
