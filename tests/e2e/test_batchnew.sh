#!/usr/bin/env bash
# A PROM file made in batch from nothing and a CSV plan loads in the program with its radio type,
# default spacing and channels, and the program saves it unchanged in its channels.
source "$(dirname "$0")/lib.sh"
HERE="$(cd "$(dirname "$0")" && pwd)"
cp "$HERE/../plan/fixtures/FLEET.CSV" "$WORK/FLEET.CSV"
batch() { (cd "$WORK" && VELK="$SETUP" SOURCE_DATE_EPOCH=1798000000 "$R40_BIN" "$@" < /dev/null); }

batch --new VR412-15B 25 1FFF EMPTY.R40 > /dev/null || fail "--new"
batch --apply-csv EMPTY.R40 FLEET.CSV SITE.R40 > "$WORK/applied.txt" || fail "--apply-csv: $(cat "$WORK/applied.txt")"
grep -qx "4 channels coded (2 at a spacing other than the default)" "$WORK/applied.txt" || fail "the count"

start_r40 SITE.R40
# The change note the plan added is shown with the file.
wait_for "Kanalplan FLEET.CSV"
keys Escape
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
screen | head -1 | grep -qF "C:SITE.R40;2 " || fail "the file and its revision"
keys k
wait_for "VR412-15B"
screen | grep -qF "25.0 KHz" || fail "the default spacing"
keys t
wait_for "Sändarfrekvenser R44 144.0 - 174.0MHz, Bank 0"
screen | grep -qF " 01 146.0125" || fail "channel 1 TX"
screen | grep -qF " 03 150.0000" || fail "channel 3 TX"
keys F3
wait_for "Mottagarfrekvenser"
screen | grep -qF " 02 146.6125" || fail "channel 2 RX, Frequency + Offset"
keys Escape
wait_for "Kanalbank"
keys Escape
wait_for "HUVUDMENY"
keys a
expect_exit 0
batch --check SITE.R40 > "$WORK/check.txt" || fail "--check: $(cat "$WORK/check.txt")"
exit 0
