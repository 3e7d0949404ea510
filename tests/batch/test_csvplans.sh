#!/usr/bin/env bash
# Channel plans as CHIRP and spreadsheets write them: any line end, comment lines, a Swedish
# spreadsheet's ';' and decimal commas, plans with nothing to code, "coded" told only once OUT
# is written, and an image no plan would make coming back from its export cell for cell.
# CHIRP.CSV is that image's export as CHIRP's generic CSV driver saved it after a user added
# channel 4 (CHIRP's tuning step 5.00) and two comment lines.
source "$(dirname "$0")/lib.sh"

run --new VR412-15B 12.5 1FFF NEW.R40
run --apply-csv NEW.R40 FLEET.CSV FLEET.R40
expect_rc 0

# The same plan with LF or CR line ends, with comment lines before the header and between rows,
# and as a spreadsheet with Swedish settings saves it codes the same channels.
tr -d '\r' < FLEET.CSV > LF.CSV
tr '\n' '\r' < LF.CSV > CR.CSV
{ printf '# Bas 7, kanalplan\r\n'; head -3 FLEET.CSV; printf '# the split\r\n'; tail -n +4 FLEET.CSV; } > NOTES.CSV
{ printf '\xEF\xBB\xBF'; sed 's/,/;/g; s/\([0-9]\)\.\([0-9]\)/\1,\2/g' FLEET.CSV; } > SV.CSV
grep -q $'^1;Simplex;146,012500;;0,000000;;88,5;88,5;023;NN;023;Tone->Tone;NFM;12,50;;50W;;;;;\r$' SV.CSV ||
  fail "the spreadsheet's row"
for plan in LF CR NOTES SV; do
  run --apply-csv NEW.R40 $plan.CSV $plan.R40
  expect_rc 0
  [ "$(cat "$OUT")" = "4 channels coded (1 at a spacing other than the default)" ] || fail "$plan: the count"
  run --diff FLEET.R40 $plan.R40
  grep -q '^channel' "$OUT" && fail "$plan: other channels than from FLEET.CSV"
done

# A plan with nothing to code writes nothing, and never says "0 channels coded".
head -1 FLEET.CSV > HEAD.CSV
printf '# only\r# comments\r' > NOTE.CSV
{ head -1 LF.CSV; printf '3,x,150.0,off\n'; } > OFF.CSV
: > EMPTY.CSV
for plan in HEAD NOTE OFF EMPTY; do
  for option in --apply-csv --replace-csv; do
    run $option FLEET.R40 $plan.CSV $plan.R40
    expect_rc 1
    expect_no_out
    grep -qx "r40: $plan.CSV: no channels in the plan, nothing written" "$ERR" || fail "$plan $option"
    [ -e $plan.R40 ] && fail "$plan $option wrote a file"
    [ $plan != OFF ] || grep -qx "r40: OFF.CSV: line 2: channel 3 skipped (Duplex off)" "$ERR" || fail "the skipped row"
  done
done

# A refused plan tells its bad rows, not the spacings of rows it never coded.
{ cat LF.CSV; printf '7,,146.0031,,,,,,,,,,,,,50W,,,,,\n'; } > BAD.CSV
run --apply-csv NEW.R40 BAD.CSV BAD.R40
expect_rc 1
expect_err "r40: BAD.CSV: line 6: TX 146.003100 MHz is not on the 12.5 kHz grid (nearest 146.000000)
r40: BAD.CSV: 1 bad row, nothing written"

# "coded" is told only once OUT holds the channels.
run --apply-csv FLEET.R40 LF.CSV "not dos.r40"
expect_rc 1
expect_no_out
grep -qF "not dos.r40: Not a valid DOS file name" "$ERR" || fail "the save's error"

# An image no plan would make: channel 1 receives 146.500 MHz at 25 kHz and sends 146.5125 at
# 12.5 kHz, channel 2 has its RX record erased, channel 3 holds digits in the positions the
# equipment ignores. Its export applied onto it leaves every cell of the channel area.
run --export-bin NEW.R40 MIX.BIN
poke() { printf "$2" | dd of=MIX.BIN bs=1 seek=$(($1)) conv=notrunc status=none; }
poke 0x00 '\x04\x00\x0E\x04\x00\x0C\x03\x00\x09\x00\x07\x0B\x00\x08\x07\x00'
poke 0x18 '\x00\x03\x07\x0B\x00\x08\x07\x00'
poke 0x20 '\x71\x52\x3B\x69\x40\x08\x07\x00\x01\x02\x06\x0B\x00\x08\x07\x00'
run --import-bin MIX.BIN MIX.R40
expect_rc 0
run --export-csv MIX.R40
cp "$OUT" MIX.CSV
grep -q $'^1,,146.512500,split,146.500000,.*,FM,25.00,,50W,,,,,\r$' MIX.CSV || fail "the mixed channel's row"
for option in --apply-csv --replace-csv; do
  run $option MIX.R40 MIX.CSV BACK.R40
  expect_rc 0
  expect_err "r40: MIX.CSV: line 3: channel 2 skipped (Duplex off)"
  run --export-bin BACK.R40 BACK.BIN
  cmp -n $((0x0E30)) MIX.BIN BACK.BIN || fail "$option: the channel area changed"
  rm BACK.R40
done

# Back from CHIRP: the comment lines are skipped, channel 4 is coded at CHIRP's 5.00 kHz step
# (a spacing of the radio) and told so, every other channel stays cell for cell.
sed 's/\r$//' MIX.CSV | grep -v '^#' > mine.txt
sed 's/\r$//' CHIRP.CSV | grep -v '^#' | grep -v '^4,' > chirps.txt
cmp mine.txt chirps.txt || fail "CHIRP.CSV is not this image's export"
run --replace-csv MIX.R40 CHIRP.CSV BACK.R40
expect_rc 0
[ "$(cat "$OUT")" = "3 channels coded (1 at a spacing other than the default), 0 channels erased" ] || fail "the count"
grep -qx "r40: CHIRP.CSV: line 7: channel 4 coded with 5 kHz spacing; the file's default is 12.5 kHz" "$ERR" ||
  fail "the note on channel 4"
run --export-bin BACK.R40 BACK.BIN
cmp -n $((0x30)) MIX.BIN BACK.BIN || fail "channels 1-3 changed"
got=$(od -An -v -tx1 -j $((0x30)) -N 16 BACK.BIN | tr -d ' \n')
# RX 146.025 MHz (synthesizer 124.425) and TX 146.025 MHz at 5 kHz.
[ "$got" = "05030408010c02010501080c010c0201" ] || fail "channel 4 records $got"
exit 0
