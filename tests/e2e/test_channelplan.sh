#!/usr/bin/env bash
# A technician exports the channel plan as CSV, edits it with one bad row, imports it (refused,
# image unchanged), fixes the row, imports it again and saves; the saved file holds the records.
source "$(dirname "$0")/lib.sh"
HERE="$(cd "$(dirname "$0")" && pwd)"
cp "$HERE/fixtures/BASE12.R40" "$WORK/BASE12.R40"

start_r40 BASE12.R40
wait_for "Welcome to R40"
keys Enter
wait_for "HUVUDMENY"
keys f
wait_for "Filmeny"
keys e
wait_for "Importera kanalplan (CSV)"
keys c
wait_for "Filnamn"
screen | grep -qF "CSV" || fail "the plan's extension"
keys Enter
wait_for "Filen C:\\BASE12.CSV exporterad"
keys Enter
wait_for "Filmeny"
[ -s "$WORK/BASE12.CSV" ] || fail "BASE12.CSV not written"
head -1 "$WORK/BASE12.CSV" | grep -q '^Location,Name,Frequency,Duplex,Offset,' || fail "the header line"

# Two channels of a repeater fleet; the second off the 12.5 kHz grid.
printf '5,Rep,146.012500,+,0.600000,,88.5,88.5,023,NN,023,Tone->Tone,NFM,12.50,,,,,,,\r\n' >> "$WORK/BASE12.CSV"
printf '6,Rep,146.013000,-,0.600000,,88.5,88.5,023,NN,023,Tone->Tone,NFM,12.50,,,,,,,\r\n' >> "$WORK/BASE12.CSV"
keys e
wait_for "Importera kanalplan (CSV)"
keys s
wait_for "BASE12  .CSV"
keys Enter
wait_for "Kanalplanen avvisad"
screen | grep -qF "rad 3: TX 146.013000 MHz ligger inte på 12.5 kHz-rastret" || fail "the bad row and its line"
keys Escape
wait_for "Filmeny"
screen | head -1 | grep -qF "C:BASE12.R40;1 ║" || fail "a refused plan left the image unsaved"

sed -i 's/^6,Rep,146.013000/6,Rep,146.025000/' "$WORK/BASE12.CSV"
keys e
wait_for "Importera kanalplan (CSV)"
keys s
wait_for "BASE12  .CSV"
keys Enter
wait_for "2 kanaler kodade"
keys Enter
wait_for "Filmeny"
screen | head -1 | grep -qF "C:BASE12.R40;1*" || fail "the unsaved mark after the import"

keys s
wait_for "Filnamn"
keys Enter
wait_for "2026-12-23"
type_text "Kanalplan från CSV"
keys Enter
wait_gone "Sparar fil"
wait_for "HUVUDMENY"
keys a
expect_exit 0

# Channel 5 TX 146.0125 and RX 146.6125; channel 6 TX 146.025 and RX 145.425 (12.5 kHz).
"$R40_BIN" --export-bin "$WORK/BASE12.R40" "$WORK/out.bin" < /dev/null || fail "the saved file does not load"
got=$(od -An -v -tx1 -j $((0x40)) -N 32 "$WORK/out.bin" | tr -d ' \n')
[ "$got" = "01010c09000807000102060b0008070002030a09000807000202060b00080700" ] || fail "channel records $got"
"$R40_BIN" --check "$WORK/BASE12.R40" < /dev/null > "$WORK/check.txt" || fail "--check: $(cat "$WORK/check.txt")"
exit 0
