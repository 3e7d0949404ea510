#!/usr/bin/env bash
# Records of 255 data bytes (252 for S1), the longest each format can hold, load whole: 19 of
# them fill 19 x 255 cells, as objcopy reads the Intel and S-record files; a line one character
# longer than the longest record is skipped and told.
source "$(dirname "$0")/lib.sh"

for fmt in s1 intel tek mos; do
  awk -v fmt=$fmt -f "$HERE/longrecords.awk" > LONG.HEX
  n=255; [ $fmt = s1 ] && n=252
  run --export-bin LONG.HEX LONG.BIN
  expect_rc 0
  expect_err ""
  # Cell a holds (a * 7 + 3) mod 256 up to the last record's end, the rest is erased.
  awk -v n=$((19 * n)) 'BEGIN { for (a = 0; a < 8192; a++) printf "%02x\n", a < n ? (a * 7 + 3) % 256 : 255 }' > want.txt
  od -An -v -tx1 -w1 LONG.BIN | tr -d ' ' | diff -q - want.txt > /dev/null || fail "$fmt: the cells differ"
  if command -v objcopy > /dev/null && [ $fmt != tek ] && [ $fmt != mos ]; then
    objcopy -I "$([ $fmt = s1 ] && echo srec || echo ihex)" -O binary LONG.HEX peer.bin || fail "objcopy refused $fmt"
    [ "$(stat -c %s peer.bin)" = $((19 * n)) ] || fail "$fmt: objcopy read another length"
    cmp -n $((19 * n)) peer.bin LONG.BIN || fail "$fmt: the load differs from objcopy's"
  fi
  run --check LONG.HEX
  grep -q 'line\|skipped' "$OUT" && fail "$fmt: a record was skipped"

  awk -v fmt=$fmt -v over=1 -f "$HERE/longrecords.awk" > LONG.HEX
  run --check LONG.HEX
  grep -qx 'LONG.HEX: line 20: longer than 521 characters, skipped' "$OUT" || fail "$fmt: the over-long line not told"
  run --export-bin LONG.HEX LONG.BIN
  od -An -v -tx1 -w1 LONG.BIN | tr -d ' ' | diff -q - want.txt > /dev/null || fail "$fmt: the over-long line changed cells"
done
rm -f LONG.HEX LONG.BIN peer.bin want.txt
echo "long records: ok"
