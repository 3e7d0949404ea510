#!/usr/bin/env bash
# A binary file from programmer equipment is imported, saved as a PROM file under its own name,
# then exported as S1 records and as a binary file again; objcopy reads the S1 export as the
# same bytes as the binary export, and the cells outside the identification block and the
# checksum area are the imported ones.
source "$(dirname "$0")/lib.sh"
command -v objcopy > /dev/null || { echo "SKIP: no objcopy"; exit 0; }

head -c 8192 /dev/urandom > "$WORK/DATA.BIN"
cp "$WORK/DATA.BIN" "$WORK/orig.dat"

start_r40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys f
wait_for "Filmeny"
keys e
wait_for "Import/Export"
keys i
wait_for "DATA    .BIN"
screen | grep -qF "Sökväg: C:\\*.bin" || fail "the import picker's mask"
keys Enter
wait_for "2000h bytes importerade"
screen | grep -qF "Filen C:\\DATA.BIN importerad" || fail "import message"
keys Enter
wait_for "Filmeny"
screen | head -1 | grep -qF "C:DATA.R40;1*" || fail "the imported image is named after the file and unsaved"

# Save: a new name, so the file comment is asked for.
keys s
wait_for "Filnamn"
keys Enter
wait_for "Skriv in valfri filkommentar"
type_text "Importerad"
keys Enter
wait_for "HUVUDMENY"
[ -s "$WORK/DATA.R40" ] || fail "DATA.R40 not saved"
head -2 "$WORK/DATA.R40" | grep -qF "Importerad" || fail "file comment in the saved file"

# S1 export with its extension MOT, then the binary export, which replaces DATA.BIN after asking.
keys f
wait_for "Filmeny"
keys e
wait_for "Import/Export"
keys e
wait_for "Filnamn"
screen | grep -qF "MOT" || fail "S-record extension"
keys Enter
wait_gone "Sparar fil"
wait_for "Filmeny"
[ -s "$WORK/DATA.MOT" ] || fail "DATA.MOT not written"
keys e
wait_for "Import/Export"
keys x
wait_for "Filnamn"
keys Enter
wait_for "ÖVERSKRIVNINGSVARNING!"
keys Enter
wait_gone "ÖVERSKRIVNINGSVARNING!"
wait_gone "exporteras"
keys Escape
wait_gone "Filmeny"
keys a
expect_exit 0

[ "$(grep -c '^S1' "$WORK/DATA.MOT")" = 256 ] || fail "256 records of 32 cells"
tail -1 "$WORK/DATA.MOT" | grep -q '^S9030000FC' || fail "trailer"
objcopy -I srec -O binary "$WORK/DATA.MOT" "$WORK/obj.dat" || fail "objcopy refused the export"
cmp "$WORK/obj.dat" "$WORK/DATA.BIN" || fail "S1 and binary exports differ"
[ "$(stat -c %s "$WORK/DATA.BIN")" = 8192 ] || fail "binary export size"
cmp -n 7680 "$WORK/DATA.BIN" "$WORK/orig.dat" || fail "cells below the compensation area changed"
exit 0
