#!/usr/bin/env bash
# The device programmer from the settings menu, with the simulated programmer named in the
# environment: program the chip, verify it, change a cell in the chip file, verify again (one
# difference shown), read the chip back into the image.
source "$(dirname "$0")/lib.sh"
HERE="$(cd "$(dirname "$0")" && pwd)"
export PATH="$HERE/../chip/fixtures:$PATH" TMPDIR="$WORK/tmp" FAKEPROG_CHIP="$WORK/chip.bin"
export VELK_PROG_WRITE='fakeprog.sh -p {device} -w {file}' VELK_PROG_READ='fakeprog.sh -p {device} -r {file}'
mkdir "$TMPDIR"
cp "$HERE/fixtures/BASE12.R40" "$WORK/"

start_r40 BASE12.R40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys i
wait_for "Inställningar"
keys p
wait_for "Verifiera PROM"

keys p
wait_for "Kretsen är programmerad och verifierad."
wait_for "Kommando fakeprog.sh, slutstatus 0."
keys Enter
wait_gone "Kretsen är programmerad"
[ "$(stat -c %s "$WORK/chip.bin")" = 8192 ] || fail "the chip does not hold the image"
grep -aq "PROM 27C64 programmerad, checksumma" "$SETUP/HISTORY.LOG" || fail "no history log line"

keys v
wait_for "Kretsen är lika med bilden."
keys Enter
wait_gone "Kretsen är lika"

# One cell of the chip changed behind the program's back.
want=$(od -An -tx1 -j $((0x0100)) -N1 "$WORK/chip.bin" | tr -d ' ' | tr a-f A-F)
printf '\x42' | dd of="$WORK/chip.bin" bs=1 seek=$((0x0100)) conv=notrunc 2>/dev/null
keys v
wait_for "Kretsen skiljer sig i 1 celler."
wait_for "  0100    $want      42"
keys Enter
wait_gone "Kretsen skiljer"

keys l
wait_for "Kretsen är inläst: 2000h bytes."
keys Enter
wait_gone "Kretsen är inläst"
# The image is the chip now.
keys v
wait_for "Kretsen är lika med bilden."
keys Enter
wait_gone "Kretsen är lika"
[ -z "$(ls -A "$TMPDIR")" ] || fail "temporary files left"

keys Escape
wait_gone "Verifiera PROM"
keys Escape
wait_for "HUVUDMENY"
keys a
wait_for "Varning!"
keys f
expect_exit 0
exit 0
