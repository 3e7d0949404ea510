#!/usr/bin/env bash
# PROM files made in batch: a new file from nothing, a CSV plan applied, the plan as CSV, a
# binary of any size of the size table, an Intel HEX export; each is saved as the program saves
# and checks clean, and bad input changes nothing.
source "$(dirname "$0")/lib.sh"

run --new VR412-15B 12.5 1FFF NEW.R40
expect_rc 0
expect_err ""
run --info NEW.R40
grep -qF "Radio type:     R44  VR412-15B, 144.0 - 174.0 MHz" "$OUT" || fail "the new file's radio type"
grep -qF "Spacing:        12.5 kHz" "$OUT" || fail "the new file's spacing"
grep -qF "Comment:        2026-12-23 TEKNIKER, " "$OUT" || fail "the file comment entry"
run --check NEW.R40
expect_rc 0
expect_no_out

# The fleet plan: four channels coded, one at another spacing than the file's (told on standard
# error), a change note, revision 2; the CSV comes back the same.
run --apply-csv NEW.R40 FLEET.CSV FLEET.R40
expect_rc 0
[ "$(cat "$OUT")" = "4 channels coded (1 at a spacing other than the default)" ] || fail "the count"
expect_err "r40: FLEET.CSV: line 5: channel 105 coded with 25 kHz spacing; the file's default is 12.5 kHz"
run --info FLEET.R40
grep -qF "File revision:  2" "$OUT" || fail "the next revision"
grep -qF "Change note:    2026-12-23 TEKNIKER, Kanalplan FLEET.CSV" "$OUT" || fail "the change note"
grep -qF "Channels:       4 in use: 1-3, 105" "$OUT" || fail "the channels"
run --check FLEET.R40
expect_rc 0
run --export-csv FLEET.R40
expect_rc 0
cp "$OUT" PLAN.CSV
head -1 PLAN.CSV | grep -q $'^Location,Name,Frequency,Duplex,Offset,.*,DVCODE\r$' || fail "the header, CR LF"
grep -q $'^2,,146.012500,split,146.612500,.*,NFM,12.50,,50W,' PLAN.CSV || fail "a + offset written as split"
run --new VR412-15B 25 3FFF EMPTY.R40
run --replace-csv EMPTY.R40 PLAN.CSV AGAIN.R40
expect_rc 0
run --diff FLEET.R40 AGAIN.R40
grep -q '^channel' "$OUT" && fail "the plan came back with other channels"
run --replace-csv FLEET.R40 FLEET.CSV SAME.R40 && [ "$(cat "$OUT")" = "4 channels coded, 0 channels erased" ] ||
  fail "erasing without channels to erase"
expect_err ""

# A bad row: every one told with its line, nothing written.
sed 's/^3,Split,150.000000/3,Split,150.003000/; s/^105,/100,/' FLEET.CSV > BAD.CSV
run --apply-csv NEW.R40 BAD.CSV BAD.R40
expect_rc 1
grep -qF "r40: BAD.CSV: line 4: TX 150.003000 MHz is not on the 12.5 kHz grid (nearest 150.000000)" "$ERR" ||
  fail "the off-grid row"
grep -qF "r40: BAD.CSV: line 5: Location 100 is no channel (1-99, 101-199)" "$ERR" || fail "the bad channel"
grep -qF "r40: BAD.CSV: 2 bad rows, nothing written" "$ERR" || fail "the summary"
[ -e BAD.R40 ] && fail "a refused plan wrote a file"
run --apply-csv NEW.R40 FLEET.CSV NEW.R40
expect_rc 1
run --apply-csv NEW.R40 FLEET.CSV FLEET.CSV
expect_rc 1
cmp FLEET.CSV "$HERE/fixtures/FLEET.CSV" || fail "an input was written over"

# Usage errors, before anything is read. A PROM below 8 KB ends before the identification block.
for args in "--new VR412 12.5 1FFF X.R40" "--new VR412-15B 6 1FFF X.R40" "--new VR412-15B 25 2000 X.R40" \
            "--new VR412-15B 25 07FF X.R40" "--new VR412-15B 25 0FFF X.R40" "--new VR412-15B 25 07FF:4 X.R40" \
            "--new VR412-15B 12.51 1FFF X.R40" "--import-bin B.BIN X.R40 1234" "--import-bin B.BIN X.R40 1FFF more"; do
  run $args
  expect_rc 2
  [ -e X.R40 ] && fail "$args wrote a file"
done
run --new VR412-15B 25 0FFF X.R40
expect_err "r40: 0FFF is too small for the channel layout and identification block: at least 1FFF"
# CHIRP's spelling of a TStep is a spacing too.
run --new VR412-15B 12.50 1FFF NEW2.R40
expect_rc 0
run --info NEW2.R40
grep -qF "Spacing:        12.5 kHz" "$OUT" || fail "12.50 as 12.5 kHz"

# A 64 KB binary makes a 64 KB PROM, a 3 KB one the default 8 KB, a size asked for is taken.
head -c 65536 /dev/urandom > BIG.BIN
run --import-bin BIG.BIN BIG.R40
expect_rc 0
expect_err ""
head -1 BIG.R40 | grep -q '^#1,RT1,FFFF,FF,2,' || fail "64 KB"
run --export-bin BIG.R40 BIG2.BIN
cmp -n 7680 BIG.BIN BIG2.BIN || fail "the cells of the binary"
head -c 3000 BIG.BIN > SMALL.BIN
run --import-bin SMALL.BIN SMALL.R40
head -1 SMALL.R40 | grep -q '^#1,RT1,1FFF,' || fail "8 KB by default"
run --import-bin SMALL.BIN SMALL4.R40 07FF:4
expect_rc 0
head -1 SMALL4.R40 | grep -q '^#1,RT1,07FF,FF,1,' || fail "a 4-bit size asked for"

# Intel HEX, as objcopy reads it, is the binary export.
run --export-hex FLEET.R40 FLEET.HEX
expect_rc 0
run --export-bin FLEET.R40 FLEET.BIN
if command -v objcopy > /dev/null; then
  objcopy -I ihex -O binary FLEET.HEX peer.bin || fail "objcopy refused the Intel HEX export"
  cmp peer.bin FLEET.BIN || fail "the Intel HEX export differs from the image"
fi
run --export-bin FLEET.HEX BACK.BIN
cmp BACK.BIN FLEET.BIN || fail "the Intel HEX export does not load back"
exit 0
