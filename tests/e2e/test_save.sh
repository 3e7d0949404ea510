#!/usr/bin/env bash
# A technician opens a PROM file from the command line, codes a channel, saves it through the
# change-note prompt and leaves; the file on disk is compared byte for byte with the expected one.
source "$(dirname "$0")/lib.sh"
HERE="$(cd "$(dirname "$0")" && pwd)"
cp "$HERE/fixtures/BASE12.R40" "$WORK/BASE12.R40"

start_r40 BASE12.R40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:BASE12.R40;1 ║ Bas 12 Göteborg, kanalplan 1" || fail "top line after load"

keys k
wait_for "VR412-15B"
keys t
wait_for "Sändarfrekvenser R44"
keys Down Down Down Down Enter
wait_for "Kanal  5"
keys Enter
wait_for "Frekvens kanal 05"
type_text 1460125
keys Enter
keys Down Enter
wait_for "Frekvens kanal 05"
keys Enter
keys Escape
wait_for " 05 146.0125"
keys Escape
wait_for "Kanalbank"
keys Escape
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:BASE12.R40;1*" || fail "unsaved mark"

keys f
wait_for "Filmeny"
keys s
wait_for "Filnamn"
keys Enter
wait_for "2026-12-23"
type_text "Kanal 5 146.0125 MHz"
keys Enter
wait_gone "Sparar fil"
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:BASE12.R40;2 ║" || fail "revision 2 after the save"

keys a
expect_exit 0

if [ "${R40_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$WORK/BASE12.R40" "$HERE/fixtures/BASE12.expected"
fi
cmp "$WORK/BASE12.R40" "$HERE/fixtures/BASE12.expected" || {
  diff <(tr -d '\r' < "$HERE/fixtures/BASE12.expected") <(tr -d '\r' < "$WORK/BASE12.R40") | head -20 >&2
  fail "saved file differs from the expected one"
}
ls "$WORK" | grep -v -e '^BASE12.R40$' -e '^run.sh$' -e '^exit-code$' -e '^HISTORY.LOG$' && fail "stray files beside the saved file"
exit 0
