#!/usr/bin/env bash
# --check: exit code 0 only when no file has a fault; one "FILE: what" line per fault.
source "$(dirname "$0")/lib.sh"

while read -r file rc first; do
  run --check "$file"
  expect_rc "$rc"
  if [ -z "$first" ]; then expect_no_out; else head -1 "$OUT" | grep -qF -- "$file: $first" || fail "$file: $first"; fi
  expect_err ""
done <<'CASES'
BASE7.R40 0
BASE7_2.R40 0
BADSUM.R40 1 checksum 5A59 does not reach the target 5A5A
PLAN35.R40 1 channel 17: RX 100.0000 MHz is outside the band of VR412-15B, 144.0 - 174.0 MHz
NONE.R40 1 File not found
FOREIGN.HEX 1 line 4: unreadable record skipped
CASES

# A record whose own checksum is wrong is loaded as it stands, counted and told: a fault of its
# own (the cells are those of BASE7.R40, which has none), a line of --info.
sed '5s/1D\r$/1E\r/' BASE7.R40 > BADREC.R40
cmp -s BASE7.R40 BADREC.R40 && fail "the record was not changed"
run --check BADREC.R40
expect_rc 1
expect_err ""
[ "$(cat "$OUT")" = "BADREC.R40: line 5: record checksum 1E, should be 1D" ] || fail "the record checksum fault"
run --diff BASE7.R40 BADREC.R40
expect_rc 0
run --info BADREC.R40
expect_rc 0
grep -qx '  Record checksums: 1 wrong (first on line 5)' "$OUT" || fail "the record checksums line"
run --info BASE7.R40
grep -q 'Record checksums' "$OUT" && fail "a record checksums line for a file without a wrong one"

# Each format's own checksum, wrong in every record: S2, S3, Intel, Tektronix (that of the address
# and count first, then that of the data), MOS (4 digits); a missing checksum counts as wrong.
printf '%s\r\n' S2060000100102E5 S3080000001101020300 :0200200001020A /0030025A010203 /0040020601020F \
  ';02005001020000' S1050060AABB > SUMS.HEX
run --check SUMS.HEX
expect_rc 1
expect_out check_sums.txt

# A UTF-8 byte-order mark before the first line, as Windows editors leave one, is no part of it:
# a PROM file and a hex file read as they do without it.
for f in NIBBLE.R40 FOREIGN.HEX; do
  { printf '\xEF\xBB\xBF'; cat "$f"; } > "BOM_$f"
  run --check "$f"
  sed "s/^$f:/BOM_$f:/" "$OUT" > plain.txt
  run --check "BOM_$f"
  cmp -s plain.txt "$OUT" || fail "BOM_$f is not read as $f"
  run --diff "$f" "BOM_$f"
  expect_rc 0
done

# All at once: every fault of every file, the good ones silent.
run --check BASE7.R40 BADSUM.R40 PLAN35.R40 NONE.R40 FOREIGN.HEX NIBBLE.R40 BASE7_2.R40
expect_rc 1
expect_out check.txt
exit 0
