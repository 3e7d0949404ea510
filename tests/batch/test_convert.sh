#!/usr/bin/env bash
# The exports and the import of the file menu from the command line: files written beside the
# old ones and swapped in, S1 records objcopy reads as the binary export, an import sealed as a
# save of the imported image.
source "$(dirname "$0")/lib.sh"

printf 'old contents, longer than nothing\n' > BASE7.MOT
run --export-srec BASE7.R40 BASE7.MOT
expect_rc 0
expect_no_out
expect_err ""
[ "$(grep -c '^S1' BASE7.MOT)" = 256 ] || fail "256 records of 32 cells"
grep -q '^#' BASE7.MOT && fail "a header line in the S-record export"
[ "$(tail -1 BASE7.MOT | tr -d '\r')" = S9030000FC ] || fail "trailer"

run --export-bin BASE7.R40 BASE7.BIN
expect_rc 0
[ "$(stat -c %s BASE7.BIN)" = 8192 ] || fail "one byte per cell"
if command -v objcopy > /dev/null; then
  objcopy -I srec -O binary BASE7.MOT obj.dat || fail "objcopy refused the S-record export"
  cmp obj.dat BASE7.BIN || fail "the S-record and binary exports differ"
  rm obj.dat
fi

# The import makes a PROM file that passes the check: identification block, checksum.
run --import-bin BASE7.BIN NEW.R40
expect_rc 0
expect_err ""
head -2 NEW.R40 | tr -d '\r' | diff - <(printf '#1,RT1,1FFF,FF,2,A,001,1.63,,,,,S\n#2,2026-12-23,TEKNIKER,\n') >&2 ||
  fail "header of the imported file"
run --check NEW.R40
expect_rc 0
# Named after the binary file and sealed on the same day, it holds the very cells of BASE7.R40;
# only the file's own lines differ.
run --diff BASE7.R40 NEW.R40
expect_rc 1
grep -q '^channel\|^cell' "$OUT" && fail "the import changed cells"
grep -qx "comment 1: 2026-12-01 TEKNIKER, Bas 7 Göteborg, kanalplan -> 2026-12-23 TEKNIKER, " "$OUT" ||
  fail "the import's file comment entry"

# A binary file longer than the PROM asked for: the rest is left out and told.
head -c 9000 /dev/zero > LONG.BIN
run --import-bin LONG.BIN LONG.R40 1FFF
expect_rc 0
expect_err "r40: LONG.BIN: longer than the PROM, 0328h bytes left out"

# Refusals leave the old file as it was and no temporary behind.
cp BASE7.BIN keep.dat
run --export-bin NIBBLE.R40 BASE7.BIN
expect_rc 1
expect_err "r40: NIBBLE.R40: a 4-bit PROM has no binary export"
chmod 444 BASE7.BIN
run --export-bin BADSUM.R40 BASE7.BIN
expect_rc 1
expect_err "r40: BASE7.BIN: File acess denied"
cmp BASE7.BIN keep.dat || fail "a refused export changed the old file"
run --export-srec BASE7.R40 base7.srec
expect_rc 1
expect_err "r40: base7.srec: Not a valid DOS file name"
run --export-srec NONE.R40 NONE.MOT
expect_rc 1
expect_err "r40: NONE.R40: File not found"
[ -e NONE.MOT ] && fail "an export of a missing file"
ls -A | grep '^\.[A-Z]' && fail "a temporary file was left behind"
exit 0
